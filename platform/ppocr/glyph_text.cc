#include "platform/ppocr/glyph_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace wintext {
namespace {

/// Characters that join digits into one number or time: "-05:53", "128.00", "+0.60%", "1/4".
constexpr std::string_view kNumberPunctuation = ".:,%+-/";

/// Full-width forms of ASCII symbols that UI text writes in ASCII, whatever the recogniser's
/// reading: "－" reads "-". Full-width sentence punctuation and brackets ("，", "：", "（") are
/// kept: Chinese text uses them.
constexpr std::string_view kFoldedSymbols = "#$%&*+-./<=>@^_`|~";

/// The full-width forms block, and how far its forms lie above their ASCII characters.
constexpr UChar32 kFirstFullWidthForm = 0xFF01;
constexpr UChar32 kLastFullWidthForm = 0xFF5E;
constexpr UChar32 kFullWidthOffset = 0xFEE0;

UChar32 firstCodePoint(const std::string& text) {
  UChar32 codePoint = 0;
  std::int32_t index = 0;
  U8_NEXT(text.data(), index, static_cast<std::int32_t>(text.size()), codePoint);
  return codePoint;
}

/// The ASCII character for a full-width form that UI text writes in ASCII; nothing otherwise.
std::optional<std::string> foldedFullWidth(const std::string& text) {
  const UChar32 c = firstCodePoint(text);
  if (c < kFirstFullWidthForm || c > kLastFullWidthForm) return std::nullopt;
  const char ascii = static_cast<char>(c - kFullWidthOffset);
  const bool alphanumeric = (ascii >= '0' && ascii <= '9') || (ascii >= 'A' && ascii <= 'Z') ||
                            (ascii >= 'a' && ascii <= 'z');
  if (!alphanumeric && kFoldedSymbols.find(ascii) == std::string_view::npos) return std::nullopt;
  return std::string(1, ascii);
}

bool isWideLetter(const Glyph& glyph) {
  return glyph.kind == GlyphKind::kWideLetter;
}

void matchBracketsToContent(std::vector<Glyph>& glyphs) {
  // The position of the opening bracket still waiting for its partner; none when it equals size.
  const std::size_t none = glyphs.size();
  std::size_t open = none;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (isOpeningBracket(glyphs[i])) {
      if (open != none) setBracketForm(glyphs[open], isWideLetter(glyphs[open + 1]));
      open = i;
    } else if (isClosingBracket(glyphs[i])) {
      if (open != none) {
        const bool wide = std::any_of(glyphs.begin() + open + 1, glyphs.begin() + i, isWideLetter);
        setBracketForm(glyphs[open], wide);
        setBracketForm(glyphs[i], wide);
        open = none;
      } else {
        setBracketForm(glyphs[i], i > 0 && isWideLetter(glyphs[i - 1]));
      }
    }
  }
  if (open != none) {
    setBracketForm(glyphs[open], open + 1 < glyphs.size() && isWideLetter(glyphs[open + 1]));
  }
}

/// Full-width sentence punctuation that the recogniser also reads for its ASCII form between Latin
/// words and digits ("Oct. 13，2007", "Mon，18 Jul", "4，7，12" in corpus 6), by its ASCII form.
std::optional<std::string> asciiPunctuation(const std::string& text) {
  if (text == "\uFF0C") return ",";
  if (text == "\uFF1A") return ":";
  if (text == "\uFF1B") return ";";
  return std::nullopt;
}

/// Writes full-width sentence punctuation with no Chinese character on either side in ASCII: the
/// text around it is Latin, and Chinese text keeps its own ("好，东").
void matchPunctuationToContent(std::vector<Glyph>& glyphs) {
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const std::optional<std::string> ascii = asciiPunctuation(glyphs[i].text);
    if (!ascii || isWide(glyphs[i - 1].kind)) continue;
    if (i + 1 < glyphs.size() && isWide(glyphs[i + 1].kind)) continue;
    glyphs[i].text = *ascii;
    glyphs[i].kind = kindOf(*ascii);
  }
}

bool isAsciiLetterOrDigit(const Glyph& glyph) {
  return isAsciiLetter(glyph) || glyph.kind == GlyphKind::kDigit;
}

/// Lower case letters that follow a word's first consonant in English ("y" in "lynx"): vowels.
bool isVowel(const Glyph& glyph) {
  return glyph.text.size() == 1 &&
         std::string_view("aeiouy").find(glyph.text[0]) != std::string_view::npos;
}

bool isLowerConsonant(const Glyph& glyph) {
  return isAsciiLetter(glyph) && glyph.text[0] >= 'a' && !isVowel(glyph);
}

