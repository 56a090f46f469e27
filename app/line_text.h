#pragma once

#include <string>
#include <string_view>

namespace wintext {

/// `bytes` as well-formed UTF-8: every ill-formed sequence replaced by U+FFFD.
std::string repairUtf8(std::string_view bytes);

/// `line` without its terminator: a final line feed, or a final carriage return and line feed. A
/// lone carriage return at the very end (the last line of input, cut short) goes too.
std::string_view withoutTerminator(std::string_view line);

/// `text` (well-formed UTF-8) without leading and trailing tabs and space separators (Unicode
/// category Zs: U+0020, U+00A0, U+1680, U+2000..U+200A, U+202F, U+205F, U+3000). Line feeds,
/// carriage returns, form feeds and other control characters are kept.
std::string_view trimmed(std::string_view text);

}  // namespace wintext
