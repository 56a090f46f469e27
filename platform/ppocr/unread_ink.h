#pragma once

#include <string>
#include <vector>

#include "platform/ppocr/character_set.h"
#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/line_ink.h"

namespace wintext {

/// The runs of ink in a line where a character the recogniser's list lacks may stand, in order,
/// left to right, none on or beside a wide (CJK) character, whose parts stand apart in ink:
/// - runs it read nothing on that are large enough to be a character of their own: runs of ink
///   columns that no glyph's time steps reach, at least kLeastUnreadWidth wide and
///   kLeastUnreadHeight tall in ems of `em` pixels ("€362.21" reads "362.21", "£37.75" "37.75";
///   lost narrow letters and punctuation are too small to count);
/// - the end of a run of ink beyond the time steps of every glyph on it, where it is at least
///   kLeastUnreadEdge wide: a sign whose ink touches its number's ("€49" in serif fonts);
/// - the run under an "f" that starts a number ("f37.75"), which is how it reads a pound sign in
///   many fonts; a run of its own, apart from the digit's.
std::vector<InkSpan> unreadInk(const std::vector<Glyph>& glyphs, const LineInk& ink, double em);

/// The narrowest and the lowest run that counts, in ems: a currency sign is half an em wide and
/// as tall as a digit (0.7 em), a lost "l" or "i" one stroke wide (0.1 em) and a full stop as low.
inline constexpr double kLeastUnreadWidth = 0.25;
inline constexpr double kLeastUnreadHeight = 0.4;
/// The narrowest end of a run beyond its glyphs' steps that counts, in ems: the steps sit up to
/// about 0.2 em inside a glyph's ink, and a sign is half an em wide.
inline constexpr double kLeastUnreadEdge = 0.4;

/// A character another recogniser read in the line picture, and the columns its box takes:
/// [left, right).
struct OtherReading {
  std::string text;
  double left = 0;
  double right = 0;
  /// That recogniser's confidence in its reading, 0 to 1.
  float confidence = 0;
  /// It read a space right before the character.
  bool spaceBefore = false;
};

/// A character named on a run of unread ink.
struct NamedInk {
  InkSpan span;
  std::string text;
  float probability = 0;
};

/// The runs of `runs` that another recogniser read as a character the recogniser's list
/// (`characters`) lacks, with that character: one of `others` whose box centre lies on the run, the
/// only one there, and no letter or digit (which the recogniser has and reads, and which the other
/// reads into stray ink as readily as anything). It takes the other's confidence.
std::vector<NamedInk> namedUnreadInk(const std::vector<InkSpan>& runs,
                                     const std::vector<OtherReading>& others,
                                     const CharacterSet& characters);

/// `glyphs` (in order) with a glyph for each of `named` in its place, its time steps over its run;
/// a space read before the glyph after it goes before it ("Price 37.75" read, "Price £37.75"
/// meant). Where a glyph was read on the run (an "f" for a "£"), the named character takes its
/// place.
std::vector<Glyph> withNamedInk(std::vector<Glyph> glyphs, const std::vector<NamedInk>& named);

}  // namespace wintext
