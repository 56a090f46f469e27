/*
 * Maps each error code to its wire text and wraps that text as a reply object.
 */
#include "app/error_reply.h"

namespace wintext {

std::string errorText(const Error& error) {
  // There is no default label, so a compiler can warn about an unhandled code; such a code would
  // fall through to "FAILED: ".
  switch (error.code()) {
    case ErrorCode::kScreenRecordingPermission:
      return "SCREEN_RECORDING_PERMISSION";
    case ErrorCode::kWindowNotShareable:
      return "WINDOW_NOT_SHAREABLE";
    case ErrorCode::kCaptureFailed:
      return "CAPTURE_FAILED";
    case ErrorCode::kUnknownCommand:
      return "UNKNOWN_COMMAND";
    case ErrorCode::kImageUnreadable:
      return "cannot read image";
    case ErrorCode::kEncodingFailed:
      return "encode";
    case ErrorCode::kFailed:
      break;
  }
  return "FAILED: " + error.text();
}

ReplyMap errorReply(const Error& error) {
  return {{"error", errorText(error)}};
}

}  // namespace wintext
