#include "platform/ppocr/second_reading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ppocr/glyph_text.h"

namespace wintext {
namespace {

/// One step of the alignment of the two readings' letters.
enum class Step { kSame, kOnlyFirst, kOnlySecond, kOther };

/// Longer runs of letters are no word a second reading could count better (and the alignment's
/// cost grows with the square of the length).
constexpr std::size_t kLongestCountedWord = 40;

/// Two differences are told apart by at least this many letters both read.
constexpr std::size_t kLeastLettersBetween = 2;

/// The cheapest alignment of `first` onto `second` (edit distance, a changed letter costing as
/// much as one dropped and one added, so that counts show as single additions and drops).
std::vector<Step> alignment(const std::string& first, const std::string& second) {
  const std::size_t n = first.size(), m = second.size();
  std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = 0; i <= n; ++i) cost[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const int same = first[i - 1] == second[j - 1] ? cost[i - 1][j - 1] : cost[i - 1][j - 1] + 2;
      cost[i][j] = std::min({same, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    }
  }
  std::vector<Step> steps;
  std::size_t i = n, j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && first[i - 1] == second[j - 1] && cost[i][j] == cost[i - 1][j - 1]) {
      steps.push_back(Step::kSame);
      --i, --j;
    } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
      steps.push_back(Step::kOnlyFirst);
      --i;
    } else if (j > 0 && cost[i][j] == cost[i][j - 1] + 1) {
      steps.push_back(Step::kOnlySecond);
      --j;
    } else {
      steps.push_back(Step::kOther);
      --i, --j;
    }
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}

/// The letters whose count the second reading may change: the small narrow letters. A capital
/// "I" is told from an "l" by case more often than by count, which this does not settle.
bool isCountedLetter(char letter) {
  return letter != 'I' && isNarrowLetter(letter);
}

/// A letter counted again stands inside a word ("511" read "51i1" by the second reading; "SD",
/// a badge, "SID").
bool betweenLetters(char before, char after) {
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  const auto small = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  return letter(before) && letter(after) && (small(before) || small(after));
}

/// True when `glyph` of `line` is one ASCII character.
bool isAsciiGlyph(const LaidOutLine& line, const PlacedGlyph& glyph) {
  return glyph.end == glyph.begin + 1 && static_cast<unsigned char>(line.text[glyph.begin]) < 0x80;
}

}  // namespace

bool isNarrowLetter(char letter) {
  return std::string_view("iljtfrI").find(letter) != std::string_view::npos;
}

std::vector<GlyphRun> wordsWithNarrowPairs(const LaidOutLine& line) {
  std::vector<GlyphRun> words;
  std::size_t first = 0;
  while (first < line.glyphs.size()) {
    std::size_t end = first + 1;
    while (end < line.glyphs.size() && line.glyphs[end].begin == line.glyphs[end - 1].end) ++end;
    bool allAscii = true, narrowPair = false, unsure = false;
    for (std::size_t k = first; k < end; ++k) {
      allAscii = allAscii && isAsciiGlyph(line, line.glyphs[k]);
      unsure = unsure || line.glyphs[k].probability < kSureLetter ||
               line.glyphs[k].runnerUpProbability > kSureRunnerUp;
      if (allAscii && k > first && isNarrowLetter(line.text[line.glyphs[k].begin]) &&
          isNarrowLetter(line.text[line.glyphs[k - 1].begin])) {
        narrowPair = true;
      }
    }
    if (allAscii && narrowPair && unsure && end - first <= kLongestCountedWord) {
      words.push_back({first, end});
    }
    first = end;
  }
  // A narrow letter standing alone beside a word is likelier a letter of it split off than a word
  // ("Bril l" for "Brill"): the two are read again together, so that the second reading of the
  // word alone does not add the letter a second time.
  const auto loneNarrow = [&](std::size_t glyph) {
    const PlacedGlyph& g = line.glyphs[glyph];
    const bool alone = (glyph == 0 || line.glyphs[glyph - 1].end != g.begin) &&
                       (glyph + 1 == line.glyphs.size() || line.glyphs[glyph + 1].begin != g.end);
    return alone && isAsciiGlyph(line, g) && isNarrowLetter(line.text[g.begin]);
  };
  for (GlyphRun& word : words) {
    if (word.first > 0 && loneNarrow(word.first - 1)) --word.first;
    if (word.end < line.glyphs.size() && loneNarrow(word.end)) ++word.end;
  }
  for (std::size_t k = 1; k < words.size(); ++k) {
    words[k - 1].end = std::min(words[k - 1].end, words[k].first);
  }
  return words;
}

