#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/text_recognizer.h"

namespace wintext {

/// True when every identifier of a non-empty list names a language the PP-OCR models read well:
/// Simplified Chinese or English, in any of the spellings the Tesseract backend accepts for them.
bool ppocrReadsLanguages(const std::vector<std::string>& languages);

/// The recogniser of the Linux build: the accurate level with a language list the PP-OCR models
/// read goes to them; the fast level and every other list (other languages, an empty list) go to
/// Tesseract, which has a model for each installed language and is the quicker of the two.
class RecognizerRouter : public TextRecognizer {
 public:
  RecognizerRouter(std::unique_ptr<TextRecognizer> ppocr,
                   std::unique_ptr<TextRecognizer> tesseract);

  Result<ObservationList> recognize(const Image& image, bool fast,
                                    const std::vector<std::string>& languages) override;
  void prepare() override;

 private:
  std::unique_ptr<TextRecognizer> ppocr_;
  std::unique_ptr<TextRecognizer> tesseract_;
};

}  // namespace wintext
