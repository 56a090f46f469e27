#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "base/result.h"
#include "platform/ppocr/onnx_graph.h"

namespace wintext {

/// Finds the lines of text in a picture with the PP-OCR DB detector: a probability map of text
/// kernels, cut into connected kernels, each grown back by the margin the detector was trained to
/// shrink lines by. Lines far apart on one row come out as separate boxes.
class TextDetector {
 public:
  /// Loads the detection graph. Fails with a description naming the file.
  static Result<TextDetector> load(const std::string& path);

  /// The boxes of the text lines of `bgr` (8-bit, 3 channels), in its pixels and inside it, in no
  /// particular order. Pictures larger than kMaxSide on a side are looked at scaled down.
  Result<std::vector<cv::Rect>> detect(const cv::Mat& bgr);

  /// The longest side the detector looks at; larger pictures are scaled down to it. At 960 the
  /// 9-point text of a window captured at 2 pixels per point shrank below what the detector finds
  /// reliably; 1280 keeps it and costs less than half again as much as 960. (Well above that, the
  /// runtime's detection layers crash on some input sizes: near 2600 x 1300 and beyond.)
  static constexpr int kMaxSide = 1280;

 private:
  explicit TextDetector(OnnxGraph graph) : graph_(std::move(graph)) {}

  OnnxGraph graph_;
};

}  // namespace wintext