LaidOutLine withSecondReadingsCount(LaidOutLine line, GlyphRun word,
                                    const std::vector<OtherReading>& others,
                                    float leastConfidence) {
  if (others.empty() || word.first >= word.end || word.end > line.glyphs.size()) return line;
  std::string first, second;
  for (std::size_t k = word.first; k < word.end; ++k) {
    const PlacedGlyph& glyph = line.glyphs[k];
    if (!isAsciiGlyph(line, glyph)) return line;
    first += line.text[glyph.begin];
  }
  for (const OtherReading& other : others) {
    if (other.confidence < leastConfidence || asciiCharacterOf(other.text) == 0) {
      return line;
    }
    second += other.text;
  }
  if (first == second) return line;
  const std::vector<Step> steps = alignment(first, second);
  // The letter each step of the alignment stands for.
  std::vector<char> letters;
  for (std::size_t k = 0, i = 0, j = 0; k < steps.size(); ++k) {
    letters.push_back(steps[k] == Step::kOnlySecond ? second[j] : first[i]);
    if (steps[k] != Step::kOnlySecond) ++i;
    if (steps[k] != Step::kOnlyFirst) ++j;
  }
  // Each difference a single narrow letter between letters both read, all one way (a letter
  // dropped near one added is a letter read as another: "Tillfjord", "Tillfford"), and the
  // differences kLeastLettersBetween apart.
  std::optional<Step> way;
  std::optional<std::size_t> lastDifference;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k] == Step::kSame) continue;
    if (steps[k] == Step::kOther || (way && *way != steps[k])) return line;
    // A letter added or dropped beside its like could stand on either side of it: the
    // difference spans the run.
    std::size_t low = k, high = k;
    while (low > 0 && steps[low - 1] == Step::kSame && letters[low - 1] == letters[k]) --low;
    while (high + 1 < steps.size() && steps[high + 1] == Step::kSame &&
           letters[high + 1] == letters[k]) {
      ++high;
    }
    if (low == 0 || high + 1 == steps.size()) return line;
    if (lastDifference && low - *lastDifference <= kLeastLettersBetween) return line;
    way = steps[k];
    lastDifference = high;
  }

  LaidOutLine changed;
  changed.confidence = line.confidence;
  std::size_t glyph = 0, other = 0, copied = 0;
  for (; glyph < word.first; ++glyph) changed.glyphs.push_back(line.glyphs[glyph]);
  const auto copyUpTo = [&](std::size_t end) {
    changed.text.append(line.text, copied, end - copied);
    copied = end;
  };
  const auto keepGlyph = [&] {
    copyUpTo(line.glyphs[glyph].begin);
    PlacedGlyph kept = line.glyphs[glyph];
    kept.begin = changed.text.size();
    changed.text += line.text[line.glyphs[glyph].begin];
    kept.end = changed.text.size();
    copied = line.glyphs[glyph].end;
    changed.glyphs.push_back(kept);
  };
  for (Step step : steps) {
    switch (step) {
      case Step::kSame:
        keepGlyph();
        ++glyph, ++other;
        break;
      case Step::kOnlyFirst: {
        const std::size_t at = glyph - word.first;
        // One of a pair of like letters stays: the recogniser needs a blank step between the two
        // to read both, and loses one far oftener than it makes one up ("Satellite", read
        // "Satelite" again at 10 px).
        if (!isCountedLetter(first[at]) || !betweenLetters(first[at - 1], first[at + 1]) ||
            first[at] == first[at - 1] || first[at] == first[at + 1]) {
          return line;
        }
        // A letter with a space beside it stands alone: not one of a word's letters miscounted.
        const std::size_t begin = line.glyphs[glyph].begin;
        if (begin == 0 || line.text[begin - 1] == ' ') return line;
        if (line.glyphs[glyph].end < line.text.size() && line.text[line.glyphs[glyph].end] == ' ') {
          return line;
        }
        copyUpTo(begin);
        copied = line.glyphs[glyph].end;
        ++glyph;
        break;
      }
      case Step::kOnlySecond: {
        const std::size_t at = glyph - word.first;
        if (!isCountedLetter(second[other]) || !betweenLetters(first[at - 1], first[at])) {
          return line;
        }
        // Between two letters of one word: no space between them.
        const PlacedGlyph& before = line.glyphs[glyph - 1];
        const PlacedGlyph& after = line.glyphs[glyph];
        if (after.begin != before.end) return line;
        copyUpTo(before.end);
        PlacedGlyph added;
        added.begin = changed.text.size();
        changed.text += second[other];
        added.end = changed.text.size();
        // Its columns as read, within the ink of the letters either side.
        const int afterEnd = after.box.br().x;
        const int left =
            std::max(before.box.x, std::min(static_cast<int>(others[other].left), afterEnd - 1));
        const int right = std::max(
            left + 1, std::min(static_cast<int>(std::lround(others[other].right)), afterEnd));
        added.box = cv::Rect(left, before.box.y, right - left, before.box.height);
        added.probability = others[other].confidence;
        changed.glyphs.push_back(added);
        ++other;
        break;
      }
      case Step::kOther:
        return line;
    }
  }
  // The glyphs after the word move by what the word gained or lost.
  const std::ptrdiff_t moved =
      static_cast<std::ptrdiff_t>(changed.text.size()) - static_cast<std::ptrdiff_t>(copied);
  for (; glyph < line.glyphs.size(); ++glyph) {
    PlacedGlyph after = line.glyphs[glyph];
    after.begin += moved;
    after.end += moved;
    changed.glyphs.push_back(after);
  }
  copyUpTo(line.text.size());
  return changed;
}

