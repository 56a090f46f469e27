#include "platform/ppocr/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

/// A drawn character: its ink columns [left, right) on a 30-pixel-high line with ink in rows 8..22.
struct Glyph {
  std::string text;
  int left;
  int right;
  bool spaceBefore = false;  // the recogniser read a space before it
};

constexpr int kLineHeight = 30;
constexpr int kInkTop = 8;
constexpr int kInkBottom = 22;  // ink height 14
constexpr double kStep = 4;     // pixels per time step

/// Lays out a line whose ink is exactly the glyphs' blocks, read by a recogniser that put every
/// character at the time step holding its ink's centre or the one before, as the real one does:
/// its positions sit a few pixels inside the glyphs, not on their edges.
LaidOutLine layOut(const std::vector<Glyph>& glyphs) {
  std::vector<std::string> set;
  cv::Mat grey(kLineHeight, glyphs.back().right + 20, CV_8U, cv::Scalar(30));
  LineReading reading;
  reading.stepWidth = kStep;
  auto classOf = [&](const std::string& text) {
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (set[i] == text) return static_cast<int>(i) + 1;
    }
    set.push_back(text);
    return static_cast<int>(set.size());
  };
  std::vector<std::pair<int, std::string>> classes;
  for (const Glyph& glyph : glyphs) {
    grey(cv::Rect(glyph.left, kInkTop, glyph.right - glyph.left, kInkBottom - kInkTop)) = 220;
    classes.emplace_back(classOf(glyph.text), glyph.text);
  }
  const int space = static_cast<int>(set.size()) + 1;  // the class after the characters
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const int step = static_cast<int>((glyphs[i].left + glyphs[i].right) / 2 / kStep) - (i % 2);
    if (glyphs[i].spaceBefore) reading.characters.push_back({space, step - 1, step - 1, 0.9f});
    reading.characters.push_back({classes[i].first, step, step, 0.8f});
  }
  return layOutLine(reading, CharacterSet(set), LineInk(grey, cv::Rect(0, 0, grey.cols, grey.rows)),
                    kLineHeight);
}

/// Glyphs of `text` (one per UTF-8 character) side by side: `width` wide, `gap` apart, with
/// `wordGap` instead where the text has a space.
std::vector<Glyph> glyphsOf(const std::vector<std::string>& characters, int width, int gap,
                            int wordGap) {
  std::vector<Glyph> glyphs;
  int x = 10;
  bool space = false;
  for (const std::string& character : characters) {
    if (character == " ") {
      space = true;
      continue;
    }
    if (space) x += wordGap - gap;
    glyphs.push_back({character, x, x + width});
    x += width + gap;
    space = false;
  }
  return glyphs;
}

TEST(LayOutLine, SpacesComeFromTheGapsBetweenCharacters) {
  struct Case {
    std::vector<std::string> characters;  // " " marks a wide gap in the drawing
    int width, gap, wordGap;
    std::string text;
  } cases[] = {
      // Latin words: letters 1 px apart, words 6 px (0.43 of the ink height).
      {{"L", "o", "s", "t", " ", "i", "n"}, 9, 1, 6, "Lost in"},
      // Times and numbers stay whole even where their punctuation leaves 5 px gaps.
      {{"-", "0", "5", " ", ":", " ", "5", "3"}, 9, 1, 5, "-05:53"},
      {{"+", "0", " ", ".", " ", "6", "0", "%"}, 9, 1, 5, "+0.60%"},
      // ...but a column's worth of gap splits two numbers.
      {{"1", "2", "8", " ", "8", "A"}, 9, 1, 12, "128 8A"},
      {{"P", "l", "a", "y", ":", " ", "2", "4"}, 9, 1, 6, "Play: 24"},
      // CJK characters never take a space, however far apart.
      {{"东", " ", "京"}, 16, 2, 10, "东京"},
      // A CJK/Latin boundary takes one where there is a gap, and none where they touch.
      {{"i", "n", " ", "东", "京"}, 9, 1, 5, "in 东京"},
      {{"D", "J", "版"}, 9, 1, 1, "DJ版"},
      // Full-width brackets carry their own spacing.
      {{"（", " ", "D", "J", "版", " ", "）"}, 12, 1, 6, "（DJ版）"},
      // Full-width forms of ASCII letters and symbols read as ASCII.
      {{"Ｂ", "Ｐ", "Ｍ", " ", "－", " ", "８"}, 9, 1, 6, "BPM - 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(layOut(glyphsOf(c.characters, c.width, c.gap, c.wordGap)).text, c.text);
  }
}

TEST(LayOutLine, ASpaceTheRecognizerReadNeedsLessOfAGap) {
  std::vector<Glyph> glyphs = glyphsOf({"a", "b", " ", "c", "d"}, 9, 1, 3);
  EXPECT_EQ(layOut(glyphs).text, "abcd");
  glyphs[2].spaceBefore = true;
  EXPECT_EQ(layOut(glyphs).text, "ab cd");
}

TEST(LayOutLine, CharacterBoxesSitOnTheirInk) {
  // Two words, the recogniser's positions a step off the glyphs' centres.
  const std::vector<Glyph> glyphs = glyphsOf({"N", "o", "w", " ", "东", "京"}, 10, 2, 9);
  const LaidOutLine line = layOut(glyphs);
  ASSERT_EQ(line.text, "Now 东京");
  ASSERT_EQ(line.glyphs.size(), glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    SCOPED_TRACE(glyphs[i].text);
    EXPECT_EQ(line.text.substr(line.glyphs[i].begin, line.glyphs[i].end - line.glyphs[i].begin),
              glyphs[i].text);
    EXPECT_EQ(line.glyphs[i].box, cv::Rect(glyphs[i].left, kInkTop,
                                           glyphs[i].right - glyphs[i].left, kInkBottom - kInkTop));
  }
  EXPECT_NEAR(line.confidence, 0.8, 1e-6);
}

TEST(LayOutLine, TouchingGlyphsSplitHalfWayAndBlankReadingsGiveNothing) {
  // "rn" drawn as one block of ink: the boundary falls between the two positions read.
  std::vector<Glyph> glyphs = {{"r", 10, 19}, {"n", 19, 30}};
  const LaidOutLine touching = layOut(glyphs);
  ASSERT_EQ(touching.text, "rn");
  EXPECT_EQ(touching.glyphs[0].box.x, 10);
  EXPECT_EQ(touching.glyphs[1].box.br().x, 30);
  EXPECT_EQ(touching.glyphs[0].box.br().x, touching.glyphs[1].box.x);

  const cv::Mat grey(kLineHeight, 60, CV_8U, cv::Scalar(30));
  const LaidOutLine nothing =
      layOutLine(LineReading{{}, kStep}, CharacterSet({"a"}),
                 LineInk(grey, cv::Rect(0, 0, 60, kLineHeight)), kLineHeight);
  EXPECT_EQ(nothing.text, "");
  EXPECT_TRUE(nothing.glyphs.empty());
}

}  // namespace
}  // namespace wintext
