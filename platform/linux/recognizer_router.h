#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/text_recognizer.h"

namespace wintext {

/// The recogniser of the Linux build: the accurate level with a language list the PP-OCR recogniser
/// says it reads goes to it; the fast level and every other list (other languages, an empty list)
/// go to Tesseract, which has a model for each installed language and is the quicker of the two.
class RecognizerRouter : public TextRecognizer {
 public:
  RecognizerRouter(std::unique_ptr<TextRecognizer> ppocr,
                   std::unique_ptr<TextRecognizer> tesseract);

  Result<ObservationList> recognize(const Image& image, const RecognitionOptions& options) override;
  /// What either recogniser reads.
  bool readsLanguages(const std::vector<std::string>& languages) const override;
  void prepare() override;
  void finishPreparing() override;

 private:
  std::unique_ptr<TextRecognizer> ppocr_;
  std::unique_ptr<TextRecognizer> tesseract_;
};

}  // namespace wintext
