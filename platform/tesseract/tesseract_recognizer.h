#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/leptonica/leptonica_support.h"
#include "platform/text_recognizer.h"

namespace tesseract {
class TessBaseAPI;
}

namespace wintext {

struct RecognizedLine;

/// The text recogniser on Tesseract's LSTM engine.
///
/// One engine per model, made on first use and kept for the life of the recogniser (loading a
/// model costs far more than reading a line). At the accurate level the engines of the requested
/// languages run one after another, in order of preference, until one reads the image
/// confidently; the most confident reading wins otherwise. The fast level runs the English engine
/// alone. Not for concurrent use: one recognition at a time.
class TesseractRecognizer : public TextRecognizer {
 public:
  /// `modelDirectory` holds the .traineddata files.
  explicit TesseractRecognizer(std::string modelDirectory = kDefaultModelDirectory);
  ~TesseractRecognizer() override;

  Result<ObservationList> recognize(const Image& image, const RecognitionOptions& options) override;
  /// Every language with an installed model.
  bool readsLanguages(const std::vector<std::string>& languages) const override;

  static constexpr const char* kDefaultModelDirectory = "/usr/share/tesseract-ocr/5/tessdata";

  /// A reading whose mean line confidence reaches this (0 to 100) ends the search for a better one.
  static constexpr float kConfidentEnough = 85;

 private:
  struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* engine) const;
  };
  using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

  Result<std::vector<std::string>> modelsFor(const RecognitionOptions& options) const;
  Result<tesseract::TessBaseAPI*> engineFor(const std::string& model);
  Result<std::vector<RecognizedLine>> readLines(tesseract::TessBaseAPI& engine, PIX* pix,
                                                int margin, int width, int height);

  std::string modelDirectory_;
  std::map<std::string, Engine> engines_;
};

}  // namespace wintext
