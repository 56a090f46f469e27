#include "app/reply_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "app/error_reply.h"

namespace wintext {
namespace {

// A reply may nest deeply, so the walk keeps its own stack instead of recursing.
bool holdsNonFiniteNumber(const ReplyMap& reply) {
  std::vector<const ReplyMap*> pending{&reply};
  while (!pending.empty()) {
    const ReplyMap* value = pending.back();
    pending.pop_back();
    if (value->is_number_float() && !std::isfinite(value->get<double>())) return true;
    if (value->is_structured()) {
      for (const auto& element : *value) pending.push_back(&element);
    }
  }
  return false;
}

}  // namespace

const std::string& fallbackLine() {
  static const std::string line = errorReply(Error::encodingFailed()).dump() + '\n';
  return line;
}

std::string replyLine(const ReplyMap& reply) {
  if (holdsNonFiniteNumber(reply)) return fallbackLine();
  try {
    return reply.dump() + '\n';
  } catch (const nlohmann::json::exception&) {
    return fallbackLine();
  }
}

bool emit(const ReplyMap& reply) {
  const std::string line = replyLine(reply);
  // One write puts the whole line into the pipe; a write that the kernel cuts short (a signal, a
  // full pipe of a slow reader) is continued so that the parent never sees half a line.
  const char* next = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDOUT_FILENO, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace wintext
