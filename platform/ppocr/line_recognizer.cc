#include "platform/ppocr/line_recognizer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ppocr/channel_planes.h"
#include "platform/ppocr/model_files.h"

namespace wintext {
namespace {

/// Each time step of the model's output covers this many input columns.
constexpr int kColumnsPerStep = 8;
/// A character the model rated this high at a step it left blank is kept as a near miss: a full
/// stop between two letters reached 0.48 ("ie." for "i.e." in corpus 6).
constexpr float kNearMiss = 0.3F;
/// Lines are read at least this wide: the model saw short words padded out to it in training.
constexpr int kMinWidth = 8;

/// The line as the model reads it: 1 × 3 × kHeight × width.
struct LineInput {
  std::vector<float> planes;
  std::vector<std::int64_t> shape;
  /// The model's columns per column of the line.
  double widthScale = 1;
};

/// The line scaled to the model's height, padded on the right with its own background to the next
/// whole time step (and to kMinWidth), normalised to [-1, 1].
LineInput prepareInput(const cv::Mat& bgrLine) {
  LineInput input;
  const double scale = static_cast<double>(LineRecognizer::kHeight) / bgrLine.rows;
  const int width =
      std::clamp(static_cast<int>(std::lround(bgrLine.cols * scale)), 1, LineRecognizer::kMaxWidth);
  input.widthScale = static_cast<double>(width) / bgrLine.cols;
  cv::Mat resized;
  cv::resize(bgrLine, resized, cv::Size(width, LineRecognizer::kHeight), 0, 0, cv::INTER_LINEAR);
  const int padded =
      std::max(kMinWidth, (width + kColumnsPerStep - 1) / kColumnsPerStep * kColumnsPerStep);
  if (padded > width) {
    cv::copyMakeBorder(resized, resized, 0, 0, 0, padded - width, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0));
  }
  cv::Mat normalized;
  resized.convertTo(normalized, CV_32FC3, 2.0 / 255, -1.0);
  if (padded > width) normalized.colRange(width, padded).setTo(cv::Scalar(0, 0, 0));
  input.shape = {1, 3, LineRecognizer::kHeight, padded};
  input.planes = channelPlanes(normalized);
  return input;
}

/// The decoding reads probabilities: the graphs as the model package ships them end in a softmax.
/// Graphs rewritten for an earlier reader end before it, and would give every line nonsense
/// confidences.
bool givesProbabilities(const GraphOutput& output) {
  const std::int64_t steps = output.shape[1], classes = output.shape[2];
  for (std::int64_t step = 0; step < steps; ++step) {
    const float* row = output.data() + step * classes;
    double sum = 0;
    for (std::int64_t c = 0; c < classes; ++c) {
      if (row[c] < 0 || row[c] > 1) return false;
      sum += row[c];
    }
    if (std::abs(sum - 1) > 1e-3) return false;
  }
  return true;
}

}  // namespace

Result<LineRecognizer> LineRecognizer::load(const std::string& graphPath,
                                            const std::string& charactersPath) {
  Result<CharacterSet> characters = CharacterSet::load(charactersPath);
  if (!characters) return characters.error();
  Result<OnnxGraph> graph = OnnxGraph::load(graphPath, "recognition");
  if (!graph) return graph.error();
  LineRecognizer recognizer(std::move(*graph), std::move(*characters), graphPath);
  // One blank line of the narrowest width shows what the graph gives.
  Result<GraphOutput> output =
      recognizer.run(cv::Mat(kHeight, kMinWidth, CV_8UC3, cv::Scalar::all(255)));
  if (!output) return output.error();
  if (!givesProbabilities(*output)) {
    return unusableModelFile(graphPath, "it was converted for an older reader");
  }
  return recognizer;
}

Result<GraphOutput> LineRecognizer::run(const cv::Mat& bgrLine, double* widthScale) {
  LineInput input = prepareInput(bgrLine);
  if (widthScale) *widthScale = input.widthScale;
  Result<GraphOutput> output = graph_.run(input.planes, input.shape);
  if (!output) return output.error();
  // 1 × steps × classes.
  const std::vector<std::int64_t>& shape = output->shape;
  if (shape.size() != 3 || shape[0] != 1 || shape[2] != characters_.classCount()) {
    return unusableModelFile(graphPath_, "its output does not match the character list");
  }
  return output;
}

Result<LineReading> LineRecognizer::read(const cv::Mat& bgrLine) {
  double widthScale = 1;
  Result<GraphOutput> output = run(bgrLine, &widthScale);
  if (!output) return output.error();
  const std::vector<std::int64_t>& shape = output->shape;
  LineReading reading;
  reading.characters =
      decodePrefixSearch(output->data(), static_cast<int>(shape[1]), static_cast<int>(shape[2]));
  reading.nearMisses = decodeNearMisses(output->data(), static_cast<int>(shape[1]),
                                        static_cast<int>(shape[2]), kNearMiss);
  reading.stepWidth = kColumnsPerStep / widthScale;
  // Characters the padding gave rise to lie beyond the line.
  const double lineWidth = bgrLine.cols;
  const auto beyondTheLine = [&](const DecodedCharacter& character) {
    return character.firstStep * reading.stepWidth >= lineWidth;
  };
  std::erase_if(reading.characters, beyondTheLine);
  std::erase_if(reading.nearMisses, beyondTheLine);
  return reading;
}

}  // namespace wintext
