#include "app/service_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "app/error_reply.h"
#include "app/line_reader.h"
#include "app/line_text.h"
#include "app/reply_writer.h"
#include "platform/memory.h"

namespace wintext {
namespace {

/// Reading, repairing and parsing a line allocates a few times its length, and the allocator keeps
/// what was freed for later rather than giving it back. After a line this long that memory is given
/// back; request lines are a few hundred bytes and never pay for it.
constexpr std::size_t kLongLine = 64 << 10;

/// Writes the reply to `line`, if it gets one; false when standard output is gone. Everything the
/// request made, the line included, is released when this returns.
bool answer(Helper& helper, InputLine line) {
  std::optional<ReplyMap> reply =
      line.tooLong ? errorReply(Error::failure("request: line longer than " +
                                               std::to_string(kMaxLineLength) + " bytes"))
                   : replyToLine(helper, line.bytes);
  return !reply || emit(*reply);
}

}  // namespace

std::optional<ReplyMap> replyToLine(Helper& helper, std::string_view rawLine) {
  std::string text = repairUtf8(withoutTerminator(rawLine));
  std::string_view line = trimmed(text);
  if (line.empty()) return std::nullopt;
  return helper.handle(line);
}

void runLineLoop(Helper& helper, int inputFd) {
  LineReader reader(inputFd, kMaxLineLength);
  while (std::optional<InputLine> line = reader.readLine()) {
    const bool longLine = line->tooLong || line->bytes.size() >= kLongLine;
    // A parent that closed our output reads no more replies: stop quietly instead of reading on.
    if (!answer(helper, std::move(*line))) return;
    if (longLine) returnFreeMemory();
  }
}

void runServiceMode(Helper& helper) {
  shareOneAllocationPool();
  // One request thread answers the lines strictly one after another; nothing else ever handles a
  // request, so the helper needs no lock.
  // The recognition models load while the first requests (access, window lists) are answered.
  helper.prepare();
  std::thread requestThread([&helper] {
    runLineLoop(helper, STDIN_FILENO);
    // Input can end while the models still load: exit() under that load would crash the process.
    helper.finishPreparing();
    std::exit(0);
  });
  requestThread.detach();
  for (;;) pause();
}

}  // namespace wintext
