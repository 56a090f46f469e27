#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_recognizer.h"

namespace wintext {

/// A scripted reading of a line, for FakeTextRecognizer.
struct FakeCandidate {
  FakeCandidate(std::string text = "", float confidence = 1)
      : text(std::move(text)), confidence(confidence) {}

  std::string text;
  float confidence;
  /// Answers of the per-range box query, keyed by the range's bytes [begin, end). A range that is
  /// not listed gives nothing; `failingRanges` fail with an error.
  std::map<std::pair<std::size_t, std::size_t>, NormalizedRect> boxes;
  std::vector<std::pair<std::size_t, std::size_t>> failingRanges;
};

/// A scripted line, for FakeTextRecognizer: no candidate at all when `candidate` is empty.
struct FakeObservation {
  NormalizedRect box;
  std::optional<FakeCandidate> candidate;
};

/// Observations made from scripts. The candidates record which ranges were asked for.
ObservationList makeFakeObservations(const std::vector<FakeObservation>& lines);

/// A recogniser that answers from a script and records what it was asked.
class FakeTextRecognizer : public TextRecognizer {
 public:
  struct Call {
    int width = 0;
    int height = 0;
    RecognitionOptions options;
  };

  /// `readableLanguages`: the identifiers readsLanguages() accepts, exactly as spelt; empty for
  /// every identifier.
  explicit FakeTextRecognizer(std::vector<std::string> readableLanguages = {})
      : readableLanguages_(std::move(readableLanguages)) {}

  /// The answer to the next call: observations, or a failure. Calls beyond the queued answers get
  /// an empty list.
  void queueAnswer(Result<ObservationList> answer) { answers_.push_back(std::move(answer)); }

  Result<ObservationList> recognize(const Image& image, const RecognitionOptions& options) override;
  bool readsLanguages(const std::vector<std::string>& languages) const override;

  const std::vector<Call>& calls() const { return calls_; }

 private:
  std::vector<std::string> readableLanguages_;
  std::deque<Result<ObservationList>> answers_;
  std::vector<Call> calls_;
};

/// The ranges that the box queries of `observations` (made by makeFakeObservations) asked for, in
/// order, over all of their candidates.
std::vector<ByteRange> askedRanges(const ObservationList& observations);

}  // namespace wintext
