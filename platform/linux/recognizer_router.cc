#include "platform/linux/recognizer_router.h"

#include <algorithm>

#include "platform/tesseract/language_models.h"

namespace wintext {

bool ppocrReadsLanguages(const std::vector<std::string>& languages) {
  return !languages.empty() &&
         std::all_of(languages.begin(), languages.end(), [](const std::string& language) {
           const std::optional<std::string> model = modelForLanguage(language);
           return model == "chi_sim" || model == "eng";
         });
}

RecognizerRouter::RecognizerRouter(std::unique_ptr<TextRecognizer> ppocr,
                                   std::unique_ptr<TextRecognizer> tesseract)
    : ppocr_(std::move(ppocr)), tesseract_(std::move(tesseract)) {}

Result<ObservationList> RecognizerRouter::recognize(const Image& image, bool fast,
                                                    const std::vector<std::string>& languages) {
  if (!fast && ppocrReadsLanguages(languages)) return ppocr_->recognize(image, fast, languages);
  return tesseract_->recognize(image, fast, languages);
}

void RecognizerRouter::prepare() {
  ppocr_->prepare();
  tesseract_->prepare();
}

}  // namespace wintext
