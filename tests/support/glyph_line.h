#pragma once

#include <string>
#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/line_ink.h"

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

/// A glyph as the recogniser reads it over the columns [left, right) of the line picture, with
/// probability 0.9 and no runner-up.
Glyph glyphReadAt(const std::string& text, double left, double right);

/// The text of `glyphs`, without spaces.
std::string textOf(const std::vector<Glyph>& glyphs);

/// A block of ink: the columns [left, right) filled in the rows [top, bottom).
struct InkBlock {
  int left = 0;
  int right = 0;
  int top = 10;
  int bottom = 20;
};
/// The ink of a line 60 columns wide holding `blocks`.
LineInk inkOf(const std::vector<InkBlock>& blocks);

}  // namespace wintext::testing
