// Timer ticks from the local time of day.
#include "console/terminal/tick_clock.hpp"

#include <ctime>

namespace selfdoc {

namespace {

constexpr std::int64_t tickNumerator = 1193180;          // ticks ...
constexpr std::int64_t tickDenominator = 65536LL * 1000000;  // ... per this many microseconds
constexpr std::int64_t microsPerDay = 86400LL * 1000000;

}  // namespace

std::uint32_t ticksAt(std::chrono::microseconds sinceMidnight) {
  std::int64_t us = sinceMidnight.count() % microsPerDay;
  if (us < 0) us += microsPerDay;
  // The day holds a little more than 1800B0h ticks; the count starts again
  // from 0 at midnight rather than show 1800B0h.
  const std::int64_t ticks = us * tickNumerator / tickDenominator;
  return static_cast<std::uint32_t>(ticks < ticksPerDay ? ticks : ticksPerDay - 1);
}

std::chrono::microseconds untilNextTick(std::chrono::microseconds sinceMidnight) {
  std::int64_t us = sinceMidnight.count() % microsPerDay;
  if (us < 0) us += microsPerDay;
  const std::int64_t next = static_cast<std::int64_t>(ticksAt(sinceMidnight)) + 1;
  // The first microsecond at which the count reaches next; the last tick
  // of the day lasts until midnight.
  const std::int64_t at = next >= ticksPerDay
                              ? microsPerDay
                              : (next * tickDenominator + tickNumerator - 1) / tickNumerator;
  return std::chrono::microseconds(at > us ? at - us : 1);
}

std::chrono::microseconds localTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const std::int64_t seconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  return std::chrono::microseconds(seconds * 1000000 + now.tv_nsec / 1000);
}

}  // namespace selfdoc
