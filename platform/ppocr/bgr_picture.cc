#include "platform/ppocr/bgr_picture.h"

#include <opencv2/imgproc.hpp>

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

}  // namespace wintext
