/*
 * Hands each request to exactly one of two recognisers and returns its result or error unchanged,
 * without trying the other after a failure.
 */
#include "platform/linux/recognizer_router.h"

namespace wintext {

RecognizerRouter::RecognizerRouter(std::unique_ptr<TextRecognizer> ppocr,
                                   std::unique_ptr<TextRecognizer> tesseract)
    : ppocr_(std::move(ppocr)), tesseract_(std::move(tesseract)) {}

Result<ObservationList> RecognizerRouter::recognize(const Image& image,
                                                    const RecognitionOptions& options) {
  // The level is tested first, so a fast request never asks about languages.
  if (options.level == Level::kAccurate && ppocr_->readsLanguages(options.languages)) {
    return ppocr_->recognize(image, options);
  }
  return tesseract_->recognize(image, options);
}

// Each recogniser is asked about the whole list; it is not split between them.
bool RecognizerRouter::readsLanguages(const std::vector<std::string>& languages) const {
  return ppocr_->readsLanguages(languages) || tesseract_->readsLanguages(languages);
}

// Both are prepared, since the choice is made anew for each image.
void RecognizerRouter::prepare() {
  ppocr_->prepare();
  tesseract_->prepare();
}

void RecognizerRouter::finishPreparing() {
  ppocr_->finishPreparing();
  tesseract_->finishPreparing();
}

}  // namespace wintext
