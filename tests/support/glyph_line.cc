/*
 * Builds glyphs, lines and ink from plain numbers, so layout code can be tested without a picture.
 */
#include "tests/support/glyph_line.h"

namespace wintext::testing {

GlyphLine glyphLine(const std::vector<Placed>& line, double em) {
  GlyphLine made;
  int x = 0;
  for (const Placed& placed : line) {
    // Rounds to the nearest pixel: a gap of 0.25 em at 30 px is 7.5, which becomes 8.
    x += static_cast<int>(placed.gapEms * em + 0.5);
    made.glyphs.push_back({placed.text, kindOf(placed.text), placed.spaceRead, 1, 0, 0});
    made.spans.push_back({x, x + 10});
    x += 10;
  }
  return made;
}

Glyph glyphReadAt(const std::string& text, double left, double right) {
  Glyph glyph;
  glyph.text = text;
  glyph.kind = kindOf(text);
  glyph.probability = 0.9f;
  glyph.stepLeft = left;
  glyph.stepRight = right;
  return glyph;
}

std::string textOf(const std::vector<Glyph>& glyphs) {
  std::string text;
  for (const Glyph& glyph : glyphs) text += glyph.text;
  return text;
}

LineInk inkOf(const std::vector<InkBlock>& blocks) {
  // Columns no block covers keep -1 in both. Blocks must stay within columns 0 to 60; where they
  // overlap, the later one wins.
  std::vector<int> top(60, -1), bottom(60, -1);
  for (const InkBlock& block : blocks) {
    for (int x = block.left; x < block.right; ++x) {
      top[x] = block.top;
      bottom[x] = block.bottom;
    }
  }
  return LineInk(top, bottom);
}

}  // namespace wintext::testing
