#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "base/image.h"

namespace wintext {

/// `image` as the PP-OCR models and OpenCV take pictures: 8-bit BGR, a copy of its own.
cv::Mat bgrPicture(const Image& image);

/// The pixels of `image` as an OpenCV picture of 4 channels (red, green, blue, alpha), not copied:
/// valid while `image` lives, and only to be read.
cv::Mat rgbaView(const Image& image);

/// `rgba` (8-bit, red, green, blue, alpha) as an 8-bit BGR picture of its own.
cv::Mat bgrPicture(const cv::Mat& rgba);

/// The median of each channel of `pixels`, which must not be empty: the colour most of them have,
/// whatever a minority of other pixels (text, noise) holds.
cv::Vec3b medianColour(std::vector<cv::Vec3b> pixels);

}  // namespace wintext
