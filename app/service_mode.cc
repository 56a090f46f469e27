#include "app/service_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "app/line_reader.h"
#include "app/line_text.h"
#include "app/reply_writer.h"

namespace wintext {

void runLineLoop(Helper& helper, int inputFd) {
  LineReader reader(inputFd);
  while (std::optional<std::string> bytes = reader.readLine()) {
    std::string text = repairUtf8(withoutTerminator(*bytes));
    std::string_view line = trimmed(text);
    if (line.empty()) continue;
    // The reply and everything the request made are released at the end of this iteration, before
    // the next line is read.
    emit(helper.handle(line));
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
