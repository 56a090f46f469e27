#include "platform/ppocr/bracket_cells.h"

#include <algorithm>
#include <cstddef>

namespace wintext {
namespace {

/// The empty ink on both sides of an opening bracket after a Chinese character, in ems, from
/// which it stands in a full-width cell. A full-width bracket leaves 0.49 and more (AR PL UKai,
/// WenQuanYi Zen Hei and Micro Hei, Noto Serif CJK SC, Noto Sans CJK TC and JP, which set its
/// stroke anywhere from the cell's middle to its inner edge); an ASCII bracket after a typed
/// space up to 0.54 for nine in ten, the widest Latin spaces reaching 0.71 (bench/make-corpus-7,
/// with bench/make-corpus and bench/make-corpus-5: 15 of 267 such brackets wrong at 0.5, the
/// fewest).
constexpr double kFullWidthBracketSpace = 0.5;

bool isOpeningBracket(const Glyph& glyph) {
  return glyph.text == "(" || glyph.text == "\uFF08";
}
bool isClosingBracket(const Glyph& glyph) {
  return glyph.text == ")" || glyph.text == "\uFF09";
}

void setForm(Glyph& bracket, bool fullWidth) {
  const bool opening = isOpeningBracket(bracket);
  bracket.text = fullWidth ? (opening ? "\uFF08" : "\uFF09") : (opening ? "(" : ")");
  bracket.kind = fullWidth ? GlyphKind::kWidePunctuation : GlyphKind::kLatin;
}

/// The empty ink between the spans at `left` and `right` (neighbours), in ems.
double gapEms(const std::vector<InkSpan>& spans, std::size_t left, std::size_t right, double em) {
  return std::max(0, spans[right].left - spans[left].right) / std::max(1.0, em);
}

}  // namespace

std::vector<Glyph> withBracketsSetByTheirCells(std::vector<Glyph> glyphs,
                                               const std::vector<InkSpan>& spans, double em) {
  for (std::size_t open = 1; open < glyphs.size(); ++open) {
    if (!isOpeningBracket(glyphs[open])) continue;
    // Glyph text wrote a pair holding Chinese full-width: Chinese text ("晚风（现场版）"). Only
    // Latin after a Chinese character is told by its cell; elsewhere the text around a bracket
    // gives no better evidence than what it holds (Latin titles take either form around Chinese).
    if (glyphs[open - 1].kind != GlyphKind::kWideLetter ||
        glyphs[open].kind == GlyphKind::kWidePunctuation) {
      continue;
    }
    double space = gapEms(spans, open - 1, open, em);
    if (open + 1 < glyphs.size()) space += gapEms(spans, open, open + 1, em);
    const bool fullWidth = space >= kFullWidthBracketSpace;
    setForm(glyphs[open], fullWidth);
    // Its partner: the first closing bracket before another opening one.
    for (std::size_t i = open + 1; i < glyphs.size() && !isOpeningBracket(glyphs[i]); ++i) {
      if (isClosingBracket(glyphs[i])) {
        setForm(glyphs[i], fullWidth);
        break;
      }
    }
  }
  return glyphs;
}

}  // namespace wintext
