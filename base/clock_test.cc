/*
 * Checks the rounding on fixed readings, and the live clock only for being whole and large enough.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(Clock, RoundsHalvesAwayFromZero) {
  struct Case {
    double seconds;
    double ms;
  };
  const Case cases[] = {
      {0.0025, 3}, {0.0035, 4}, {0.0024999, 2}, {1700000000.0005, 1700000000001}, {1.0, 1000}};
  for (const Case& c : cases) EXPECT_EQ(millisecondsFromSeconds(c.seconds), c.ms) << c.seconds;
}

TEST(Clock, NowIsWholeMilliseconds) {
  double now = nowMs();
  EXPECT_EQ(now, static_cast<double>(static_cast<long long>(now)));
  // A reading left in seconds, around 1.7e9, would fail here.
  EXPECT_GT(now, 1.6e12);
}

}  // namespace
}  // namespace wintext
