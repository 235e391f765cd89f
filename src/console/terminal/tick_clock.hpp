// The PC timer's tick count on the host clock: ticks since local midnight
// at 1193180/65536 a second, 1800B0h in a day.
#pragma once

#include <chrono>
#include <cstdint>

namespace selfdoc {

inline constexpr std::uint32_t ticksPerDay = 0x1800B0;

// The tick count at a time of day, given in microseconds since midnight.
std::uint32_t ticksAt(std::chrono::microseconds sinceMidnight);
// How long from that time of day until the count next rises (at least 1 µs).
std::chrono::microseconds untilNextTick(std::chrono::microseconds sinceMidnight);

// The time of day on the host's local clock, in microseconds since midnight.
std::chrono::microseconds localTimeOfDay();

}  // namespace selfdoc