/// The fewest letters in a word whose first "l" is taken for an "I": shorter ones are units.
constexpr std::size_t kFewestLettersForCapitalI = 3;

}  // namespace

char asciiCharacterOf(const std::string& text) {
  return text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 ? text[0] : 0;
}

bool isAsciiLetter(const Glyph& glyph) {
  const char c = asciiCharacterOf(glyph.text);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char likelyRunnerUpOf(const Glyph& glyph) {
  return glyph.runnerUpProbability >= kLeastRunnerUp ? asciiCharacterOf(glyph.runnerUp) : 0;
}

void readAsRunnerUp(Glyph& glyph) {
  std::swap(glyph.text, glyph.runnerUp);
  const float both = std::min(1.0f, glyph.probability + glyph.runnerUpProbability);
  glyph.runnerUpProbability = glyph.probability;
  glyph.probability = both;
  glyph.kind = kindOf(glyph.text);
}

bool isOpeningBracket(const Glyph& glyph) {
  return glyph.text == "(" || glyph.text == "\uFF08";
}

bool isClosingBracket(const Glyph& glyph) {
  return glyph.text == ")" || glyph.text == "\uFF09";
}

void setBracketForm(Glyph& bracket, bool fullWidth) {
  const bool opening = isOpeningBracket(bracket);
  bracket.text = fullWidth ? (opening ? "\uFF08" : "\uFF09") : (opening ? "(" : ")");
  bracket.kind = fullWidth ? GlyphKind::kWidePunctuation : GlyphKind::kLatin;
}

std::vector<Glyph> withCapitalIAtWordStarts(std::vector<Glyph> glyphs,
                                            const std::vector<bool>& spaces) {
  for (std::size_t start = 0; start < glyphs.size(); ++start) {
    const bool wordStart = start == 0 || spaces[start] || !isAsciiLetterOrDigit(glyphs[start - 1]);
    if (!wordStart || glyphs[start].text != "l") continue;
    std::size_t end = start + 1;
    while (end < glyphs.size() && !spaces[end] && isAsciiLetter(glyphs[end])) ++end;
    if (end - start < kFewestLettersForCapitalI) continue;
    const bool vowel = std::any_of(glyphs.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                                   glyphs.begin() + static_cast<std::ptrdiff_t>(end), isVowel);
    const Glyph& second = glyphs[start + 1];
    const Glyph& third = glyphs[start + 2];
    const bool noWordStartsSo =
        isLowerConsonant(second) && (second.text != "l" || isLowerConsonant(third));
    if (vowel && noWordStartsSo) glyphs[start].text = "I";
  }
  return glyphs;
}

GlyphKind kindOf(const std::string& text) {
  const UChar32 c = firstCodePoint(text);
  if (c < 0) return GlyphKind::kLatin;
  const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) {
    return u_ispunct(c) ? GlyphKind::kWidePunctuation : GlyphKind::kWideLetter;
  }
  if (c >= '0' && c <= '9') return GlyphKind::kDigit;
  if (c < 0x80 && kNumberPunctuation.find(static_cast<char>(c)) != std::string_view::npos) {
    return GlyphKind::kNumberPunctuation;
  }
  return GlyphKind::kLatin;
}

std::vector<Glyph> glyphTextOf(const LineReading& reading, const CharacterSet& characters) {
  std::vector<Glyph> glyphs;
  bool spaceRead = false;
  for (const DecodedCharacter& character : reading.characters) {
    if (characters.isSpace(character.classIndex)) {
      spaceRead = true;
      continue;
    }
    const std::string& read = characters.text(character.classIndex);
    if (read.empty()) continue;
    Glyph glyph;
    glyph.text = foldedFullWidth(read).value_or(read);
    glyph.kind = kindOf(glyph.text);
    glyph.spaceRead = spaceRead && !glyphs.empty();
    glyph.probability = character.probability;
    if (character.runnerUpIndex != 0 && !characters.isSpace(character.runnerUpIndex)) {
      const std::string& runnerUp = characters.text(character.runnerUpIndex);
      glyph.runnerUp = foldedFullWidth(runnerUp).value_or(runnerUp);
      glyph.runnerUpProbability = character.runnerUpProbability;
    }
    glyph.stepLeft = character.firstStep * reading.stepWidth;
    glyph.stepRight = (character.lastStep + 1) * reading.stepWidth;
    glyphs.push_back(std::move(glyph));
    spaceRead = false;
  }
  matchBracketsToContent(glyphs);
  matchPunctuationToContent(glyphs);
  return glyphs;
}

}  // namespace wintext
