// The nearest PC colour: the least squared distance over the three channels.
#include "image/pc_palette.hpp"

namespace selfdoc {

int nearestPcColour(int red, int green, int blue, std::size_t count) {
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < count && i < pcPalette.size(); ++i) {
    const long dr = red - static_cast<long>(pcPalette[i] >> 16 & 0xFF);
    const long dg = green - static_cast<long>(pcPalette[i] >> 8 & 0xFF);
    const long db = blue - static_cast<long>(pcPalette[i] & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace selfdoc
