#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "base/result.h"
#include "platform/ppocr/detector_view.h"
#include "platform/ppocr/onnx_graph.h"

namespace wintext {

/// A line the detector found: its box in the picture's pixels, and the box around its kernel (the
/// text pixels the line was grown from) in the pixels of the picture's canvas (see DetectorView).
struct DetectedLine {
  cv::Rect box;
  cv::Rect kernel;

  bool operator==(const DetectedLine&) const = default;
};

/// Finds the lines of text in a picture with the PP-OCR DB detector: a probability map of text
/// kernels, cut into connected kernels, each grown back by the margin the detector was trained to
/// shrink lines by. Lines far apart on one row come out as separate boxes.
class TextDetector {
 public:
  /// Loads the detection graph. Fails with a description naming the file.
  static Result<TextDetector> load(const std::string& path);

  /// The boxes of the text lines of `picture` (8-bit, 3 channels in the order blue, green, red, or
  /// 4 in the order red, green, blue, alpha), in its pixels and inside it, in no particular order.
  /// The picture is looked at as detectorView() says: large ones scaled down, and in tiles.
  Result<std::vector<cv::Rect>> detect(const cv::Mat& picture);
  /// The lines detect() finds, with their kernels.
  Result<std::vector<DetectedLine>> detectLines(const cv::Mat& picture);
  /// The lines whose kernels touch `area` of the picture's canvas, found by showing the detector
  /// only that area with `context` canvas pixels around it (see canvasPart), at the scale and on
  /// the grid of the whole view. For a picture whose view showsPartsExactly(), the detector then
  /// sees there the pixels it sees in the whole canvas; but it weighs its features by their
  /// averages over all it is shown, so its scores, and the lines, can still differ from
  /// detectLines()'s where the context is too narrow. A kernel the part's edge cuts is found cut.
  Result<std::vector<DetectedLine>> detectPart(const cv::Mat& picture, const cv::Rect& area,
                                               int context);

 private:
  explicit TextDetector(OnnxGraph graph) : graph_(std::move(graph)) {}

  /// Shows the detector `tile` of `picture`'s canvas and puts the probabilities of its kept part
  /// into `kept`.
  Result<void> show(const cv::Mat& picture, const DetectorView& view, const DetectorTile& tile,
                    const cv::Scalar& background, cv::Mat& kept);

  OnnxGraph graph_;
};

}  // namespace wintext
