#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace wintext {

/// The channels of `picture` (32-bit floats, 3 channels) one after another, each row-major: the
/// channels-first layout the PP-OCR graphs take.
std::vector<float> channelPlanes(const cv::Mat& picture);

}  // namespace wintext
