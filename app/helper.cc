#include "app/helper.h"

namespace wintext {
namespace {

ReplyMap errorReply(const Error& error) {
  return {{"error", error.replyText()}};
}

}  // namespace

ReplyMap Helper::handle(std::string_view line) {
  Result<Request> request = decodeRequest(line);
  if (!request) return errorReply(request.error());
  const std::string& cmd = request->cmd;
  if (cmd == "access") return {{"granted", services_.permission.preflight()}};
  if (cmd == "request") return {{"granted", services_.permission.request()}};
  if (cmd == "ocr") {
    Result<ReplyMap> reply = ocr(*request);
    if (!reply) return errorReply(reply.error());
    return std::move(*reply);
  }
  return {{"error", "UNKNOWN_COMMAND"}};
}

Result<ReplyMap> Helper::ocr(const Request&) {
  return Error::failure("ocr: window reading is not available in this build yet");
}

}  // namespace wintext
