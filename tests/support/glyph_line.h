#pragma once

#include <string>
#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"

namespace wintext::testing {

/// A character of a made-up line: its text, the gap between its ink and the ink before it in ems,
/// and whether the recogniser read a space before it.
struct Placed {
  std::string text;
  double gapEms = 0;
  bool spaceRead = false;
};

/// A made-up line as the layout's stages take it: its glyphs (kinds from their text) and their
/// ink, each glyph 10 px wide and `gapEms` × `em` pixels after the one before.
struct GlyphLine {
  std::vector<Glyph> glyphs;
  std::vector<InkSpan> spans;
};
GlyphLine glyphLine(const std::vector<Placed>& line, double em);

}  // namespace wintext::testing
