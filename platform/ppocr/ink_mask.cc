/*
 * Finds a picture's most frequent grey level and, given a background level, marks the pixels far
 * enough from it, lighter or darker.
 */
#include "platform/ppocr/ink_mask.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace wintext {

int commonestLevel(const cv::Mat& grey) {
  std::array<int, 256> histogram{};
  for (int y = 0; y < grey.rows; ++y) {
    const std::uint8_t* row = grey.ptr<std::uint8_t>(y);
    for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
  }
  // On a tie the darkest level wins, as max_element returns the first maximum; an empty picture
  // gives 0.
  return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

cv::Mat inkAgainst(const cv::Mat& grey, int background, double share) {
  cv::Mat distance;
  cv::absdiff(grey, cv::Scalar(background), distance);
  double largest = 0;
  cv::minMaxLoc(distance, nullptr, &largest);
  const double threshold = std::max<double>(kMinInkContrast, share * largest);
  cv::Mat mask;
  // THRESH_BINARY keeps only values strictly above the threshold, so one is subtracted: at the
  // minimum of 24 it compares with 23, and a difference of exactly 24 is ink.
  cv::threshold(distance, mask, threshold - 1, 255, cv::THRESH_BINARY);
  return mask;
}

}  // namespace wintext
