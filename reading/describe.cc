/*
 * Turns recognized text observations into JSON records with text, confidence and a box in the
 * coordinates of a given area. describe() takes the top candidate of each observation and maps its
 * box through box(); wordRecords() does the same for each word, using byte ranges that
 * wordRanges() builds from ICU's grapheme cluster boundaries. Offsets are UTF-8 byte offsets
 * throughout, so they can index the string and be handed to the candidate unchanged.
 */
#include "reading/describe.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "reading/geometry.h"

namespace wintext {
namespace {

/// Rounding of confidences: two decimals, halves away from zero.
double roundConfidence(float confidence) {
  // For example, 0.125 becomes 12.5, rounds to 13 and gives 0.13.
  return std::round(static_cast<double>(confidence) * 100) / 100;
}

/// Closes a UText that ICU opened.
struct UTextCloser {
  void operator()(UText* text) const { utext_close(text); }
};
using UTextHolder = std::unique_ptr<UText, UTextCloser>;

bool isWhiteSpaceAt(const std::string& text, std::size_t offset) {
  UChar32 codePoint = 0;
  std::int32_t index = static_cast<std::int32_t>(offset);
  U8_NEXT(text.data(), index, static_cast<std::int32_t>(text.size()), codePoint);
  // A malformed sequence yields a negative code point and counts as not white space, so it stays
  // part of a word.
  return codePoint >= 0 && u_isUWhiteSpace(codePoint);
}

/// Byte offsets of the extended grapheme cluster boundaries of `text`, 0 and text.size() included.
/// Falls back to one boundary per byte run of a code point when ICU cannot segment.
std::vector<std::size_t> clusterBoundaries(const std::string& text) {
  std::vector<std::size_t> boundaries;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  const UTextHolder utext(
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
  if (U_SUCCESS(status) && iterator) {
    iterator->setText(utext.get(), status);
  }
  // Tested again because setText() can fail too; the list then stays empty and the fallback below
  // fills it.
  if (U_SUCCESS(status) && iterator) {
    // UTF-8 UText indexes are byte offsets.
    for (std::int32_t at = iterator->first(); at != icu::BreakIterator::DONE;
         at = iterator->next()) {
      boundaries.push_back(static_cast<std::size_t>(at));
    }
  }
  if (boundaries.empty()) {
    for (std::int32_t at = 0; at < static_cast<std::int32_t>(text.size());) {
      boundaries.push_back(static_cast<std::size_t>(at));
      U8_FWD_1(text.data(), at, static_cast<std::int32_t>(text.size()));
    }
    boundaries.push_back(text.size());
  }
  return boundaries;
}

/// The byte ranges of the words of `text`: maximal runs of clusters whose first code point is not
/// White_Space.
std::vector<ByteRange> wordRanges(const std::string& text) {
  std::vector<ByteRange> words;
  const std::vector<std::size_t> boundaries = clusterBoundaries(text);
  constexpr std::size_t kNoWord = std::string::npos;
  std::size_t wordStart = kNoWord;
  // Each boundary but the last starts a cluster. For "ab  cd" the boundaries run from 0 to 6 and
  // the words are the ranges 0 to 2 and 4 to 6, ends excluded.
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const bool whiteSpace = isWhiteSpaceAt(text, boundaries[i]);
    if (!whiteSpace && wordStart == kNoWord) wordStart = boundaries[i];
    if (whiteSpace && wordStart != kNoWord) {
      words.push_back({wordStart, boundaries[i]});
      wordStart = kNoWord;
    }
  }
  // No white space follows a word that reaches the end of the text, so it is closed here.
  if (wordStart != kNoWord) words.push_back({wordStart, text.size()});
  return words;
}

nlohmann::json wordRecords(const RecognizedText& candidate, const std::string& text,
                           const Rect& area) {
  nlohmann::json records = nlohmann::json::array();
  for (const ByteRange& range : wordRanges(text)) {
    Result<std::optional<NormalizedRect>> wordBox = candidate.boundingBox(range);
    // A word whose box fails or is absent is skipped without affecting the others, so there can be
    // fewer records than words.
    if (!wordBox.ok() || !wordBox.value()) continue;
    nlohmann::json record = box(**wordBox, area);
    record["t"] = text.substr(range.begin, range.end - range.begin);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

nlohmann::json box(const NormalizedRect& normalized, const Rect& area) {
  // Read in standard form, like every rectangle.
  const Rect b{normalized.x, normalized.y, normalized.width, normalized.height};
  // The normalized box measures y upward from the bottom, the result downward from the top, hence
  // 1 - maxY. In an area at (100, 50) of 800 by 600, a box at (0.25, 0.5) of 0.5 by 0.1 gives x
  // 300, y 290, w 400 and h 60.
  return {{"x", r1(widthOf(area) * minX(b) + minX(area))},
          {"y", r1(heightOf(area) * (1 - maxY(b)) + minY(area))},
          {"w", r1(widthOf(area) * widthOf(b))},
          {"h", r1(heightOf(area) * heightOf(b))}};
}

nlohmann::json describe(const ObservationList& observations, const Rect& area) {
  nlohmann::json records = nlohmann::json::array();
  for (const auto& observation : observations) {
    const auto candidates = observation->topCandidates(1);
    // An observation without a candidate gives no record, so positions in the result need not
    // match those in the input.
    if (candidates.empty() || !candidates.front()) continue;
    const RecognizedText& candidate = *candidates.front();
    const std::string& text = candidate.string();
    nlohmann::json record = box(observation->boundingBox(), area);
    record["t"] = text;
    record["c"] = roundConfidence(candidate.confidence());
    if (!text.empty()) {
      nlohmann::json words = wordRecords(candidate, text, area);
      // Counts the words that got a box, not the words in the text: a line of two words with only
      // one box has no "words" key.
      if (words.size() >= 2) record["words"] = std::move(words);
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace wintext
