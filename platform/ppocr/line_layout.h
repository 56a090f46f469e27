#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/ppocr/character_set.h"
#include "platform/ppocr/line_ink.h"
#include "platform/ppocr/line_recognizer.h"
#include "platform/ppocr/unread_ink.h"

namespace wintext {

/// One character of a laid-out line: its bytes in the line's text and its ink box.
struct PlacedGlyph {
  std::size_t begin = 0;
  std::size_t end = 0;
  /// In the pixels of the line picture.
  cv::Rect box;
  /// The recogniser's probability for it, and for the character it rated next, 0 to 1.
  float probability = 1;
  float runnerUpProbability = 0;
};

/// A recognised line with its text and where each character's ink is.
struct LaidOutLine {
  std::string text;
  /// The characters of `text` other than spaces, in text order.
  std::vector<PlacedGlyph> glyphs;
  /// 0 to 1: the mean probability of the characters read.
  float confidence = 0;
  /// The glyphs (indices into `glyphs`) between two ASCII letters before which the recogniser read
  /// a space and the ink gap set none, or the other way: the spaces of the line that only a third
  /// opinion can settle.
  std::vector<std::size_t> doubtfulSpaces = {};
};

/// Names the characters on runs of a line's ink the recogniser read nothing on (see unreadInk and
/// namedUnreadInk): a second reading of the line picture, by a recogniser with another character
/// list. Given the runs, in the line picture's columns; gives those it could name.
using UnreadInkNamer = std::function<std::vector<NamedInk>(const std::vector<InkSpan>& runs)>;

/// Turns what the recogniser read in a line picture into the line's text and character boxes: the
/// glyphs' text (glyph_text.h) with the narrow letters it lost and the punctuation it nearly read
/// where the ink shows them (narrow_letters.h, near_misses.h), the characters its list lacks
/// where `nameUnreadInk` (when given) names them on ink it read nothing on (unread_ink.h), each
/// snapped to its ink (ink_snapping.h), the "i"s whose dot joins the stem told from "l"s by the
/// stem's ink (joined_dots.h), spaces set between them (word_spacing.h), then the "I"s read as "l"
/// at word starts (glyph_text.h), the characters fonts draw alike settled by their words
/// (lookalike_characters.h) and letters written in the case their ink shows (letter_case.h).
/// `lineHeight` is the line picture's height.
LaidOutLine layOutLine(const LineReading& reading, const CharacterSet& characters,
                       const LineInk& ink, int lineHeight,
                       const UnreadInkNamer& nameUnreadInk = {});

}  // namespace wintext
