/*
 * Sorts the boxes by top edge, gathers them greedily into rows, then orders each row by left edge
 * and joins the rows into one list.
 */
#include "platform/ppocr/reading_order.h"

#include <algorithm>

namespace wintext {
namespace {

bool sharesRow(const cv::Rect& first, const cv::Rect& line) {
  const int overlap = std::min(first.br().y, line.br().y) - std::max(first.y, line.y);
  // Doubling the overlap keeps the half exact for odd heights, where an integer division would
  // round down.
  return 2 * overlap >= std::min(first.height, line.height);
}

}  // namespace

std::vector<cv::Rect> inReadingOrder(std::vector<cv::Rect> lines) {
  // Rows open in this order, so they come out top to bottom and each row's front is its topmost
  // line.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const cv::Rect& a, const cv::Rect& b) { return a.y < b.y; });
  std::vector<std::vector<cv::Rect>> rows;
  for (const cv::Rect& line : lines) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<cv::Rect>& row) {
      // Only the front is compared, so a staircase of lines does not chain into one row: with
      // heights of 10 and tops 0, 4 and 8, the third overlaps the front by 2 and opens a new row.
      return sharesRow(row.front(), line);
    });
    if (row == rows.end()) {
      rows.push_back({line});
    } else {
      row->push_back(line);
    }
  }
  std::vector<cv::Rect> ordered;
  ordered.reserve(lines.size());
  for (std::vector<cv::Rect>& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    ordered.insert(ordered.end(), row.begin(), row.end());
  }
  return ordered;
}

}  // namespace wintext
