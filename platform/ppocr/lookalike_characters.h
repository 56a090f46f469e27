#pragma once

#include <vector>

#include "platform/ppocr/glyph_text.h"

namespace wintext {

/// `glyphs` with characters that many fonts draw alike taken for the recogniser's runner-up where
/// the word around them shows which one it is:
/// - a digit among small letters becomes the letter it was also read as ("0ct" reads "Oct", "0f"
///   "of", "Tota1" "Total"), unless the letters are an ordinal's ("1st");
/// - a letter between digits becomes the digit it was also read as ("2O24" reads "2024");
/// - a capital "I" after three or more small letters and before another becomes "l" ("CobaIt");
/// - a capital after a word's first capital and before three or more small letters becomes its
///   small letter ("FLintlift").
/// A word is a run of ASCII letters and digits with no space in it (`spaces`, one per glyph, see
/// wordSpaces). The runner-up must have had some probability: a sure reading is never changed.
std::vector<Glyph> withLookalikesFittingTheirWords(std::vector<Glyph> glyphs,
                                                   const std::vector<bool>& spaces);

}  // namespace wintext
