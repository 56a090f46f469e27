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
/// then a space, next to a letter or a digit alike, is this much wider than their median gap. A
/// CJK font with wide bearings leaves up to 0.075 more at an unspaced boundary ("12个Nextcloud文件"
/// in AR PL UKai), one with narrow bearings from 0.077 more at a typed space ("周一帆 feat. Yusuf"
/// in Noto Serif CJK, bench/make-corpus-5); next to a digit, unspaced boundaries of corpus 4 stand
/// up to 0.07 above it, typed spaces of corpus 6 from 0.08 ("剩余 76分钟", "已同步 204 个文件"):
constexpr double kCjkLatinGapOverCjkGap = 0.07;
/// ...and at least this wide: fonts of narrow CJK bearings with Latin letters of wide ones (Noto
/// Sans CJK JP, WenQuanYi Zen Hei Sharp at 12 px) leave 0.10 to 0.16 at an unspaced boundary
/// ("使用Notion编程", "来自Outlook的通知"), while typed spaces start at 0.17 on the tuning corpora
/// 4, 5 and 6 (0.17 halves corpus 6's CJK boundary errors, one typed space of corpus 5 at 0.167 is
/// lost):
constexpr double kFewestCjkBoundaryGap = 0.17;
/// Between a CJK character and a number where it read none in a line without two CJK characters
/// side by side (digits sit in wide cells of their own): a date ("12月4日") leaves up to 0.47
/// without a space, a typed space from 0.31 ("4日 07:17"); the fewest errors fall at:
constexpr double kCjkDigitGap = 0.42;
/// Between Latin characters where the recogniser read a space: a narrower gap confirms it. Below
/// it the spaces it read were inside words of narrow letters ("Gille spie", gaps 0.08 to 0.14):
constexpr double kHintedWordGap = 0.14;
/// Between a letter and a digit where it read a space: narrow letters that mislead it ("Gille
/// spie") are letters only, and typed spaces between a word and a number leave from 0.10 in narrow
/// fonts ("23,355 of 251,134", "27,070 words" in Carlito at 12 px, bench/make-corpus-6):
constexpr double kHintedLetterDigitGap = 0.09;
/// Between Latin characters where it read none:
constexpr double kWordGap = 0.22;
/// ...except between a small letter standing alone and a capital ("林晓 x Emrys"), where typed
/// spaces on either side of the letter leave about the same gap: one where the gap after it is
/// this share of the gap before it. The lone "x" of corpus 5 leaves 0.87 to 1 times as much after
/// it as before (0.19 to 0.21 em), 0.75 in a rendered line at 12 px (3 pixels against 4); the
/// first letter of a unit after a number ("6.5 dB", "48.3 kHz") at most 0.5 times:
constexpr double kLoneLetterGapShare = 0.7;
/// ...and a capital after a full stop that ends a word of small letters ("feat. Tobiah", "Rev.
/// Eriksen"): typed spaces there leave from 0.195 on the tuning corpora, the stops inside "Ph.D."
/// up to 0.142 (corpus 6):
constexpr double kStopBeforeCapitalGap = 0.18;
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
/// A "/" between two numbers takes the same mean, wider: dates ("2/12/2021", "1/8/2025") keep
/// below 0.23 in the proportional and monospace fonts of corpus 6, where a typed space
/// ("29,922 / 115,024") leaves from 0.19 (3 of 17 below 0.23), and times of corpus 4 ("8:22 /
/// 29:07") from 0.5:
constexpr double kSlashBetweenNumbersGap = 0.23;
/// Between a sign and the digit after it, which keep closer than words: "-05:53" but "Track - 8".
constexpr double kSignGap = 0.3;
/// Between two characters of numbers and times ("-05:53", "128.00", "+0.60%"), whose punctuation
/// sits in wide cells in monospace clock fonts: only a gap as wide as a column separator splits
/// them. The recogniser's own spaces are not evidence here: it reads them inside monospace times.
constexpr double kNumberGap = 0.45;
/// ...except between two digits, where the spaces it read are a date's before its time
/// ("24/01/2014 09:56", from 0.22 in corpus 6); below 0.2 they split corpus 5's numbers:
constexpr double kHintedDigitGap = 0.2;
/// Digits after a thousands separator: a comma between digits with another count after it is a
/// date's or a list's ("Aug. 9, 2024", "1, 2, 3", "Oct 6, 2002, 8:21 PM"), never part of a number.
constexpr std::size_t kThousandsGroup = 3;
/// After a date's or a list's comma, where the recogniser read no space: one where the gap after
/// the comma is this much wider than the gap before it, as a typed space widens only the gap after
/// it while a comma inside a number stands about evenly between its digits. Corpus 6's typed
/// spaces widen it by 0.073 at the least (Carlito at 12 px, 1x), none of its commas of either kind
/// reads a space where there is none (bench/make-corpus-6):
constexpr double kCommaSpaceWidening = 0.07;
/// Before ",", "." or ":" after a letter or digit, which close what stands before them: bearings
/// leave up to 0.31 between a letter and a full stop ("Aug. 8", "Sept. 22" in serif and wide fonts
/// of corpus 6), 0.28 before a colon ("Sizes: 48, 47, 55"), and no tuning corpus has a space
/// there, so only a column's gap splits them. Between two digits a decimal point or a time's colon
/// sits in a monospace cell up to 0.475 from the digit before it ("256.60 px", "-1:51:09" in
/// corpus 4) and nearer the digit after it (0.25 to 0.37): there the gap after it must reach a
/// column's too, as it does where the sign stands apart on both sides ("16 : 9").
constexpr double kGapBeforeStop = kNumberGap;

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

