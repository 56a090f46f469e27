#include "tests/support/glyph_line.h"

namespace wintext::testing {

GlyphLine glyphLine(const std::vector<Placed>& line, double em) {
  GlyphLine made;
  int x = 0;
  for (const Placed& placed : line) {
    x += static_cast<int>(placed.gapEms * em + 0.5);
    made.glyphs.push_back({placed.text, kindOf(placed.text), placed.spaceRead, 1, 0, 0});
    made.spans.push_back({x, x + 10});
    x += 10;
  }
  return made;
}

}  // namespace wintext::testing
