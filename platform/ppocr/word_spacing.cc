#include "platform/ppocr/word_spacing.h"

#include <algorithm>
#include <string_view>

namespace wintext {
namespace {

/// Gaps between neighbouring glyphs' ink, in ems, at and above which a space is set; all set on the
/// tuning corpus (bench/make-corpus: UI fonts at 10 to 16 px, 1x and 2x). Between a CJK character
/// and a Latin one:
constexpr double kCjkLatinGap = 0.18;
/// Between Latin characters where the recogniser read a space: its reading is evidence of its own,
/// so a narrower gap confirms it:
constexpr double kHintedWordGap = 0.12;
/// Between Latin characters where it read none:
constexpr double kWordGap = 0.22;
/// Between a sign and the digit after it, which keep closer than words: "-05:53" but "Track - 8".
constexpr double kSignGap = 0.3;
/// Between two characters of numbers and times ("-05:53", "128.00", "+0.60%"), whose punctuation
/// sits in wide cells in monospace clock fonts: only a gap as wide as a column separator splits
/// them.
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

bool spaceBefore(const std::vector<Glyph>& glyphs, std::size_t index, double gap) {
  const Glyph& before = glyphs[index - 1];
  const Glyph& after = glyphs[index];
  if (isWide(before.kind) && isWide(after.kind)) return false;
  if (before.kind == GlyphKind::kWidePunctuation || after.kind == GlyphKind::kWidePunctuation) {
    return false;
  }
  if (isWide(before.kind) || isWide(after.kind)) return gap >= kCjkLatinGap;
  const bool sign = before.text == "-" || before.text == "+";
  if (sign && after.kind == GlyphKind::kDigit) return gap >= kSignGap;
  if (inNumber(glyphs, index - 1) && inNumber(glyphs, index)) return gap >= kNumberGap;
  if (after.spaceRead && gap >= kHintedWordGap) return true;
  return gap >= kWordGap;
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
  std::vector<bool> spaces(glyphs.size(), false);
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const double gap = std::max(0, spans[i].left - spans[i - 1].right) / std::max(1.0, em);
    spaces[i] = spaceBefore(glyphs, i, gap);
  }
  return spaces;
}

}  // namespace wintext
