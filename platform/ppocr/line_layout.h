#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ppocr/character_set.h"
#include "platform/ppocr/line_ink.h"
#include "platform/ppocr/line_recognizer.h"

namespace wintext {

/// One character of a laid-out line: its bytes in the line's text and its ink box.
struct PlacedGlyph {
  std::size_t begin = 0;
  std::size_t end = 0;
  /// In the pixels of the line picture.
  cv::Rect box;
};

/// A recognised line with its text and where each character's ink is.
struct LaidOutLine {
  std::string text;
  /// The characters of `text` other than spaces, in text order.
  std::vector<PlacedGlyph> glyphs;
  /// 0 to 1: the mean probability of the characters read.
  float confidence = 0;
};

/// Turns what the recogniser read in a line picture into the line's text and character boxes: the
/// glyphs' text (glyph_text.h) with the narrow letters it lost and the punctuation it nearly read
/// where the ink shows them (narrow_letters.h, near_misses.h), each snapped to its ink
/// (ink_snapping.h), spaces set between them (word_spacing.h), then the "I"s read as "l" at word
/// starts (glyph_text.h), the characters fonts draw alike settled by their words
/// (lookalike_characters.h) and letters written in the case their ink shows (letter_case.h).
/// `lineHeight` is the line picture's height.
LaidOutLine layOutLine(const LineReading& reading, const CharacterSet& characters,
                       const LineInk& ink, int lineHeight);

}  // namespace wintext
