#include "platform/ppocr/bracket_cells.h"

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

}  // namespace

std::vector<Glyph> withBracketsSetByTheirCells(std::vector<Glyph> glyphs,
                                               const std::vector<InkSpan>& spans, double em) {
  const std::vector<double> gaps = gapsInEms(spans, em);
  for (std::size_t open = 1; open < glyphs.size(); ++open) {
    if (!isOpeningBracket(glyphs[open])) continue;
    // Glyph text wrote a pair holding Chinese full-width: Chinese text ("晚风（现场版）"). Only
    // Latin after a Chinese character is told by its cell; elsewhere the text around a bracket
    // gives no better evidence than what it holds (Latin titles take either form around Chinese).
    if (glyphs[open - 1].kind != GlyphKind::kWideLetter ||
        glyphs[open].kind == GlyphKind::kWidePunctuation) {
      continue;
    }
    double space = gaps[open];
    if (open + 1 < glyphs.size()) space += gaps[open + 1];
    const bool fullWidth = space >= kFullWidthBracketSpace;
    setBracketForm(glyphs[open], fullWidth);
    // Its partner: the first closing bracket before another opening one.
    for (std::size_t i = open + 1; i < glyphs.size() && !isOpeningBracket(glyphs[i]); ++i) {
      if (isClosingBracket(glyphs[i])) {
        setBracketForm(glyphs[i], fullWidth);
        break;
      }
    }
  }
  return glyphs;
}

}  // namespace wintext
