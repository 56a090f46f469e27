#include "platform/ppocr/text_detector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ppocr/channel_planes.h"

namespace wintext {
namespace {

/// The detector's input sides must be multiples of this.
constexpr int kStride = 32;
/// Background added around the picture: lines that touch its edge are found like any other.
constexpr int kMargin = 16;
/// Probability above which a pixel belongs to a text kernel.
constexpr float kKernelThreshold = 0.3f;
/// Mean probability a kernel needs to count as a line.
constexpr double kLineThreshold = 0.6;
/// Kernels grow back by kUnclipRatio × area / perimeter on every side.
constexpr double kUnclipRatio = 1.5;
/// Kernels thinner than this (in the detector's pixels) are noise.
constexpr int kMinKernelSide = 3;
/// Line boxes lower than this (in the picture's pixels) hold nothing legible: the detector's
/// stray finds on the edges of shapes.
constexpr int kMinLineHeight = 8;

/// The per-channel median of the picture's outermost pixels: the colour to pad it with.
cv::Scalar borderColour(const cv::Mat& bgr) {
  std::vector<cv::Vec3b> border;
  for (int x = 0; x < bgr.cols; ++x) {
    border.push_back(bgr.at<cv::Vec3b>(0, x));
    border.push_back(bgr.at<cv::Vec3b>(bgr.rows - 1, x));
  }
  for (int y = 0; y < bgr.rows; ++y) {
    border.push_back(bgr.at<cv::Vec3b>(y, 0));
    border.push_back(bgr.at<cv::Vec3b>(y, bgr.cols - 1));
  }
  cv::Scalar colour;
  for (int channel = 0; channel < 3; ++channel) {
    std::vector<std::uint8_t> values;
    for (const cv::Vec3b& pixel : border) values.push_back(pixel[channel]);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    colour[channel] = values[values.size() / 2];
  }
  return colour;
}

int roundUpToStride(int value) {
  return (value + kStride - 1) / kStride * kStride;
}

/// The picture as the detector reads it: scaled to at most kMaxSide, a margin of background around
/// it, sides rounded up to the stride, normalised with the ImageNet mean and deviation.
struct DetectorInput {
  std::vector<float> planes;  ///< 1 × 3 × height × width
  std::vector<std::int64_t> shape;
  double scale = 1;
};

DetectorInput prepareInput(const cv::Mat& bgr) {
  DetectorInput input;
  input.scale =
      std::min(1.0, static_cast<double>(TextDetector::kMaxSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat scaled = bgr;
  if (input.scale < 1) {
    const cv::Size size(std::max(1, static_cast<int>(std::lround(bgr.cols * input.scale))),
                        std::max(1, static_cast<int>(std::lround(bgr.rows * input.scale))));
    cv::resize(bgr, scaled, size, 0, 0, cv::INTER_AREA);
  }
  const int width = roundUpToStride(scaled.cols + 2 * kMargin);
  const int height = roundUpToStride(scaled.rows + 2 * kMargin);
  cv::Mat padded;
  cv::copyMakeBorder(scaled, padded, kMargin, height - scaled.rows - kMargin, kMargin,
                     width - scaled.cols - kMargin, cv::BORDER_CONSTANT, borderColour(bgr));
  // (v / 255 - mean) / deviation, per channel, in the B, G, R order the model was trained on.
  cv::Mat normalized;
  padded.convertTo(normalized, CV_32FC3, 1.0 / 255);
  cv::subtract(normalized, cv::Scalar(0.485, 0.456, 0.406), normalized);
  cv::divide(normalized, cv::Scalar(0.229, 0.224, 0.225), normalized);
  input.shape = {1, 3, height, width};
  input.planes = channelPlanes(normalized);
  return input;
}

/// The mean probability inside one kernel's outline.
double kernelScore(const cv::Mat& probability, const std::vector<cv::Point>& contour,
                   const cv::Rect& box) {
  cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
  std::vector<std::vector<cv::Point>> shifted(1);
  for (const cv::Point& point : contour) shifted[0].push_back(point - box.tl());
  cv::fillPoly(mask, shifted, cv::Scalar(255));
  return cv::mean(probability(box), mask)[0];
}

/// The line box of a kernel in the detector's pixels: grown on every side by the distance the
/// detector was trained to shrink text by.
cv::Rect2d unclip(const cv::Rect& kernel) {
  const double width = kernel.width, height = kernel.height;
  const double distance = kUnclipRatio * width * height / (2 * (width + height));
  return {kernel.x - distance, kernel.y - distance, width + 2 * distance, height + 2 * distance};
}

}  // namespace

Result<TextDetector> TextDetector::load(const std::string& path) {
  Result<OnnxGraph> graph = OnnxGraph::load(path, "detection");
  if (!graph) return graph.error();
  return TextDetector(std::move(*graph));
}

Result<std::vector<cv::Rect>> TextDetector::detect(const cv::Mat& bgr) {
  DetectorInput input = prepareInput(bgr);
  Result<GraphOutput> output = graph_.run(input.planes, input.shape);
  if (!output) return output.error();
  if (output->shape != std::vector<std::int64_t>{1, 1, input.shape[2], input.shape[3]}) {
    return Error::failure("recognizer: the detection model gave a map of unexpected shape");
  }
  const cv::Mat probability(static_cast<int>(input.shape[2]), static_cast<int>(input.shape[3]),
                            CV_32F, const_cast<float*>(output->data()));
  cv::Mat kernels = probability > kKernelThreshold;
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(kernels, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

  const cv::Rect2d picture(0, 0, bgr.cols, bgr.rows);
  std::vector<cv::Rect> lines;
  for (const std::vector<cv::Point>& contour : contours) {
    const cv::Rect kernel = cv::boundingRect(contour);
    if (std::min(kernel.width, kernel.height) < kMinKernelSide) continue;
    if (kernelScore(probability, contour, kernel) < kLineThreshold) continue;
    const cv::Rect2d grown = unclip(kernel);
    // Back to the picture's pixels: without the margin, at the picture's scale.
    const cv::Rect2d line((grown.x - kMargin) / input.scale, (grown.y - kMargin) / input.scale,
                          grown.width / input.scale, grown.height / input.scale);
    const cv::Rect2d inside = line & picture;
    const cv::Point topLeft(static_cast<int>(std::floor(inside.x)),
                            static_cast<int>(std::floor(inside.y)));
    const cv::Point bottomRight(static_cast<int>(std::ceil(inside.x + inside.width)),
                                static_cast<int>(std::ceil(inside.y + inside.height)));
    const cv::Rect box(topLeft, bottomRight);
    if (box.width >= 2 && box.height >= kMinLineHeight) lines.push_back(box);
  }
  return lines;
}

}  // namespace wintext
