#include "platform/ppocr/line_layout.h"

#include <utility>

#include "platform/ppocr/bracket_cells.h"
#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/joined_dots.h"
#include "platform/ppocr/letter_case.h"
#include "platform/ppocr/lookalike_characters.h"
#include "platform/ppocr/narrow_letters.h"
#include "platform/ppocr/near_misses.h"
#include "platform/ppocr/word_spacing.h"

namespace wintext {

LaidOutLine layOutLine(const LineReading& reading, const CharacterSet& characters,
                       const LineInk& ink, int lineHeight, const UnreadInkNamer& nameUnreadInk) {
  LaidOutLine line;
  std::vector<Glyph> glyphs = glyphTextOf(reading, characters);
  if (glyphs.empty()) return line;
  // Narrow letters the recogniser lost still show as strokes, which snapping would hand to their
  // neighbours.
  glyphs = withNarrowLettersFromInk(std::move(glyphs), ink);
  // What the recogniser nearly read counts where it alone stands on its ink: punctuation, which
  // the narrow letters' strokes leave alone.
  glyphs = withNearMissesOnLoneInk(
      std::move(glyphs), glyphTextOf({reading.nearMisses, reading.stepWidth}, characters), ink);
  const std::optional<std::pair<int, int>> lineRows = ink.rows(0, ink.width());
  const double inkHeight = lineRows ? lineRows->second - lineRows->first : lineHeight;
  // What is left unread is what the recogniser has no class for, or missed altogether: only
  // another reader can name it, and most lines leave nothing to ask about.
  if (nameUnreadInk) {
    const std::vector<InkSpan> unread = unreadInk(glyphs, ink, emHeight(glyphs, inkHeight));
    if (!unread.empty()) glyphs = withNamedInk(std::move(glyphs), nameUnreadInk(unread));
  }
  // No glyph is wider than about an em, and the line picture is an em high plus margins: the
  // first and last glyphs find their ink within one line height of where they were read.
  const std::vector<InkSpan> spans = snapToInk(glyphs, ink, lineHeight);
  const double em = emHeight(glyphs, inkHeight);
  // A bracket's form shows in the empty ink around it, which is known once glyphs are snapped.
  glyphs = withBracketsSetByTheirCells(std::move(glyphs), spans, em);
  // An "i" whose dot the font joins to its stem shows it only as a lighter row in the stem, which
  // the snapped span isolates; the word rules after this need the letter right.
  glyphs = withJoinedDotsAsI(std::move(glyphs), spans, ink);
  const std::vector<bool> spaces = wordSpaces(glyphs, spans, em);
  // Which letter an "l" or "I" is can be told only once the words are known.
  glyphs = withCapitalIAtWordStarts(std::move(glyphs), spaces);
  glyphs = withLookalikesFittingTheirWords(std::move(glyphs), spaces);
  glyphs = withLetterCaseFromInk(std::move(glyphs), spans, ink, em);

  float probabilitySum = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (spaces[i]) line.text += ' ';
    const std::size_t begin = line.text.size();
    line.text += glyphs[i].text;
    const InkSpan& span = spans[i];
    const auto rows = ink.rows(span.left, span.right).value_or(std::pair{0, lineHeight});
    line.glyphs.push_back(
        {begin, line.text.size(),
         cv::Rect(span.left, rows.first, span.right - span.left, rows.second - rows.first),
         glyphs[i].probability, glyphs[i].runnerUpProbability});
    probabilitySum += glyphs[i].probability;
    if (i > 0 && spaces[i] != glyphs[i].spaceRead && isAsciiLetter(glyphs[i - 1]) &&
        isAsciiLetter(glyphs[i])) {
      line.doubtfulSpaces.push_back(i);
    }
  }
  line.confidence = probabilitySum / static_cast<float>(glyphs.size());
  return line;
}

}  // namespace wintext
