#pragma once

#include <string>
#include <vector>

#include "platform/ppocr/character_set.h"
#include "platform/ppocr/line_recognizer.h"

namespace wintext {

/// What a character is, as far as the spaces around it go.
enum class GlyphKind {
  kLatin,
  kDigit,
  /// ASCII punctuation that joins digits into one number or time: ".:,%+-/".
  kNumberPunctuation,
  /// An East Asian wide or full-width character that is not punctuation (Chinese characters).
  kWideLetter,
  /// East Asian wide or full-width punctuation ("，", "（"), which carries its own spacing.
  kWidePunctuation,
};

/// True for both wide kinds.
inline bool isWide(GlyphKind kind) {
  return kind == GlyphKind::kWideLetter || kind == GlyphKind::kWidePunctuation;
}

/// One character of a reading, as the line's text writes it.
struct Glyph {
  std::string text;
  GlyphKind kind = GlyphKind::kLatin;
  /// The recogniser read a space right before it (never set on the first glyph).
  bool spaceRead = false;
  /// The recogniser's probability for it, 0 to 1.
  float probability = 0;
  /// The pixels of the line picture the recogniser's time steps for it cover: [left, right).
  double stepLeft = 0;
  double stepRight = 0;
  /// The character the recogniser rated next for it (written as `text` is, empty when none or a
  /// space), and its probability.
  std::string runnerUp = {};
  float runnerUpProbability = 0;

  double centre() const { return (stepLeft + stepRight) / 2; }
};

/// The glyphs of a reading, in order, spaces read turned into `spaceRead` of the glyph after them.
/// Their text is the reading's, with two corrections the recogniser cannot be relied on for:
/// full-width forms of ASCII letters, digits and symbols that UI text writes in ASCII become ASCII
/// ("ＢＰＭ" reads "BPM"), while full-width sentence punctuation is kept; and each pair of round
/// brackets is written the way the text inside it is: full-width around Chinese ("（DJ版）"),
/// ASCII around Latin ("(Radio Edit)"), a bracket without its partner following the character on
/// its inner side.
std::vector<Glyph> glyphTextOf(const LineReading& reading, const CharacterSet& characters);

/// `glyphs` with a lower case "l" that starts a word written as a capital "I" where no English word
/// could start so: before a consonant ("ldris", "lvanov") or before "l" and a consonant
/// ("llfracombe"). Sans-serif fonts draw the two alike and the recogniser takes either; a word
/// starts at the line's start, after a space (`spaces`, one per glyph, see wordSpaces) or after a
/// character that is not a letter or digit. Words of fewer than three letters or with no vowel are
/// left alone: units and abbreviations ("lb", "lm", "lx").
std::vector<Glyph> withCapitalIAtWordStarts(std::vector<Glyph> glyphs,
                                            const std::vector<bool>& spaces);

/// The one ASCII character `text` is; 0 for anything else (several characters, a wide one).
char asciiCharacterOf(const std::string& text);

/// True for a glyph that is one ASCII letter.
bool isAsciiLetter(const Glyph& glyph);

/// The runner-up of `glyph` as one ASCII character where the recogniser gave it some probability
/// (kLeastRunnerUp); 0 otherwise.
char likelyRunnerUpOf(const Glyph& glyph);

/// The least probability a runner-up needs before what is around a glyph may make it the reading.
/// The recogniser's runner-ups for a letter it read as a digit were 0.036 ("O" for the "0" of
/// "0ct") to 0.34 ("o" for the "0" of "0f") on the tuning corpora; a digit drawn as a digit leaves
/// its lookalike letters below 0.001.
inline constexpr float kLeastRunnerUp = 0.01F;

/// Reads `glyph` as its runner-up, where what is around it settles which of the two it is: it is
/// then as sure as both readings together, and the first reading becomes its runner-up.
void readAsRunnerUp(Glyph& glyph);

/// True for a round bracket, ASCII or full-width, that opens; and one that closes.
bool isOpeningBracket(const Glyph& glyph);
bool isClosingBracket(const Glyph& glyph);

/// Writes the round bracket `bracket` full-width ("（", "）": wide punctuation) or in ASCII.
void setBracketForm(Glyph& bracket, bool fullWidth);

/// The kind of the character at the start of `text` (UTF-8).
GlyphKind kindOf(const std::string& text);

}  // namespace wintext