/// The number of digits from `index` on, up to the first glyph that is not one.
std::size_t digitsFrom(const std::vector<Glyph>& glyphs, std::size_t index) {
  std::size_t count = 0;
  while (index + count < glyphs.size() && glyphs[index + count].kind == GlyphKind::kDigit) ++count;
  return count;
}

/// True when the glyph at `index` is part of a number or time: a digit, or punctuation that joins
/// digits ("." and ":" between digits, "," before a group of three, a sign before one, "%" after
/// one).
bool inNumber(const std::vector<Glyph>& glyphs, std::size_t index) {
  const GlyphKind kind = glyphs[index].kind;
  if (kind == GlyphKind::kDigit) return true;
  if (kind != GlyphKind::kNumberPunctuation) return false;
  const bool digitBefore = index > 0 && glyphs[index - 1].kind == GlyphKind::kDigit;
  const bool digitAfter = index + 1 < glyphs.size() && glyphs[index + 1].kind == GlyphKind::kDigit;
  const char c = glyphs[index].text[0];
  if (c == '%') return digitBefore;
  if (c == '+' || c == '-') return digitAfter;
  if (c == ',') return digitBefore && digitsFrom(glyphs, index + 1) == kThousandsGroup;
  return digitBefore && digitAfter;
}

/// True when the glyph at `index` is a comma between digits that is no thousands separator: a
/// date's or a list's.
bool isListComma(const std::vector<Glyph>& glyphs, std::size_t index) {
  return glyphs[index].text == "," && index > 0 && glyphs[index - 1].kind == GlyphKind::kDigit &&
         index + 1 < glyphs.size() && glyphs[index + 1].kind == GlyphKind::kDigit &&
         !inNumber(glyphs, index);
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

/// True when the glyph at `index` is "/" between two digits ("9/12/2024", "817 / 630").
bool isSlashBetweenNumbers(const std::vector<Glyph>& glyphs, std::size_t index) {
  return glyphs[index].text == "/" && index > 0 && index + 1 < glyphs.size() &&
         glyphs[index - 1].kind == GlyphKind::kDigit && glyphs[index + 1].kind == GlyphKind::kDigit;
}

bool isCapital(const Glyph& glyph) {
  const char c = asciiCharacterOf(glyph.text);
  return c >= 'A' && c <= 'Z';
}

bool isSmallLetter(const Glyph& glyph) {
  const char c = asciiCharacterOf(glyph.text);
  return c >= 'a' && c <= 'z';
}

/// True when the glyph at `index` is a full stop after a small letter: the end of a word or an
/// abbreviation ("feat.", "Rev."), where "U.S." and numbers have capitals or digits before theirs.
bool endsWordOfSmallLetters(const std::vector<Glyph>& glyphs, std::size_t index) {
  return glyphs[index].text == "." && index > 0 && isSmallLetter(glyphs[index - 1]);
}

/// What decides a space between two glyphs: the ink gap between them in ems, whether their ink
/// touches, the line's usual gaps between its characters (0 when it has too few to tell) and
/// between its CJK characters (none when it has no two side by side), and, beside a separator,
/// the mean of the gaps on either side of it; and the gap before the glyph before (0 for the
/// second glyph) and whether a space went there, and the gap after the glyph (0 for the last).
struct Gap {
  double ems = 0;
  double previousEms = 0;
  double nextEms = 0;
  bool touching = false;
  bool previousSpaced = false;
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
    const bool slash =
        isSlashBetweenNumbers(glyphs, index - 1) || isSlashBetweenNumbers(glyphs, index);
    return *gap.separatorEms >= (slash ? kSlashBetweenNumbersGap : kSeparatorGap);
  }
  if (isWide(before.kind) || isWide(after.kind)) {
    if (readWhereInkTouches) return true;
    if (after.spaceRead) return gap.ems >= kHintedCjkLatinGap;
    if (gap.usualCjkEms) {
      return gap.ems >= std::max(kFewestCjkBoundaryGap, *gap.usualCjkEms + kCjkLatinGapOverCjkGap);
    }
    const std::size_t narrow = isWide(before.kind) ? index : index - 1;
    if (inNumber(glyphs, narrow)) return gap.ems >= kCjkDigitGap;
    return gap.ems >= kCjkLatinGap;
  }
  if (inOneNumber && (before.text == "," || after.text == ",")) {
    // A monospace thousands separator stands in a column-wide cell ("42,382" at 0.45 in corpus
    // 6): nothing splits before it, and after it only a gap that also widens is a typed space.
    return before.text == "," && gap.ems >= kNumberGap &&
           gap.ems - gap.previousEms >= kCommaSpaceWidening;
  }
  const bool stop = after.text == "," || after.text == "." || after.text == ":";
  if (stop && (before.kind == GlyphKind::kLatin || before.kind == GlyphKind::kDigit)) {
    const bool betweenDigits = before.kind == GlyphKind::kDigit && after.text != "," &&
                               index + 1 < glyphs.size() &&
                               glyphs[index + 1].kind == GlyphKind::kDigit;
    return gap.ems >= kGapBeforeStop && (!betweenDigits || gap.nextEms >= kGapBeforeStop);
  }
  if (isListComma(glyphs, index - 1)) {
    return after.spaceRead || gap.ems - gap.previousEms >= kCommaSpaceWidening;
  }
  const bool sign = before.text == "-" || before.text == "+";
  if (sign && after.kind == GlyphKind::kDigit) return gap.ems >= kSignGap;
  const bool digits = before.kind == GlyphKind::kDigit && after.kind == GlyphKind::kDigit;
  if (inOneNumber) return gap.ems >= (digits && after.spaceRead ? kHintedDigitGap : kNumberGap);
  if (readWhereInkTouches) return true;
  const bool besideDigit = before.kind == GlyphKind::kDigit || after.kind == GlyphKind::kDigit;
  if (after.spaceRead && gap.ems >= (besideDigit ? kHintedLetterDigitGap : kHintedWordGap)) {
    return true;
  }
  const double usualWordGap = kWordGapToUsualGap * gap.usualEms;
  if (isCapital(after) && gap.previousSpaced && isSmallLetter(before) &&
      gap.ems >= std::max({kHintedWordGap, kLoneLetterGapShare * gap.previousEms, usualWordGap})) {
    return true;
  }
  if (isCapital(after) && endsWordOfSmallLetters(glyphs, index - 1) &&
      gap.ems >= std::max(kStopBeforeCapitalGap, usualWordGap)) {
    return true;
  }
  return gap.ems >= std::max(kWordGap, usualWordGap);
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

/// The mean of the gaps on either side of the separator before or at `index` (see isSeparator,
/// isSlashBetweenNumbers), or of the one gap it has at a line's end; nothing when neither glyph is
/// a separator.
std::optional<double> separatorGap(const std::vector<Glyph>& glyphs,
                                   const std::vector<double>& gaps, std::size_t index) {
  for (const std::size_t at : {index - 1, index}) {
    if (!isSeparator(glyphs, at) && !isSlashBetweenNumbers(glyphs, at)) continue;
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
  const std::vector<double> gaps = gapsInEms(spans, em);
  const double usual = usualGap(glyphs, gaps);
  const std::optional<double> usualCjk = usualCjkGap(glyphs, gaps);
  std::vector<bool> spaces(glyphs.size(), false);
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const double next = i + 1 < glyphs.size() ? gaps[i + 1] : 0;
    const Gap gap{gaps[i],       gaps[i - 1], next,     spans[i].left <= spans[i - 1].right,
                  spaces[i - 1], usual,       usualCjk, separatorGap(glyphs, gaps, i)};
    spaces[i] = spaceBefore(glyphs, i, gap);
  }
  return spaces;
}

}  // namespace wintext
