#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ppocr/line_recognizer.h"
#include "platform/ppocr/text_detector.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// The text recogniser on the PP-OCR models (Chinese and English): the lines of the image are found
/// with the detector, each is read at full resolution, and spaces and character boxes are set from
/// the ink. A picture in which the detector finds nothing, such as a lone character or a short
/// badge, is read from the box around its ink.
///
/// The models are loaded at the first recognition and kept; a failed load is tried again at the
/// next. Both levels read the same way, and the language list is not consulted: the models read
/// Chinese and English together. Not for concurrent use.
class PpocrRecognizer : public TextRecognizer {
 public:
  /// `folder` holds the converted models (see ModelFiles).
  explicit PpocrRecognizer(std::string folder);

  Result<ObservationList> recognize(const Image& image, bool fast,
                                    const std::vector<std::string>& languages) override;

 private:
  Result<void> loadModels();

  std::string folder_;
  std::optional<TextDetector> detector_;
  std::optional<LineRecognizer> lineRecognizer_;
};

}  // namespace wintext
