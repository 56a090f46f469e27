/*
 * Turns RGBA pictures into BGR ones, wrapping an Image without a copy before cvtColor writes new
 * pixels, and takes per-channel medians.
 */
#include "platform/ppocr/bgr_picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstddef>

namespace wintext {

cv::Mat bgrPicture(const Image& image) {
  return bgrPicture(rgbaView(image));
}

cv::Mat rgbaView(const Image& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4,
                 const_cast<std::uint8_t*>(image.rgba().data()));
}

cv::Mat bgrPicture(const cv::Mat& rgba) {
  cv::Mat bgr;
  cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
  return bgr;
}

cv::Vec3b medianColour(std::vector<cv::Vec3b> pixels) {
  cv::Vec3b median;
  // With an even count this is the upper middle: index 2 of 4.
  const auto middle = pixels.begin() + static_cast<std::ptrdiff_t>(pixels.size() / 2);
  for (int channel = 0; channel < 3; ++channel) {
    // Each channel is ranked alone, so the result may be no pixel's colour: (0,0,9), (0,9,0),
    // (9,0,0) give (0,0,0).
    std::nth_element(
        pixels.begin(), middle, pixels.end(),
        [&](const cv::Vec3b& a, const cv::Vec3b& b) { return a[channel] < b[channel]; });
    median[channel] = (*middle)[channel];
  }
  return median;
}

}  // namespace wintext
