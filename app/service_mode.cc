#include "app/service_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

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
  LineReader reader(inputFd);
  while (std::optional<std::string> bytes = reader.readLine()) {
    // The reply and everything the request made are released at the end of this iteration, before
    // the next line is read.
    if (std::optional<ReplyMap> reply = replyToLine(helper, *bytes)) emit(*reply);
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
