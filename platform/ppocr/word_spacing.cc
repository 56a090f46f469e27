#include "platform/ppocr/word_spacing.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace wintext {
namespace {

/// Gaps between neighbouring glyphs' ink, in ems, at and above which a space is set. Measured on
/// the tuning corpora: bench/make-corpus (UI fonts at 10 to 16 px, 1x and 2x) and
/// bench/make-corpus-4 (fonts of other widths, monospace numbers, abbreviations, "&", narrow
/// letters, mixed CJK), with bench/spacing-evidence.
///
/// Between a CJK character and a Latin character or digit where the recogniser read a space: its
/// reading is evidence of its own (every such reading was a space on both corpora, the narrowest
/// at 0.26):
constexpr double kHintedCjkLatinGap = 0.18;
/// where it read none: side bearings alone leave up to 0.26 between a CJK character and a Latin
/// letter, a typed space from 0.21 (the first corpus's narrowest); the first corpus decides:
constexpr double kCjkLatinGap = 0.21;
/// Between a CJK character and a number where it read none (digits sit in wide cells of their
/// own): a date ("12月4日") leaves up to 0.47 without a space, a typed space from 0.31 ("4日
/// 07:17"); the fewest errors fall at:
constexpr double kCjkDigitGap = 0.42;
/// Between Latin characters where the recogniser read a space: a narrower gap confirms it. Below
/// it the spaces it read were inside words of narrow letters ("Gille spie", gaps 0.08 to 0.14):
constexpr double kHintedWordGap = 0.14;
/// Between Latin characters where it read none:
constexpr double kWordGap = 0.22;
/// ...and at least this many times the line's usual gap between its characters: monospace fonts
/// leave gaps of up to 0.29 between all letters ("fps", "GB"), where a word gap is still wider.
constexpr double kWordGapToUsualGap = 1.5;
/// The usual gap needs this many gaps between characters: the median of fewer may be a word gap
/// itself ("a b").
constexpr std::size_t kFewestGapsForUsualGap = 3;
/// Beside "&": its ink nearly fills its cell, so a space next to it leaves a narrower gap (from
/// 0.17) than between letters, while "&" inside a word ("B&B", "AT&T") keeps below 0.13.
constexpr double kAmpersandGap = 0.17;
/// Between a sign and the digit after it, which keep closer than words: "-05:53" but "Track - 8".
constexpr double kSignGap = 0.3;
/// Between two characters of numbers and times ("-05:53", "128.00", "+0.60%"), whose punctuation
/// sits in wide cells in monospace clock fonts: only a gap as wide as a column separator splits
/// them. The recogniser's own spaces are not evidence here: it reads them inside monospace times.
constexpr double kNumberGap = 0.45;

/// How much of the em the ink of a line fills, by what the line holds (the fonts' own metrics):
/// CJK characters,
constexpr double kWideInkShare = 0.9;
/// Latin from ascender to descender,
constexpr double kFullLatinInkShare = 0.95;
/// lower case with descenders and no ascender (x-height plus descender),
constexpr double kDescenderInkShare = 0.75;
/// capitals, digits or ascenders without descenders (cap height),
constexpr double kCapitalInkShare = 0.73;
/// lower case without ascenders or descenders (x-height).
constexpr double kXHeightInkShare = 0.53;

constexpr std::string_view kDescenders = "gjpqy";
constexpr std::string_view kAscenders = "bdfhklt";

bool hasDescender(char c) {
  return kDescenders.find(c) != std::string_view::npos;
}
bool isTall(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kAscenders.find(c) != std::string_view::npos;
}

/// True when the glyph at `index` is part of a number or time: a digit, or punctuation that joins
/// digits ("." and ":" between digits, a sign before one, "%" after one).
bool inNumber(const std::vector<Glyph>& glyphs, std::size_t index) {
  const GlyphKind kind = glyphs[index].kind;
  if (kind == GlyphKind::kDigit) return true;
  if (kind != GlyphKind::kNumberPunctuation) return false;
  const bool digitBefore = index > 0 && glyphs[index - 1].kind == GlyphKind::kDigit;
  const bool digitAfter = index + 1 < glyphs.size() && glyphs[index + 1].kind == GlyphKind::kDigit;
  const char c = glyphs[index].text[0];
  if (c == '%') return digitBefore;
  if (c == '+' || c == '-') return digitAfter;
  return digitBefore && digitAfter;
}

/// What decides a space between two glyphs: the ink gap between them in ems, whether their ink
/// touches, and the line's usual gap between its characters.
struct Gap {
  double ems = 0;
  bool touching = false;
  double usualEms = 0;
};

bool spaceBefore(const std::vector<Glyph>& glyphs, std::size_t index, const Gap& gap) {
  const Glyph& before = glyphs[index - 1];
  const Glyph& after = glyphs[index];
  if (isWide(before.kind) && isWide(after.kind)) return false;
  if (before.kind == GlyphKind::kWidePunctuation || after.kind == GlyphKind::kWidePunctuation) {
    return false;
  }
  // Ink that touches says nothing about spaces (a coloured pill behind the text, joined
  // letters): the recogniser's reading decides, except inside numbers.
  const bool readWhereInkTouches = gap.touching && after.spaceRead;
  if (isWide(before.kind) || isWide(after.kind)) {
    if (readWhereInkTouches) return true;
    if (after.spaceRead) return gap.ems >= kHintedCjkLatinGap;
    const std::size_t narrow = isWide(before.kind) ? index : index - 1;
    if (inNumber(glyphs, narrow)) return gap.ems >= kCjkDigitGap;
    return gap.ems >= kCjkLatinGap;
  }
  const bool sign = before.text == "-" || before.text == "+";
  if (sign && after.kind == GlyphKind::kDigit) return gap.ems >= kSignGap;
  if (inNumber(glyphs, index - 1) && inNumber(glyphs, index)) return gap.ems >= kNumberGap;
  if (readWhereInkTouches) return true;
  if (after.spaceRead && gap.ems >= kHintedWordGap) return true;
  if (before.text == "&" || after.text == "&") return gap.ems >= kAmpersandGap;
  return gap.ems >= std::max(kWordGap, kWordGapToUsualGap * gap.usualEms);
}

/// The median gap between neighbouring glyphs of the line where neither is wide and the
/// recogniser read no space: the gap between letters of a word in the line's font. 0 when the
/// line has too few such gaps to tell.
double usualGap(const std::vector<Glyph>& glyphs, const std::vector<double>& gaps) {
  std::vector<double> letterGaps;
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (!isWide(glyphs[i - 1].kind) && !isWide(glyphs[i].kind) && !glyphs[i].spaceRead) {
      letterGaps.push_back(gaps[i]);
    }
  }
  if (letterGaps.size() < kFewestGapsForUsualGap) return 0;
  const auto middle = letterGaps.begin() + static_cast<std::ptrdiff_t>(letterGaps.size() / 2);
  std::nth_element(letterGaps.begin(), middle, letterGaps.end());
  if (letterGaps.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(letterGaps.begin(), middle)) / 2;
}

}  // namespace

