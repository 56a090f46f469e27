#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// `glyphs` with letters whose capital and small forms differ mainly in size written in the case
/// their ink shows, and commas told from full stops by their tails, where the recogniser also read
/// them in the other case (their runner-up):
/// - "c", "o", "s", "v", "w", "x", "z" by their top: at the line's x-height, or as high as its
///   capitals and ascenders ("e.g. willow" reads "e.g. Willow");
/// - "p" by its bottom: below the line's baseline, or on it ("Pp. 7-11" reads "pp. 7-11");
/// - a comma and a full stop alike ("14.635 of 317,731" reads "14,635 of 317,731");
/// - a letter "x" and a multiplication sign "×" by their bottom: on the baseline, or above it
///   ("林晓 × Leif" reads "林晓 x Leif", "1920x1080" drawn with a sign reads "1920×1080").
/// The line's heights come from the letters and digits whose height their text tells; a line that
/// shows too few of them, or heights too close to tell apart, keeps its letters. `spans` holds each
/// glyph's ink columns (ink_snapping.h) in `ink`; `em` is the line's em in pixels.
std::vector<Glyph> withLetterCaseFromInk(std::vector<Glyph> glyphs,
                                         const std::vector<InkSpan>& spans, const LineInk& ink,
                                         double em);

}  // namespace wintext
