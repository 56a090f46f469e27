#pragma once

#include <opencv2/core.hpp>

#include "base/image.h"

namespace wintext {

/// `image` as the PP-OCR models and OpenCV take pictures: 8-bit BGR, a copy of its own.
cv::Mat bgrPicture(const Image& image);

}  // namespace wintext
