#include "platform/ppocr/text_detector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/channel_planes.h"
#include "platform/ppocr/detector_view.h"

namespace wintext {
namespace {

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

/// The pixel at (x, y) of a picture of 3 channels (blue, green, red) or 4 (red, green, blue, alpha)
/// in the order blue, green, red.
cv::Vec3b bgrAt(const cv::Mat& picture, int y, int x) {
  if (picture.channels() == 3) return picture.at<cv::Vec3b>(y, x);
  const cv::Vec4b& rgba = picture.at<cv::Vec4b>(y, x);
  return {rgba[2], rgba[1], rgba[0]};
}

/// The per-channel median of the picture's outermost pixels: the colour to pad it with.
cv::Scalar borderColour(const cv::Mat& picture) {
  std::vector<cv::Vec3b> border;
  for (int x = 0; x < picture.cols; ++x) {
    border.push_back(bgrAt(picture, 0, x));
    border.push_back(bgrAt(picture, picture.rows - 1, x));
  }
  for (int y = 0; y < picture.rows; ++y) {
    border.push_back(bgrAt(picture, y, 0));
    border.push_back(bgrAt(picture, y, picture.cols - 1));
  }
  const cv::Vec3b colour = medianColour(std::move(border));
  return cv::Scalar(colour[0], colour[1], colour[2]);
}

/// The part of the canvas that `tile` shows, as the detector reads it: the picture scaled as `view`
/// says, background where the canvas is margin, normalised with the ImageNet mean and deviation,
/// channels first.
std::vector<float> tileInput(const cv::Mat& picture, const DetectorView& view, const cv::Rect& tile,
                             const cv::Scalar& background) {
  cv::Mat shown(tile.size(), CV_8UC3, background);
  const cv::Rect placed(DetectorView::kMargin, DetectorView::kMargin, view.scaled.width,
                        view.scaled.height);
  const cv::Rect covered = tile & placed;
  if (!covered.empty()) {
    // The picture's pixels behind the covered part, to its edges where the part reaches them: with
    // the whole picture in one tile, exactly the picture scaled to view.scaled.
    const cv::Rect scaled = covered - placed.tl();
    const cv::Point topLeft(
        scaled.x == 0 ? 0 : static_cast<int>(std::floor(scaled.x / view.scale)),
        scaled.y == 0 ? 0 : static_cast<int>(std::floor(scaled.y / view.scale)));
    const cv::Point bottomRight(
        scaled.br().x == view.scaled.width
            ? picture.cols
            : std::min(picture.cols, static_cast<int>(std::ceil(scaled.br().x / view.scale))),
        scaled.br().y == view.scaled.height
            ? picture.rows
            : std::min(picture.rows, static_cast<int>(std::ceil(scaled.br().y / view.scale))));
    cv::Mat part = picture(cv::Rect(topLeft, bottomRight));
    if (part.size() != covered.size()) {
      cv::Mat resized;
      cv::resize(part, resized, covered.size(), 0, 0, cv::INTER_AREA);
      part = resized;
    }
    cv::Mat target = shown(covered - tile.tl());
    if (part.channels() == 4) {
      cv::cvtColor(part, target, cv::COLOR_RGBA2BGR);
    } else {
      part.copyTo(target);
    }
  }
  // (v / 255 - mean) / deviation, per channel, in the B, G, R order the model was trained on.
  cv::Mat normalized;
  shown.convertTo(normalized, CV_32FC3, 1.0 / 255);
  cv::subtract(normalized, cv::Scalar(0.485, 0.456, 0.406), normalized);
  cv::divide(normalized, cv::Scalar(0.229, 0.224, 0.225), normalized);
  return channelPlanes(normalized);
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

/// The lines whose kernels are in `probability`, a map of the canvas part at `origin`, and touch
/// `area` (canvas pixels) when one is given: each kernel grown back into its line and taken to the
/// picture's pixels.
std::vector<DetectedLine> linesInMap(const cv::Mat& probability, const cv::Point& origin,
                                     const DetectorView& view, const cv::Size& pictureSize,
                                     const std::optional<cv::Rect>& area) {
  cv::Mat kernels = probability > kKernelThreshold;
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(kernels, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

  const cv::Rect2d bounds(0, 0, pictureSize.width, pictureSize.height);
  std::vector<DetectedLine> lines;
  for (const std::vector<cv::Point>& contour : contours) {
    const cv::Rect kernel = cv::boundingRect(contour);
    if (area && ((kernel + origin) & *area).empty()) continue;
    if (std::min(kernel.width, kernel.height) < kMinKernelSide) continue;
    if (kernelScore(probability, contour, kernel) < kLineThreshold) continue;
    const cv::Rect2d grown = unclip(kernel + origin);
    // Back to the picture's pixels: without the margin, at the picture's scale.
    const double margin = DetectorView::kMargin;
    const cv::Rect2d line((grown.x - margin) / view.scale, (grown.y - margin) / view.scale,
                          grown.width / view.scale, grown.height / view.scale);
    const cv::Rect2d inside = line & bounds;
    const cv::Point topLeft(static_cast<int>(std::floor(inside.x)),
                            static_cast<int>(std::floor(inside.y)));
    const cv::Point bottomRight(static_cast<int>(std::ceil(inside.x + inside.width)),
                                static_cast<int>(std::ceil(inside.y + inside.height)));
    const cv::Rect box(topLeft, bottomRight);
    if (box.width >= 2 && box.height >= kMinLineHeight) lines.push_back({box, kernel + origin});
  }
  return lines;
}

}  // namespace

Result<TextDetector> TextDetector::load(const std::string& path) {
  Result<OnnxGraph> graph = OnnxGraph::load(path, "detection");
  if (!graph) return graph.error();
  return TextDetector(std::move(*graph));
}

Result<std::vector<cv::Rect>> TextDetector::detect(const cv::Mat& picture) {
  Result<std::vector<DetectedLine>> lines = detectLines(picture);
  if (!lines) return lines.error();
  std::vector<cv::Rect> boxes;
  for (const DetectedLine& line : *lines) boxes.push_back(line.box);
  return boxes;
}

Result<std::vector<DetectedLine>> TextDetector::detectLines(const cv::Mat& picture) {
  const DetectorView view = detectorView(picture.size());
  const cv::Scalar background = borderColour(picture);
  // The tiles' maps put together: each pixel from the tile that keeps it.
  cv::Mat probability(view.canvas, CV_32F);
  for (const DetectorTile& tile : view.tiles) {
    cv::Mat kept = probability(tile.kept);
    if (Result<void> shown = show(picture, view, tile, background, kept); !shown) {
      return shown.error();
    }
  }
  return linesInMap(probability, cv::Point(0, 0), view, picture.size(), std::nullopt);
}

Result<std::vector<DetectedLine>> TextDetector::detectPart(const cv::Mat& picture,
                                                           const cv::Rect& area, int context) {
  const DetectorView view = detectorView(picture.size());
  const cv::Rect part = canvasPart(view, area, context);
  // The part is cut from the whole picture scaled as the whole view scales it: a part scaled on
  // its own would blend the pixels along its edges otherwise, and be offset by a fraction of a
  // pixel at scales that are not whole fractions.
  cv::Mat scaled = picture;
  DetectorView scaledView = view;
  if (view.scaled != picture.size()) {
    cv::resize(picture, scaled, view.scaled, 0, 0, cv::INTER_AREA);
    scaledView.scale = 1;
  }
  cv::Mat probability(part.size(), CV_32F);
  if (Result<void> shown =
          show(scaled, scaledView, {part, part}, borderColour(picture), probability);
      !shown) {
    return shown.error();
  }
  return linesInMap(probability, part.tl(), view, picture.size(), area);
}

Result<void> TextDetector::show(const cv::Mat& picture, const DetectorView& view,
                                const DetectorTile& tile, const cv::Scalar& background,
                                cv::Mat& kept) {
  std::vector<float> input = tileInput(picture, view, tile.area, background);
  const std::vector<std::int64_t> shape = {1, 3, tile.area.height, tile.area.width};
  Result<GraphOutput> output = graph_.run(input, shape);
  if (!output) return output.error();
  if (output->shape != std::vector<std::int64_t>{1, 1, shape[2], shape[3]}) {
    return Error::failure("recognizer: the detection model gave a map of unexpected shape");
  }
  const cv::Mat map(tile.area.size(), CV_32F, const_cast<float*>(output->data()));
  map(tile.kept - tile.area.tl()).copyTo(kept);
  return {};
}

}  // namespace wintext
