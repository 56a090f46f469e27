#pragma once

// Timing for the benchmark programs.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace wintext::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

/// The median time of `runs` runs of `run`, in milliseconds; -1 as soon as a run fails.
inline double medianMs(int runs, const std::function<bool()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    if (!run()) return -1;
    times.push_back(millisecondsSince(start));
  }
  return median(times);
}

}  // namespace wintext::bench
