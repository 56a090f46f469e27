#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"

namespace wintext {

/// `glyphs` (brackets as glyphTextOf wrote them: full-width around Chinese, ASCII around Latin)
/// with each pair of round brackets that holds Latin right after a Chinese character written the
/// way its ink shows. Chinese text sets such a pair full-width, in an em-wide cell of its own that
/// leaves empty ink around the bracket's stroke ("林晓（Aria）"); an ASCII bracket stands close to
/// the text inside, with at most a typed space before it ("林晓 (Aria)", "林晓(Aria)"). `spans`
/// holds one ink span per glyph; `em` is the line's em in pixels.
std::vector<Glyph> withBracketsSetByTheirCells(std::vector<Glyph> glyphs,
                                               const std::vector<InkSpan>& spans, double em);

}  // namespace wintext
