/*
 * nowMs passes the system clock's reading through the shared rounding, so its results subtract
 * exactly from other readings rounded that way.
 */
#include "base/clock.h"

#include <chrono>
#include <cmath>

namespace wintext {

double wallClockSeconds() {
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceEpoch).count();
}

double millisecondsFromSeconds(double seconds) {
  return std::round(seconds * 1000.0);
}

double nowMs() {
  return millisecondsFromSeconds(wallClockSeconds());
}

}  // namespace wintext
