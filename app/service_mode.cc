#include "app/service_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "app/error_reply.h"
#include "app/line_reader.h"
#include "app/line_text.h"
#include "app/reply_writer.h"

namespace wintext {

std::optional<ReplyMap> replyToLine(Helper& helper, std::string_view rawLine) {
  std::string text = repairUtf8(withoutTerminator(rawLine));
  std::string_view line = trimmed(text);
  if (line.empty()) return std::nullopt;
  return helper.handle(line);
}

void runLineLoop(Helper& helper, int inputFd) {
  LineReader reader(inputFd, kMaxLineLength);
  while (std::optional<InputLine> line = reader.readLine()) {
    // The reply and everything the request made are released at the end of this iteration, before
    // the next line is read.
    std::optional<ReplyMap> reply =
        line->tooLong ? errorReply(Error::failure("request: line longer than " +
                                                  std::to_string(kMaxLineLength) + " bytes"))
                      : replyToLine(helper, line->bytes);
    // A parent that closed our output reads no more replies: stop quietly instead of reading on.
    if (reply && !emit(*reply)) return;
  }
}

void runServiceMode(Helper& helper) {
  // One request thread answers the lines strictly one after another; nothing else ever handles a
  // request, so the helper needs no lock.
  std::thread requestThread([&helper] {
    runLineLoop(helper, STDIN_FILENO);
    std::exit(0);
  });
  requestThread.detach();
  for (;;) pause();
}

}  // namespace wintext
