#include "platform/ppocr/lookalike_characters.h"

#include <algorithm>
#include <string_view>

namespace wintext {
namespace {

/// Small letters a capital "I" follows in a word before it is taken for an "l": fewer are a name's
/// prefix ("McIntyre", "MacInnes").
constexpr std::size_t kSmallLettersBeforeI = 3;

/// Letters before a digit that ends a word before it is taken for a letter: fewer are a code or a
/// version ("mp3", "v1").
constexpr std::size_t kLettersBeforeLastDigit = 3;

/// Small letters after a word's second capital before it is taken for a small letter: fewer are a
/// plural or a unit ("CDs", "MBps").
constexpr std::size_t kSmallLettersAfterCapital = 3;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isSmall(char c) {
  return c >= 'a' && c <= 'z';
}
bool isCapital(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLetter(char c) {
  return isSmall(c) || isCapital(c);
}

/// The ordinal endings a digit takes ("1st", "22nd", "3rd", "4th").
bool isOrdinalEnding(std::string_view letters) {
  return letters == "st" || letters == "nd" || letters == "rd" || letters == "th";
}

/// A word's characters, one ASCII character per glyph.
std::string charactersOf(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
  std::string word;
  for (std::size_t i = begin; i < end; ++i) word += asciiCharacterOf(glyphs[i].text);
  return word;
}

/// Whether the glyph at `i` is punctuation that joins the word it touches to a number on its other
/// side, `step` (-1 or +1) away ("v1.3", "2.0ms"): the word is then part of that number.
bool joinsANumber(const std::vector<Glyph>& glyphs, const std::vector<bool>& spaces, std::size_t i,
                  int step) {
  if (i >= glyphs.size() || glyphs[i].kind != GlyphKind::kNumberPunctuation) return false;
  const std::size_t next = i + static_cast<std::size_t>(step);
  if (next >= glyphs.size() || glyphs[next].kind != GlyphKind::kDigit) return false;
  return !spaces[std::max(i, next)];
}

/// Whether the word of glyphs [begin, end) is joined, with no space, to a number before it; and
/// to one after it.
bool joinedToANumberBefore(const std::vector<Glyph>& glyphs, const std::vector<bool>& spaces,
                           std::size_t begin) {
  return begin > 0 && !spaces[begin] && joinsANumber(glyphs, spaces, begin - 1, -1);
}
bool joinedToANumberAfter(const std::vector<Glyph>& glyphs, const std::vector<bool>& spaces,
                          std::size_t end) {
  return end < glyphs.size() && !spaces[end] && joinsANumber(glyphs, spaces, end, +1);
}

/// A word holding one digit and otherwise small letters, but for a capital at its start: the digit
/// is a letter it was also read as, unless the word belongs to a number.
void settleDigitAmongLetters(std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end,
                             const std::vector<bool>& spaces) {
  if (joinedToANumberBefore(glyphs, spaces, begin) || joinedToANumberAfter(glyphs, spaces, end)) {
    return;
  }
  const std::string word = charactersOf(glyphs, begin, end);
  if (std::count_if(word.begin(), word.end(), isDigit) != 1) return;
  const std::size_t at =
      static_cast<std::size_t>(std::find_if(word.begin(), word.end(), isDigit) - word.begin());
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (i != at && !isSmall(word[i]) && !(i == 0 && isCapital(word[i]))) return;
  }
  if (word.size() < 2 || (at == 0 && isOrdinalEnding(std::string_view(word).substr(1)))) return;
  if (at + 1 == word.size() && at < kLettersBeforeLastDigit) return;
  if (isLetter(likelyRunnerUpOf(glyphs[begin + at]))) readAsRunnerUp(glyphs[begin + at]);
}

/// Letters with a digit on each side, in the word or across punctuation that joins it to a number
/// ("1O:30"), that were also read as a digit are that digit.
void settleLettersAmongDigits(std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end,
                              const std::vector<bool>& spaces) {
  const std::string word = charactersOf(glyphs, begin, end);
  const auto digitBefore = [&](std::size_t i) {
    return i > 0 ? isDigit(word[i - 1]) : joinedToANumberBefore(glyphs, spaces, begin);
  };
  const auto digitAfter = [&](std::size_t i) {
    return i + 1 < word.size() ? isDigit(word[i + 1]) : joinedToANumberAfter(glyphs, spaces, end);
  };
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (isLetter(word[i]) && digitBefore(i) && digitAfter(i) &&
        isDigit(likelyRunnerUpOf(glyphs[begin + i]))) {
      readAsRunnerUp(glyphs[begin + i]);
    }
  }
}

/// How many small letters follow one another in `word` from `from` on, `step` (-1 or +1) at a
/// time.
std::size_t smallLettersFrom(const std::string& word, std::size_t from, int step) {
  std::size_t count = 0;
  for (std::size_t i = from; i < word.size() && isSmall(word[i]);
       i += static_cast<std::size_t>(step)) {
    ++count;
  }
  return count;
}

/// Capitals inside a word of small letters, where no name or abbreviation puts them, that were
/// also read as small letters.
void settleCapitalsAmongSmallLetters(std::vector<Glyph>& glyphs, std::size_t begin,
                                     std::size_t end) {
  const std::string word = charactersOf(glyphs, begin, end);
  for (std::size_t i = 1; i + 1 < word.size(); ++i) {
    const char runnerUp = likelyRunnerUpOf(glyphs[begin + i]);
    if (!isCapital(word[i]) || !isSmall(runnerUp)) continue;
    const std::size_t smallBefore = smallLettersFrom(word, i - 1, -1);
    const std::size_t smallAfter = smallLettersFrom(word, i + 1, +1);
    const bool iAmongSmall =
        word[i] == 'I' && runnerUp == 'l' && smallBefore >= kSmallLettersBeforeI && smallAfter > 0;
    const bool secondCapital = i == 1 && isCapital(word[0]) && runnerUp == word[i] - 'A' + 'a' &&
                               smallAfter >= kSmallLettersAfterCapital;
    if (iAmongSmall || secondCapital) readAsRunnerUp(glyphs[begin + i]);
  }
}

}  // namespace

std::vector<Glyph> withLookalikesFittingTheirWords(std::vector<Glyph> glyphs,
                                                   const std::vector<bool>& spaces) {
  const auto inWord = [&](std::size_t i) {
    return isLetter(asciiCharacterOf(glyphs[i].text)) || isDigit(asciiCharacterOf(glyphs[i].text));
  };
  std::size_t begin = 0;
  while (begin < glyphs.size()) {
    if (!inWord(begin)) {
      ++begin;
      continue;
    }
    std::size_t end = begin + 1;
    while (end < glyphs.size() && !spaces[end] && inWord(end)) ++end;
    settleDigitAmongLetters(glyphs, begin, end, spaces);
    settleLettersAmongDigits(glyphs, begin, end, spaces);
    settleCapitalsAmongSmallLetters(glyphs, begin, end);
    begin = end;
  }
  return glyphs;
}

}  // namespace wintext
