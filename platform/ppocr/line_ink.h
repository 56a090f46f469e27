#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace wintext {

/// The ink of one line of text, measured against the line's own background: which columns hold ink
/// and the ink's rows in each.
class LineInk {
 public:
  /// The ink inside `box` of `grey` (8-bit, one channel).
  LineInk(const cv::Mat& grey, const cv::Rect& box);
  /// Ink given column by column: column x holds ink in rows [top[x], bottom[x]), none where top[x]
  /// is negative, and `pixels[x]` ink pixels in all (every row from top to bottom when `pixels` is
  /// empty). Each has one entry per column.
  LineInk(std::vector<int> top, std::vector<int> bottom, std::vector<int> pixels = {});

  int width() const { return static_cast<int>(top_.size()); }
  /// Column x (0 = the box's left edge) holds ink.
  bool hasInk(int x) const { return x >= 0 && x < width() && top_[x] >= 0; }
  /// The ink rows of the columns [begin, end), relative to the box's top: [top, bottom); nothing
  /// when none of them holds ink.
  std::optional<std::pair<int, int>> rows(int begin, int end) const;
  /// The run of neighbouring ink columns that holds column x (which holds ink): [left, right).
  std::pair<int, int> inkRunAt(int x) const;
  /// The ink rows of column x alone: [top, bottom), or (-1, -1) where it holds none.
  std::pair<int, int> columnRows(int x) const { return {top_[x], bottom_[x]}; }
  /// How many of the rows of column x hold ink: fewer than its bottom less its top where the
  /// column crosses empty rows between its ink, as an "i" does under its dot.
  int inkPixels(int x) const { return pixels_[x]; }
  /// How far the pixel at column x and row y stands from the line's background, 0 to 255, where
  /// the ink was measured in a picture; 0 for ink given column by column.
  int strength(int x, int y) const;

 private:
  std::vector<int> top_;
  std::vector<int> bottom_;
  std::vector<int> pixels_;
  /// The line's pixels and their background level; empty for ink given column by column.
  cv::Mat grey_;
  int background_ = 0;
};

}  // namespace wintext
