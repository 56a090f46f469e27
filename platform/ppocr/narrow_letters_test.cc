#include "platform/ppocr/narrow_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

/// A made-up line's ink, one character per column: "l" a stem from the line's top to its baseline
/// (row 20), "I" a stroke a fifth of the height shorter, "i" one broken under a dot, "-" an arm at
/// the line's top (an "f"'s hook and bar), "o" a column of an x-height letter, "." none.
LineInk inkOf(const std::string& columns, int baseline = 20) {
  std::vector<int> top, bottom, pixels;
  for (const char column : columns) {
    const int columnTop = column == 'l' || column == '-' ? 0
                          : column == 'i'                ? baseline / 10
                          : column == 'I'                ? baseline / 5
                                                         : baseline * 2 / 5;
    const int columnBottom = column == '-' ? baseline * 2 / 5 : baseline;
    const bool inked = column != '.';
    top.push_back(inked ? columnTop : -1);
    bottom.push_back(inked ? columnBottom : -1);
    pixels.push_back(!inked ? 0 : columnBottom - columnTop - (column == 'i' ? 2 : 0));
  }
  return LineInk(std::move(top), std::move(bottom), std::move(pixels));
}

/// A glyph as read: its text, the column its steps centre on, and a space read before it.
struct Read {
  std::string text;
  double centre = 0;
  bool spaceRead = false;
};

/// The glyphs' text once narrow letters are restored, a space before each glyph that has one read.
std::string restored(const std::vector<Read>& reads, const std::string& columns, int baseline) {
  std::vector<Glyph> glyphs;
  for (const Read& read : reads) {
    glyphs.push_back(
        {read.text, kindOf(read.text), read.spaceRead, 0.9f, read.centre - 1, read.centre + 1});
  }
  std::string text;
  for (const Glyph& glyph : withNarrowLettersFromInk(std::move(glyphs), inkOf(columns, baseline))) {
    text += (glyph.spaceRead ? " " : "") + glyph.text;
  }
  return text;
}

TEST(NarrowLetters, AStemNoGlyphTakesBecomesTheLetterItShowsWithinAWord) {
  const struct {
    std::vector<Read> reads;
    std::string columns;
    std::string text;
    int baseline = 20;
  } cases[] = {
      // Two stems under one "l": two "l"s.
      {{{"o", 2}, {"l", 9}, {"o", 16}}, "ooooo.ll..ll.ooooo", "ollo"},
      // A stem between letters that draw none: an "l", or an "i" where a dot stands over it.
      {{{"o", 2}, {"o", 11}}, "ooooo.ll.ooooo", "olo"},
      {{{"o", 2}, {"o", 11}}, "ooooo.ii.ooooo", "oio"},
      {{{"o", 2}, {"o", 13}}, "ooooo.ii.ll.ooooo", "oilo"},
      // At a word's end or start only beside another "l" (the word after a space read takes the
      // space), as a stroke alone there may be a caret or a border.
      {{{"o", 2}, {"l", 8}}, "ooooo.ll.ll", "oll"},
      {{{"o", 2}, {"l", 20, true}}, "ooooo..........ll.ll", "o ll"},
      {{{"o", 2}, {"o", 20, true}}, "ooooo..........ll.ooooo", "o o"},
      {{{"o", 2}}, "ooooo.ll", "o"},
      // A letter takes a stem of its own shape first, and the new one goes where its stem stands:
      // after an "f" whose steps lie on the "l" after it, before the "i" to its right.
      {{{"o", 2}, {"f", 12}, {"o", 16}}, "ooooo.ll--.ll.ooooo", "oflo"},
      {{{"o", 2}, {"i", 8}, {"o", 16}}, "ooooo.ll..ii.ooooo", "olio"},
      // Stems their letters take stay as read, and an "f"'s is no "l".
      {{{"o", 2}, {"l", 6.5}, {"o", 11}}, "ooooo.ll.ooooo", "olo"},
      {{{"k", 1}, {"l", 5.5}}, "ll...ll", "kl"},
      {{{"o", 2}, {"o", 13}}, "ooooo.ll--.ooooo", "oo"},
      // A stroke on its own (a separator), one as wide as a letter's body, and one beside a digit
      // or in Chinese text are no letter.
      {{{"o", 2}, {"o", 21}}, "ooooo........ll........ooooo", "oo"},
      {{{"o", 2}, {"o", 15}}, "ooooo.llllllll.ooooo", "oo"},
      {{{"5", 2}, {"5", 11}}, "ooooo.ll.ooooo", "55"},
      {{{"林", 2}, {"o", 11}}, "ooooo.ll.ooooo", "林o"},
      // Too few pixels for a stroke to show.
      {{{"o", 2}, {"o", 11}}, "ooooo.ll.ooooo", "oo", 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restored(c.reads, c.columns, c.baseline), c.text) << c.columns;
  }
}

TEST(NarrowLetters, AnLOrIReadTwiceOnOneStemIsReadOnce) {
  const struct {
    std::vector<Read> reads;
    std::string columns;
    std::string text;
  } cases[] = {
      // The second glyph takes no stem and has none under its steps but its neighbour's.
      {{{"I", 1}, {"l", 1.5}, {"l", 4}, {"o", 8}}, "ll.ll.ooooo", "Ilo"},
      {{{"o", 2}, {"l", 7}, {"l", 7.5}}, "ooooo.ll", "ol"},
      // A space read before it goes to the glyph after it.
      {{{"o", 2}, {"l", 9, true}, {"l", 9.5}}, "ooooo...ll", "o l"},
      // A stroke under its steps that is too short for a stem keeps it; so does a stem of its own.
      {{{"I", 0.5}, {"l", 3.5}, {"o", 8}}, "II.ll.ooooo", "Ilo"},
      {{{"I", 0.5}, {"l", 3.5}, {"o", 8}}, "ll.ll.ooooo", "Ilo"},
  };
  for (const auto& c : cases) EXPECT_EQ(restored(c.reads, c.columns, 20), c.text) << c.columns;
}

}  // namespace
}  // namespace wintext
