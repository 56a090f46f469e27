#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/helper.h"

namespace wintext {

/// The reply to one line as read (terminator included): nothing for a blank line. The line is
/// repaired to UTF-8, stripped of its terminator and trimmed before the helper sees it.
std::optional<ReplyMap> replyToLine(Helper& helper, std::string_view rawLine);

/// The longest request line kept; a longer one is answered with an error reply.
inline constexpr std::size_t kMaxLineLength = 32 << 20;

/// Answers every non-blank line read from `inputFd` with one reply line on standard output, in
/// order, until the input ends or standard output is gone; then returns. Lines are repaired to
/// UTF-8, stripped of their terminator and trimmed first.
void runLineLoop(Helper& helper, int inputFd);

/// Starts preparing the recogniser, runs the line loop on a request thread of its own and parks the
/// calling thread for good; the process ends with status 0 when standard input ends (after any
/// preparation under way has ended).
[[noreturn]] void runServiceMode(Helper& helper);

}  // namespace wintext
