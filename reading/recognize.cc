#include "reading/recognize.h"

namespace wintext {

Result<ObservationList> recognize(TextRecognizer& recognizer, const Image& image, bool fast,
                                  const std::vector<std::string>& languages) {
  // The fast level keeps the recogniser's default languages: the list never reaches it.
  static const std::vector<std::string> kNoLanguages;
  return recognizer.recognize(image, fast, fast ? kNoLanguages : languages);
}

}  // namespace wintext
