#pragma once

namespace wintext {

/// Reads the wall clock: seconds since the Unix epoch, with a fractional part.
double wallClockSeconds();

/// A clock reading turned into whole milliseconds since the Unix epoch: seconds × 1000, rounded to
/// the nearest whole number with halves away from zero. Durations are differences of two such
/// values, never the rounding of a difference, so they are whole milliseconds too.
double millisecondsFromSeconds(double seconds);

/// The wall clock in whole milliseconds since the Unix epoch.
double nowMs();

}  // namespace wintext
