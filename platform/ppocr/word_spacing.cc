#include "platform/ppocr/word_spacing.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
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
/// ...unless the line has CJK characters side by side, whose gap is the CJK font's own bearings:
/// then a space is this much wider than their median gap. A CJK font with wide bearings leaves up
/// to 0.075 more at an unspaced boundary ("12个Nextcloud文件" in AR PL UKai), one with narrow
/// bearings from 0.077 more at a typed space ("周一帆 feat. Yusuf" in Noto Serif CJK), where typed
/// spaces start at 0.17 (bench/make-corpus-5):
constexpr double kCjkLatinGapOverCjkGap = 0.07;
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
/// leave gaps of up to 0.29 between all letters ("fps", "GB"), light and serif fonts up to 0.26
/// between narrow letters ("Brightwell", "Lullaby in Juniper" in DejaVu Sans ExtraLight), where
/// their word gaps are twice as wide (1.5 put 28 spaces inside words of bench/make-corpus-5, 2
/// none; 2.5 splits numbers):
constexpr double kWordGapToUsualGap = 2;
/// The usual gap needs this many gaps between characters: the median of fewer may be a word gap
/// itself ("a b").
constexpr std::size_t kFewestGapsForUsualGap = 3;
/// Beside "&", "-" and "/" between words, the mean of the gaps on either side (one side at a
/// line's end), which set a space on both: the ink of "&" nearly fills its cell, that of "/"
/// leans over its neighbours' and a condensed font's "-" stands close, so a typed space next to
/// them leaves 0.12 to 0.21 on one side, while inside a word ("B&B", "Wi-Fi", "MB/s", "24-bit")
/// both sides keep below 0.13 on average. The narrowest mean at a typed space is 0.17 (tuning
/// corpora 1, 4 and 5; 0.14 to 0.17 give the same errors):
constexpr double kSeparatorGap = 0.17;
constexpr std::string_view kSeparators[] = {"&", "-", "/"};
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

/// True when the glyph at `index` is "&", "-" or "/" standing between words: not part of a
/// number, nor between two parts of one ("7:48 / 27:46" splits at a column's gap).
bool isSeparator(const std::vector<Glyph>& glyphs, std::size_t index) {
  const bool separator = std::find(std::begin(kSeparators), std::end(kSeparators),
                                   glyphs[index].text) != std::end(kSeparators);
  if (!separator || inNumber(glyphs, index)) return false;
  return index == 0 || index + 1 == glyphs.size() ||
         !(inNumber(glyphs, index - 1) && inNumber(glyphs, index + 1));
}

/// What decides a space between two glyphs: the ink gap between them in ems, whether their ink
/// touches, the line's usual gaps between its characters (0 when it has too few to tell) and
/// between its CJK characters (none when it has no two side by side), and, beside a separator,
/// the mean of the gaps on either side of it.
struct Gap {
  double ems = 0;
  bool touching = false;
  double usualEms = 0;
  std::optional<double> usualCjkEms;
  std::optional<double> separatorEms;
};

bool spaceBefore(const std::vector<Glyph>& glyphs, std::size_t index, const Gap& gap) {
  const Glyph& before = glyphs[index - 1];
  const Glyph& after = glyphs[index];
  if (isWide(before.kind) && isWide(after.kind)) return false;
  if (before.kind == GlyphKind::kWidePunctuation || after.kind == GlyphKind::kWidePunctuation) {
    return false;
  }
  // Nothing stands between a bracket and what it holds, however wide the bracket's side bearing
  // ("Aria (林晓)").
  if (before.text == "(" || after.text == ")") return false;
  // Ink that touches says nothing about spaces (a coloured pill behind the text, joined
  // letters): the recogniser's reading decides, except inside numbers.
  const bool readWhereInkTouches = gap.touching && after.spaceRead;
  const bool inOneNumber = inNumber(glyphs, index - 1) && inNumber(glyphs, index);
  if (gap.separatorEms && !(readWhereInkTouches && !inOneNumber)) {
    return *gap.separatorEms >= kSeparatorGap;
  }
  if (isWide(before.kind) || isWide(after.kind)) {
    if (readWhereInkTouches) return true;
    if (after.spaceRead) return gap.ems >= kHintedCjkLatinGap;
    const std::size_t narrow = isWide(before.kind) ? index : index - 1;
    if (inNumber(glyphs, narrow)) return gap.ems >= kCjkDigitGap;
    if (gap.usualCjkEms) return gap.ems >= *gap.usualCjkEms + kCjkLatinGapOverCjkGap;
    return gap.ems >= kCjkLatinGap;
  }
  const bool sign = before.text == "-" || before.text == "+";
  if (sign && after.kind == GlyphKind::kDigit) return gap.ems >= kSignGap;
  if (inOneNumber) return gap.ems >= kNumberGap;
  if (readWhereInkTouches) return true;
  if (after.spaceRead && gap.ems >= kHintedWordGap) return true;
  return gap.ems >= std::max(kWordGap, kWordGapToUsualGap * gap.usualEms);
}

/// The median of `values` (not empty), which it reorders.
double median(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

/// The lower of the middle values of `values` (not empty), which it reorders.
double lowerMedian(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

/// The median gap between neighbouring glyphs of the line where neither is wide and the
/// recogniser read no space: the gap between letters of a word in the line's font. The lower of
/// the middle two: of few gaps, half may be word gaps ("BPM - 8"). 0 when the line has too few
/// such gaps to tell.
double usualGap(const std::vector<Glyph>& glyphs, const std::vector<double>& gaps) {
  std::vector<double> letterGaps;
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (!isWide(glyphs[i - 1].kind) && !isWide(glyphs[i].kind) && !glyphs[i].spaceRead) {
      letterGaps.push_back(gaps[i]);
    }
  }
  if (letterGaps.size() < kFewestGapsForUsualGap) return 0;
  return lowerMedian(letterGaps);
}

/// The median gap between neighbouring CJK characters of the line: their font's side bearings.
/// Nothing when no two stand side by side.
std::optional<double> usualCjkGap(const std::vector<Glyph>& glyphs,
                                  const std::vector<double>& gaps) {
  std::vector<double> cjkGaps;
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (glyphs[i - 1].kind == GlyphKind::kWideLetter && glyphs[i].kind == GlyphKind::kWideLetter) {
      cjkGaps.push_back(gaps[i]);
    }
  }
  if (cjkGaps.empty()) return std::nullopt;
  return median(cjkGaps);
}

/// The mean of the gaps on either side of the separator before or at `index` (see isSeparator),
/// or of the one gap it has at a line's end; nothing when neither glyph is a separator.
std::optional<double> separatorGap(const std::vector<Glyph>& glyphs,
                                   const std::vector<double>& gaps, std::size_t index) {
  for (const std::size_t at : {index - 1, index}) {
    if (!isSeparator(glyphs, at)) continue;
    // gaps[i] lies before glyph i; the first glyph has none.
    double sum = 0;
    int sides = 0;
    if (at > 0) sum += gaps[at], ++sides;
    if (at + 1 < glyphs.size()) sum += gaps[at + 1], ++sides;
    return sum / sides;
  }
  return std::nullopt;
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
  const std::optional<double> usualCjk = usualCjkGap(glyphs, gaps);
  std::vector<bool> spaces(glyphs.size(), false);
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const Gap gap{gaps[i], spans[i].left <= spans[i - 1].right, usual, usualCjk,
                  separatorGap(glyphs, gaps, i)};
    spaces[i] = spaceBefore(glyphs, i, gap);
  }
  return spaces;
}

}  // namespace wintext
