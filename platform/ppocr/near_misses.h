#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// `glyphs` (in order) with the near misses that stand alone on ink no glyph was read on put in
/// their place: characters the recogniser nearly read (`nearMisses`, the glyph text of its near
/// misses) over a run of ink that lies between two Latin glyphs, or before the first or after the
/// last, apart from the ink under their time steps ("ie." reads "i.e."). Only ASCII punctuation
/// other than brackets, whose pairs glyph text has already matched. A near miss is kept with its
/// probability and never a space before it.
std::vector<Glyph> withNearMissesOnLoneInk(std::vector<Glyph> glyphs,
                                           const std::vector<Glyph>& nearMisses,
                                           const LineInk& ink);

}  // namespace wintext
