#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// `glyphs` with an "l" or "I" whose stem shows an "i"'s dot written "i". At some pixel sizes a
/// font's hinting leaves no empty row between the dot and the stem (Nimbus Sans Narrow Bold at 11,
/// 12 and 14 px, FreeSans Bold at 11, 12, 14 and 16): the letter is one stroke as tall as an "l",
/// and the recogniser reads "wlshllst" and "Cllck". Where the gap was, the stroke is still lighter:
/// a row or two near its top holds less ink than the dot above it and the stem below, in every
/// column of the stroke. An upright "l"'s stem holds the same ink in every row. Only the glyph's
/// own stem is weighed: one run of columns in its span whose ink runs unbroken from the span's top
/// to its bottom, steady down its lower half, upright, and as strong as any ink in the span; a
/// span with two such runs, a serif's broken column, an italic stroke or a blend of two letters is
/// left as read. `spans` holds each glyph's ink columns (ink_snapping.h) in `ink`, which must know
/// its pixels' strength.
std::vector<Glyph> withJoinedDotsAsI(std::vector<Glyph> glyphs, const std::vector<InkSpan>& spans,
                                     const LineInk& ink);

}  // namespace wintext
