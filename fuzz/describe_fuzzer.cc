// Word splitting and boxes of recognised lines with arbitrary text, boxes and confidences: records
// must be writable, and each word must be a whitespace-free piece of its line's text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/line_text.h"
#include "app/reply_writer.h"
#include "platform/fake/fake_text_recognizer.h"
#include "reading/describe.h"

namespace {

// The range reaches past 0 to 1 on both sides, so boxes can lie partly or wholly outside the
// picture or have negative sizes, but no value is NaN or infinite.
double finiteFraction(FuzzedDataProvider& input) {
  return input.ConsumeFloatingPointInRange<double>(-2.0, 2.0);
}

// The braces fix the order of the four draws from left to right, so the same input bytes give the
// same box on every run.
wintext::NormalizedRect anyBox(FuzzedDataProvider& input) {
  return {finiteFraction(input), finiteFraction(input), finiteFraction(input),
          finiteFraction(input)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<wintext::FakeObservation> lines;
  const int lineCount = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < lineCount; ++i) {
    wintext::FakeObservation line;
    line.box = anyBox(input);
    if (input.ConsumeBool()) {
      // Repaired before the ranges are drawn, because they are measured in bytes of the string the
      // candidate holds, whose size may differ from the bytes consumed.
      std::string text = wintext::repairUtf8(input.ConsumeRandomLengthString(64));
      wintext::FakeCandidate candidate(text, input.ConsumeFloatingPointInRange<float>(0, 1));
      // Boxes and failures for some byte ranges, on character boundaries or not.
      const int rangeCount = input.ConsumeIntegralInRange(0, 6);
      for (int r = 0; r < rangeCount; ++r) {
        std::size_t begin = input.ConsumeIntegralInRange<std::size_t>(0, text.size());
        // Starting at begin keeps begin <= end <= text.size(); an empty range and one that cuts
        // through a multi-byte character are both possible.
        std::size_t end = input.ConsumeIntegralInRange<std::size_t>(begin, text.size());
        if (input.ConsumeBool()) {
          candidate.boxes[{begin, end}] = anyBox(input);
        } else {
          candidate.failingRanges.push_back({begin, end});
        }
      }
      // Without this assignment the observation keeps its box but gets no text from the input.
      line.candidate = candidate;
    }
    lines.push_back(line);
  }
  // Offsets and sizes run from -2000 to 2000, so the area may be empty or inverted.
  wintext::Rect area{finiteFraction(input) * 1000, finiteFraction(input) * 1000,
                     finiteFraction(input) * 1000, finiteFraction(input) * 1000};

  nlohmann::json records = wintext::describe(wintext::makeFakeObservations(lines), area);
  // Getting the fallback line back is the sign that the records could not be written as a reply.
  if (wintext::replyLine({{"texts", records}}) == wintext::fallbackLine()) std::abort();
  for (const nlohmann::json& record : records) {
    const std::string& text = record.at("t").get_ref<const std::string&>();
    // A record may leave out its words, but a list that is present must split the line into at
    // least two.
    if (!record.contains("words")) continue;
    if (record["words"].size() < 2) std::abort();
    for (const nlohmann::json& word : record["words"]) {
      const std::string& wordText = word.at("t").get_ref<const std::string&>();
      // The find proves that the word is one contiguous piece of the line; it does not check that
      // the words come in order.
      if (wordText.empty() || text.find(wordText) == std::string::npos) std::abort();
      if (wordText.find(' ') != std::string::npos) std::abort();
    }
  }
  return 0;
}
