#pragma once

#include <vector>

#include "platform/ppocr/line_layout.h"
#include "platform/ppocr/unread_ink.h"

namespace wintext {

/// The letters of one stroke or two that a CTC recogniser counts wrong and a second recogniser,
/// reading the whole word another way, counts right more often than not.
bool isNarrowLetter(char letter);

/// A word of a laid-out line: its glyphs [first, end).
struct GlyphRun {
  std::size_t first = 0;
  std::size_t end = 0;
};

/// The words of `line` (runs of ASCII glyphs with no space between them) where the recogniser is
/// likeliest to have counted narrow letters wrong: those with two narrow letters side by side
/// ("Otilie", "Mililiter") where it was unsure of a letter (below kSureLetter, or a runner-up
/// above kSureRunnerUp).
std::vector<GlyphRun> wordsWithNarrowPairs(const LaidOutLine& line);

/// A letter the recogniser rated this high, with no other character above kSureRunnerUp, is one
/// it was sure of. Words with two narrow letters side by side are one in five words of corpora 4
/// to 6; it was sure of nearly four in five of them throughout, and those held two of the
/// fourteen miscounts a second reading mended there ("Fulfl" at 0.998), so each word asked about
/// is worth the asking.
inline constexpr float kSureLetter = 0.98F;
inline constexpr float kSureRunnerUp = 0.02F;

/// `line` with the narrow letters a second reading of its picture (`others`, its characters in
/// order, spaces left out) counts otherwise: where the two read the same letters but for single
/// narrow letters (isNarrowLetter) one has and the other lacks, each with letters both read on
/// either side of it, the second reading's count is taken ("Fulfl" read, "Fulfil" read again;
/// "Otilie", "Ottilie"). Nothing changes unless the second reading is at least
/// `leastConfidence` sure, both are ASCII and they differ nowhere else: a letter read as another
/// says the two disagree on more than a count. An added letter takes the columns the second
/// reading gives it, the rows of the letter before it and the second reading's confidence.
/// Only the glyphs of `word` are compared, with all of `others`.
LaidOutLine withSecondReadingsCount(LaidOutLine line, GlyphRun word,
                                    const std::vector<OtherReading>& others, float leastConfidence);

/// The glyphs of the word that `glyph` starts or continues and of the word before it: what a second
/// reading of the space before `glyph` (of `line`, where 0 < glyph < its glyph count) reads.
GlyphRun wordsAround(const LaidOutLine& line, std::size_t glyph);

/// `line` with the space before `glyph` as a second reading of the glyphs of `words` (`others`, its
/// characters in order, spaces noted) has it: where the two read the same characters there, the
/// second reading is at least `leastConfidence` sure, and it reads them as one line. The glyphs
/// keep their places on the ink.
LaidOutLine withSecondReadingsSpace(LaidOutLine line, std::size_t glyph, GlyphRun words,
                                    const std::vector<OtherReading>& others,
                                    float leastConfidence);

}  // namespace wintext
