/*
 * Prepares the raw bytes of a line for parsing. replyToLine() strips the terminator, repairs the
 * rest and trims it last, since trimmed() decodes code points and expects well-formed text. The
 * two functions that return a string_view point into their argument, so the caller must keep those
 * bytes alive.
 */
#include "app/line_text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace wintext {
namespace {

// Tab is a control character in Unicode, not a space separator, so it needs its own test.
bool isTrimmed(UChar32 c) {
  return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

std::string repairUtf8(std::string_view bytes) {
  // ICU replaces each maximal ill-formed subsequence with one U+FFFD on the way in.
  std::string repaired;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
      .toUTF8String(repaired);
  return repaired;
}

std::string_view withoutTerminator(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string_view trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (!isTrimmed(c)) break;
    begin = next;
  }
  int32_t end = length;
  // Text made of separators alone has begin == length here, so the result is empty.
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (!isTrimmed(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace wintext
