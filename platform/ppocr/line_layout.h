#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ppocr/character_set.h"
#include "platform/ppocr/ink.h"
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

/// Turns what the recogniser read in a line picture into the line's text and character boxes.
///
/// The recogniser places each character only roughly (its time steps sit a few pixels inside the
/// glyph) and is unreliable about spaces, so both come from the ink: each character takes the ink
/// between the gaps that separate it from its neighbours, and spaces are set from the width of
/// those gaps relative to the line's height: between Latin words, at a Latin/CJK boundary with a
/// gap, never between CJK characters, next to full-width punctuation or inside a number or time.
LaidOutLine layOutLine(const LineReading& reading, const CharacterSet& characters,
                       const LineInk& ink, int lineHeight);

}  // namespace wintext
