/*
 * Turns scripted lines into observations and replays queued recognition answers. Box queries look
 * up byte ranges in the script and leave a trace in the candidate, which askedRanges() later
 * collects from the same observation objects. The recogniser never looks at pixels: it logs the
 * image size and options and gives out its next answer.
 */
#include "platform/fake/fake_text_recognizer.h"

#include <algorithm>
#include <memory>

namespace wintext {
namespace {

class FakeRecognizedText : public RecognizedText {
 public:
  explicit FakeRecognizedText(FakeCandidate script) : script_(std::move(script)) {}

  const std::string& string() const override { return script_.text; }
  float confidence() const override { return script_.confidence; }
  Result<std::optional<NormalizedRect>> boundingBox(ByteRange range) const override {
    // Recorded before the lookup, so failing and unlisted ranges count as asked too.
    asked_.push_back(range);
    const std::pair<std::size_t, std::size_t> key{range.begin, range.end};
    if (std::find(script_.failingRanges.begin(), script_.failingRanges.end(), key) !=
        script_.failingRanges.end()) {
      return Error::failure("fake: box query failed");
    }
    // Only the exact pair matches: a box scripted for {0, 5} does not answer {0, 4}. A missing box
    // is a success without a value, unlike the error above.
    auto found = script_.boxes.find(key);
    if (found == script_.boxes.end()) return std::optional<NormalizedRect>();
    return std::optional<NormalizedRect>(found->second);
  }

  const std::vector<ByteRange>& asked() const { return asked_; }

 private:
  FakeCandidate script_;
  mutable std::vector<ByteRange> asked_;
};

class FakeObservationImpl : public TextObservation {
 public:
  explicit FakeObservationImpl(const FakeObservation& script) : box_(script.box) {
    if (script.candidate) candidate_ = std::make_shared<FakeRecognizedText>(*script.candidate);
  }

  NormalizedRect boundingBox() const override { return box_; }
  std::vector<std::shared_ptr<const RecognizedText>> topCandidates(int count) const override {
    if (!candidate_ || count < 1) return {};
    return {candidate_};
  }
  const FakeRecognizedText* candidate() const { return candidate_.get(); }

 private:
  NormalizedRect box_;
  // Shared with the callers of topCandidates(), so that their queries show up in
  // candidate()->asked().
  std::shared_ptr<FakeRecognizedText> candidate_;
};

}  // namespace

ObservationList makeFakeObservations(const std::vector<FakeObservation>& lines) {
  ObservationList observations;
  for (const FakeObservation& line : lines) {
    observations.push_back(std::make_shared<FakeObservationImpl>(line));
  }
  return observations;
}

bool FakeTextRecognizer::readsLanguages(const std::vector<std::string>& languages) const {
  // Checked first, because both tests below would accept an empty list.
  if (languages.empty()) return false;
  if (readableLanguages_.empty()) return true;
  return std::all_of(languages.begin(), languages.end(), [&](const std::string& language) {
    return std::find(readableLanguages_.begin(), readableLanguages_.end(), language) !=
           readableLanguages_.end();
  });
}

std::vector<ByteRange> askedRanges(const ObservationList& observations) {
  std::vector<ByteRange> ranges;
  for (const auto& observation : observations) {
    // Null entries and observations of other types come out null here and are skipped.
    const auto* fake = dynamic_cast<const FakeObservationImpl*>(observation.get());
    if (fake == nullptr || fake->candidate() == nullptr) continue;
    const auto& asked = fake->candidate()->asked();
    ranges.insert(ranges.end(), asked.begin(), asked.end());
  }
  return ranges;
}

Result<ObservationList> FakeTextRecognizer::recognize(const Image& image,
                                                      const RecognitionOptions& options) {
  calls_.push_back(Call{image.width(), image.height(), options});
  if (answers_.empty()) return ObservationList{};
  Result<ObservationList> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace wintext
