#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "base/result.h"
#include "platform/ppocr/character_set.h"
#include "platform/ppocr/ctc_decoding.h"
#include "platform/ppocr/onnx_graph.h"

namespace wintext {

/// What the recogniser read in one picture of a line.
struct LineReading {
  /// The characters, spaces included, in reading order, with their time steps.
  std::vector<DecodedCharacter> characters;
  /// The width of one time step in the line picture's pixels: step s covers
  /// [s × stepWidth, (s + 1) × stepWidth).
  double stepWidth = 0;
  /// The characters the model nearly read between them (decodeNearMisses), in order.
  std::vector<DecodedCharacter> nearMisses = {};
};

/// Reads one line of text with the PP-OCR recognition model (a CTC recogniser over a picture 48
/// pixels high). One net serves every line width.
class LineRecognizer {
 public:
  /// Loads the recognition graph and its character list. Fails with a description naming
  /// the file.
  static Result<LineRecognizer> load(const std::string& graphPath,
                                     const std::string& charactersPath);

  /// Reads the line shown by `bgrLine` (8-bit, 3 channels).
  Result<LineReading> read(const cv::Mat& bgrLine);

  const CharacterSet& characters() const { return characters_; }

  /// The height the model reads lines at.
  static constexpr int kHeight = 48;
  /// The widest it reads them at, which holds a few hundred characters: wider lines are squeezed
  /// to it.
  static constexpr int kMaxWidth = 3200;

 private:
  /// The graph's output for `bgrLine`, checked against the character list; `widthScale` receives
  /// the model's columns per column of the line.
  Result<GraphOutput> run(const cv::Mat& bgrLine, double* widthScale = nullptr);

  LineRecognizer(OnnxGraph graph, CharacterSet characters, std::string graphPath)
      : graph_(std::move(graph)),
        characters_(std::move(characters)),
        graphPath_(std::move(graphPath)) {}

  OnnxGraph graph_;
  CharacterSet characters_;
  std::string graphPath_;
};

}  // namespace wintext
