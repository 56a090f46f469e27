#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// `glyphs` with the narrow letters the recogniser lost restored from the line's ink. At small
/// sizes it gives two "l"s one run of time steps ("Skilful" for "Skillful") or lets a letter's
/// stroke go to a neighbour ("Iffey" for "Iffley"). The ink keeps them: each stem of ascender
/// height (a column of ink from the line's top to its baseline, no wider than a stroke) goes to a
/// glyph near it that draws one, as many as its letter draws ("l", "k": one; "a", "o": none) and
/// of its letter's shape first (an "i"'s broken under a dot, an "f"'s with an arm at its top); a
/// stem none takes becomes a letter of its own where it stands, an "i" where it is broken under a
/// dot and an "l" where it is plain. The other way, an "l" or "I" that takes no stem beside one
/// that takes one, with no stroke of its own under its steps, is that stroke read twice
/// ("Illlumine") and goes. Only lines of Latin text, only stems that stand within a word
/// (close to the ink of letters on both sides, or beside an "l"), only where the line is tall
/// enough for its strokes to show.
std::vector<Glyph> withNarrowLettersFromInk(std::vector<Glyph> glyphs, const LineInk& ink);

}  // namespace wintext
