#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"

namespace wintext {

/// The height of the line's font (its em) from the height of the line's ink and the glyphs read:
/// ink that reaches from ascender to descender is taller, for the same font, than ink of lower case
/// letters alone. Gaps measured in ems mean the same in "BPM" as in "anyone".
double emHeight(const std::vector<Glyph>& glyphs, double inkHeight);

/// Whether a space goes before each glyph (never before the first): one entry per glyph. Two
/// kinds of evidence decide: the gap between neighbouring glyphs' ink (`spans`, one per glyph) in
/// ems of the line's font, also against the line's usual gap between its characters, and the
/// spaces the recogniser read, which lower the gap needed between Latin words and decide alone
/// where the ink touches. Spaces go between Latin words, at a Latin/CJK boundary with a gap (a
/// wider one next to a digit), never between CJK characters or next to full-width punctuation, and
/// inside a number or time only where the gap is as wide as a column's. A comma between digits is
/// part of a number only before a group of three digits ("12,500"); after a date's or a list's
/// ("Aug. 9, 2024", "1, 2, 3") a space goes where the recogniser read one or the gap widens. A
/// capital after a small letter standing alone ("林晓 x Emrys": about as far from it as the word
/// before) or after a full stop that ends a small word ("feat. Tobiah") needs less than a word gap.
std::vector<bool> wordSpaces(const std::vector<Glyph>& glyphs, const std::vector<InkSpan>& spans,
                             double em);

}  // namespace wintext
