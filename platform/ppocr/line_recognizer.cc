#include "platform/ppocr/line_recognizer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ppocr/model_files.h"

namespace wintext {
namespace {

/// Each time step of the model's output covers this many input columns.
constexpr int kColumnsPerStep = 8;
/// Lines are read at least this wide: the model saw short words padded out to it in training.
constexpr int kMinWidth = 8;

/// The line scaled to the model's height, padded on the right with its own background to the next
/// whole time step (and to kMinWidth), normalised to [-1, 1].
cv::Mat prepareInput(const cv::Mat& bgrLine, double& widthScale) {
  const double scale = static_cast<double>(LineRecognizer::kHeight) / bgrLine.rows;
  const int width =
      std::clamp(static_cast<int>(std::lround(bgrLine.cols * scale)), 1, LineRecognizer::kMaxWidth);
  widthScale = static_cast<double>(width) / bgrLine.cols;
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
  return cv::dnn::blobFromImage(normalized);
}

/// The decoding reads the scores before the softmax; graphs made by an earlier version of the
/// converter still end in one, and would give every character a near-zero probability.
bool endsInSoftmax(cv::dnn::Net& net) {
  const std::vector<int> outputs = net.getUnconnectedOutLayers();
  if (outputs.size() != 1) return false;
  cv::Ptr<cv::dnn::Layer> layer = net.getLayer(outputs[0]);
  // The importer gives the graph's output a pass-through layer of its own.
  while (layer->type == "Identity") {
    const std::vector<cv::Ptr<cv::dnn::Layer>> inputs =
        net.getLayerInputs(net.getLayerId(layer->name));
    if (inputs.size() != 1) return false;
    layer = inputs[0];
  }
  return layer->type == "Softmax";
}

}  // namespace

Result<LineRecognizer> LineRecognizer::load(const std::string& graphPath,
                                            const std::string& charactersPath) {
  Result<CharacterSet> characters = CharacterSet::load(charactersPath);
  if (!characters) return characters.error();
  Result<cv::dnn::Net> net = loadModelGraph(graphPath, "recognition");
  if (!net) return net.error();
  if (endsInSoftmax(*net)) {
    return unusableModelFile(graphPath, "it was converted for an older reader");
  }
  return LineRecognizer(std::move(*net), std::move(*characters), graphPath);
}

Result<LineReading> LineRecognizer::read(const cv::Mat& bgrLine) {
  double widthScale = 1;
  const cv::Mat blob = prepareInput(bgrLine, widthScale);
  cv::Mat output;
  try {
    net_.setInput(blob);
    output = net_.forward();
  } catch (const cv::Exception&) {
    return Error::failure("recognizer: line recognition failed");
  }
  // 1 × steps × classes.
  if (output.dims != 3 || output.size[0] != 1 || output.size[2] != characters_.classCount()) {
    return unusableModelFile(graphPath_, "its output does not match the character list");
  }
  LineReading reading;
  reading.characters = decodeGreedy(output.ptr<float>(), output.size[1], output.size[2]);
  reading.stepWidth = kColumnsPerStep / widthScale;
  // Characters the padding gave rise to lie beyond the line.
  const double lineWidth = bgrLine.cols;
  std::erase_if(reading.characters, [&](const DecodedCharacter& character) {
    return character.firstStep * reading.stepWidth >= lineWidth;
  });
  return reading;
}

}  // namespace wintext
