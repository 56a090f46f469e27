#include "platform/ppocr/bgr_picture.h"

#include <opencv2/imgproc.hpp>

namespace wintext {

cv::Mat bgrPicture(const Image& image) {
  // OpenCV only reads the pixels here; the Mat does not outlive the call.
  const cv::Mat rgba(image.height(), image.width(), CV_8UC4,
                     const_cast<std::uint8_t*>(image.rgba().data()));
  cv::Mat bgr;
  cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
  return bgr;
}

}  // namespace wintext