GlyphRun wordsAround(const LaidOutLine& line, std::size_t glyph) {
  const auto joined = [&](std::size_t k) {  // no space between glyph k - 1 and glyph k
    return line.glyphs[k].begin == line.glyphs[k - 1].end;
  };
  GlyphRun words{glyph - 1, glyph + 1};
  while (words.first > 0 && joined(words.first)) --words.first;
  while (words.end < line.glyphs.size() && joined(words.end)) ++words.end;
  return words;
}

LaidOutLine withSecondReadingsSpace(LaidOutLine line, std::size_t glyph, GlyphRun words,
                                    const std::vector<OtherReading>& others,
                                    float leastConfidence) {
  if (glyph == 0 || glyph >= line.glyphs.size() || words.first >= glyph || words.end <= glyph ||
      words.end > line.glyphs.size() || others.size() != words.end - words.first) {
    return line;
  }
  for (std::size_t k = words.first; k < words.end; ++k) {
    const PlacedGlyph& placed = line.glyphs[k];
    const OtherReading& other = others[k - words.first];
    if (other.confidence < leastConfidence) return line;
    if (line.text.compare(placed.begin, placed.end - placed.begin, other.text) != 0) return line;
  }
  const bool spaced = line.glyphs[glyph].begin != line.glyphs[glyph - 1].end;
  const bool spacedAgain = others[glyph - words.first].spaceBefore;
  if (spaced == spacedAgain) return line;
  if (spacedAgain) {
    line.text.insert(line.glyphs[glyph].begin, 1, ' ');
  } else {
    line.text.erase(line.glyphs[glyph - 1].end,
                    line.glyphs[glyph].begin - line.glyphs[glyph - 1].end);
  }
  const std::ptrdiff_t moved =
      spacedAgain
          ? 1
          : -static_cast<std::ptrdiff_t>(line.glyphs[glyph].begin - line.glyphs[glyph - 1].end);
  for (std::size_t k = glyph; k < line.glyphs.size(); ++k) {
    line.glyphs[k].begin += moved;
    line.glyphs[k].end += moved;
  }
  return line;
}

}  // namespace wintext
