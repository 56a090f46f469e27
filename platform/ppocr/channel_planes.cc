/*
 * Turns interleaved float pixels into one plane per channel, back to back.
 */
#include "platform/ppocr/channel_planes.h"

namespace wintext {

std::vector<float> channelPlanes(const cv::Mat& picture) {
  const int area = picture.rows * picture.cols;
  std::vector<float> planes(static_cast<std::size_t>(3) * area);
  std::vector<cv::Mat> channels;
  for (int channel = 0; channel < 3; ++channel) {
    channels.emplace_back(picture.rows, picture.cols, CV_32F, planes.data() + channel * area);
  }
  // The headers already match a float picture's planes, so split fills `planes` without
  // reallocating.
  cv::split(picture, channels);
  return planes;
}

}  // namespace wintext
