/*
 * Reduces a line of text to three numbers per column (first ink row, row past the last, count of
 * ink pixels), filled once by either constructor and then only read. The row and run queries work
 * on these arrays alone, while strength goes back to the picture. A top of -1 marks a column
 * without ink.
 */
#include "platform/ppocr/line_ink.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "platform/ppocr/ink_mask.h"

namespace wintext {
namespace {

/// Within a line, ink is anything 30% of the way to the strongest stroke: the anti-aliased
/// edges count, so that gaps between characters are measured between their outlines.
constexpr double kLineInkShare = 0.3;

}  // namespace

LineInk::LineInk(const cv::Mat& grey, const cv::Rect& box)
    : top_(box.width, -1),
      bottom_(box.width, -1),
      pixels_(box.width, 0),
      grey_(grey(box)),
      background_(commonestLevel(grey_)) {
  const cv::Mat mask = inkAgainst(grey_, background_, kLineInkShare);
  for (int y = 0; y < mask.rows; ++y) {
    const std::uint8_t* row = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < mask.cols; ++x) {
      if (!row[x]) continue;
      if (top_[x] < 0) top_[x] = y;
      // Overwritten at each ink row, so the lowest one stays: ink in rows 3 and 6 to 8 gives top
      // 3, bottom 9 and 4 pixels.
      bottom_[x] = y + 1;
      ++pixels_[x];
    }
  }
}

LineInk::LineInk(std::vector<int> top, std::vector<int> bottom, std::vector<int> pixels)
    : top_(std::move(top)), bottom_(std::move(bottom)), pixels_(std::move(pixels)) {
  assert(top_.size() == bottom_.size());
  if (pixels_.empty()) {
    pixels_.resize(top_.size(), 0);
    for (std::size_t x = 0; x < top_.size(); ++x) {
      if (top_[x] >= 0) pixels_[x] = bottom_[x] - top_[x];
    }
  }
  assert(pixels_.size() == top_.size());
}

int LineInk::strength(int x, int y) const {
  if (grey_.empty()) return 0;
  assert(x >= 0 && x < grey_.cols && y >= 0 && y < grey_.rows);
  return std::abs(static_cast<int>(grey_.at<std::uint8_t>(y, x)) - background_);
}

std::pair<int, int> LineInk::inkRunAt(int x) const {
  assert(hasInk(x));
  // hasInk is false outside the line, which stops both walks at its edges.
  int left = x, right = x + 1;
  while (hasInk(left - 1)) --left;
  while (hasInk(right)) ++right;
  return {left, right};
}

std::optional<std::pair<int, int>> LineInk::rows(int begin, int end) const {
  int top = -1, bottom = -1;
  for (int x = std::max(begin, 0); x < std::min(end, width()); ++x) {
    // An empty column's -1 would otherwise win the minimum; columns [9, 20) and [4, 18) give [4,
    // 20).
    if (top_[x] < 0) continue;
    top = top < 0 ? top_[x] : std::min(top, top_[x]);
    bottom = std::max(bottom, bottom_[x]);
  }
  if (top < 0) return std::nullopt;
  return std::pair{top, bottom};
}

}  // namespace wintext
