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

  /// The boxes of the text lines of `picture` (8-bit, 3 channels in the order blue, green, red, or
  /// 4 in the order red, green, blue, alpha), in its pixels and inside it, in no particular order.
  /// The picture is looked at as detectorView() says: large ones scaled down, and in tiles.
  Result<std::vector<cv::Rect>> detect(const cv::Mat& picture);

 private:
  explicit TextDetector(OnnxGraph graph) : graph_(std::move(graph)) {}

  OnnxGraph graph_;
};

}  // namespace wintext
