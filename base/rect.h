#pragma once

#include <cmath>

namespace wintext {

/// A rectangle with its origin at the top left and y growing downwards. Width and height may be
/// negative as given; the readers below see every rectangle in standard form (non-negative size,
/// origin at the smaller corner), the way window bounds and regions are measured.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

inline double minX(const Rect& r) {
  return r.width < 0 ? r.x + r.width : r.x;
}
inline double minY(const Rect& r) {
  return r.height < 0 ? r.y + r.height : r.y;
}
inline double widthOf(const Rect& r) {
  return std::fabs(r.width);
}
inline double heightOf(const Rect& r) {
  return std::fabs(r.height);
}
inline double maxX(const Rect& r) {
  return minX(r) + widthOf(r);
}
inline double maxY(const Rect& r) {
  return minY(r) + heightOf(r);
}
inline Rect standardized(const Rect& r) {
  return {minX(r), minY(r), widthOf(r), heightOf(r)};
}

}  // namespace wintext
