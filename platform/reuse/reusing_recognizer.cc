#include "platform/reuse/reusing_recognizer.h"

namespace wintext {
namespace {

/// The level and the languages, each language with its length so that no two lists read alike.
std::string contextOf(const RecognitionOptions& options) {
  std::string context = options.level == Level::kFast ? "fast" : "accurate";
  for (const std::string& language : options.languages) {
    context += ';' + std::to_string(language.size()) + ':' + language;
  }
  return context;
}

/// A generous estimate of what observations take: their objects, texts and character boxes.
std::size_t estimatedBytes(const ObservationList& observations) {
  std::size_t bytes = 0;
  for (const auto& observation : observations) {
    bytes += 256;
    for (const auto& candidate : observation->topCandidates(1)) {
      bytes += 64 * candidate->string().size();
    }
  }
  return bytes;
}

}  // namespace

ReusingRecognizer::ReusingRecognizer(std::unique_ptr<TextRecognizer> inner, Limits limits)
    : inner_(std::move(inner)), recent_(limits) {}

bool ReusingRecognizer::readsLanguages(const std::vector<std::string>& languages) const {
  return inner_->readsLanguages(languages);
}

Result<ObservationList> ReusingRecognizer::recognize(const Image& image,
                                                     const RecognitionOptions& options) {
  PixelKey key = PixelKey::of(image, contextOf(options));
  if (const ObservationList* kept = recent_.find(key)) return *kept;
  Result<ObservationList> observations = inner_->recognize(image, options);
  if (!observations) return observations;
  recent_.store(std::move(key), *observations, estimatedBytes(*observations));
  return observations;
}

}  // namespace wintext
