#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// The columns of the line picture a glyph's ink takes: [left, right), never empty.
struct InkSpan {
  int left = 0;
  int right = 0;

  bool operator==(const InkSpan&) const = default;
};

/// The empty ink before each span, from the span before it, in ems of `em` pixels: one entry per
/// span, 0 for the first and where the ink touches.
std::vector<double> gapsInEms(const std::vector<InkSpan>& spans, double em);

/// Snaps each glyph to its ink. The recogniser places characters only roughly (its time steps sit
/// a few pixels inside the glyph), so each glyph takes the ink between the gaps that separate it
/// from its neighbours: the ink-free run between two glyphs' step centres nearest their middle, or
/// the middle itself where their ink touches. The first and last glyphs reach `reach` pixels beyond
/// their centres. A glyph with no ink in its window keeps where the recogniser put it. One span per
/// glyph, in order, each inside the ink's width (at least one column wide) wherever the
/// recogniser's steps lie.
std::vector<InkSpan> snapToInk(const std::vector<Glyph>& glyphs, const LineInk& ink, double reach);

}  // namespace wintext
