#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// `glyphs` with an "l" or "I" whose stem shows an "i"'s dot written "i". At some pixel sizes a
/// font's hinting leaves no empty row between the dot and the stem (URW Gothic at 12, 13, 15 and
/// 19 px, Nimbus Sans Narrow Bold at 14 px): the letter is one stroke as tall as an "l", and the
/// recogniser reads "Qulck" and "wlshllst". Where the gap was, the stroke is still lighter: one or
/// two rows near its top that hold less ink than the dot above them and the stem below. An "l"'s
/// stem holds the same ink in every row, and an "I"'s serifs make its ends heavier, not a row near
/// its top lighter. Only the glyph's own stem is weighed: the columns that reach from its top to
/// its bottom, so a neighbour's arm or serif in its span counts for nothing. `spans` holds each
/// glyph's ink columns (ink_snapping.h) in `ink`, which must know its pixels' strength.
std::vector<Glyph> withJoinedDotsAsI(std::vector<Glyph> glyphs, const std::vector<InkSpan>& spans,
                                     const LineInk& ink);

}  // namespace wintext