double emHeight(const std::vector<Glyph>& glyphs, double inkHeight) {
  bool wide = false, descender = false, tall = false;
  for (const Glyph& glyph : glyphs) {
    wide = wide || isWide(glyph.kind);
    descender = descender || hasDescender(glyph.text[0]);
    tall = tall || isTall(glyph.text[0]);
  }
  if (wide) return inkHeight / kWideInkShare;
  if (descender && tall) return inkHeight / kFullLatinInkShare;
  if (descender) return inkHeight / kDescenderInkShare;
  if (tall) return inkHeight / kCapitalInkShare;
  return inkHeight / kXHeightInkShare;
}

std::vector<bool> wordSpaces(const std::vector<Glyph>& glyphs, const std::vector<InkSpan>& spans,
                             double em) {
  std::vector<double> gaps(glyphs.size(), 0);
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    gaps[i] = std::max(0, spans[i].left - spans[i - 1].right) / std::max(1.0, em);
  }
  const double usual = usualGap(glyphs, gaps);
  std::vector<bool> spaces(glyphs.size(), false);
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const Gap gap{gaps[i], spans[i].left <= spans[i - 1].right, usual};
    spaces[i] = spaceBefore(glyphs, i, gap);
  }
  return spaces;
}

}  // namespace wintext
