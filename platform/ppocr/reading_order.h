#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace wintext {

/// Line boxes in reading order: rows from top to bottom, each from left to right. A line joins the
/// row of the first line above it (by top edge) whose vertical extent overlaps its own by at least
/// half of the lower of the two heights; lines of one row may sit at slightly different heights, as
/// baselines of different fonts do.
std::vector<cv::Rect> inReadingOrder(std::vector<cv::Rect> lines);

}  // namespace wintext
