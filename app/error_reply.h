#pragma once

#include <string>

#include "app/reply_writer.h"
#include "base/result.h"

namespace wintext {

/// The value of "error" in the reply to `error`: a failure's description behind "FAILED: ", the
/// other codes as the helper's own messages ("SCREEN_RECORDING_PERMISSION", "WINDOW_NOT_SHAREABLE",
/// "CAPTURE_FAILED", "UNKNOWN_COMMAND", "cannot read image", "encode"). Every error string on the
/// wire comes from here.
std::string errorText(const Error& error);

/// The reply {"error": errorText(error)}.
ReplyMap errorReply(const Error& error);

}  // namespace wintext
