#pragma once

#include <string_view>

#include "app/reply_writer.h"
#include "app/request.h"
#include "platform/permission.h"
#include "platform/result.h"

namespace wintext {

/// The services the helper works with; it owns none of them.
struct HelperServices {
  ScreenCapturePermission& permission;
};

/// The service mode's dispatcher: one request line in, one reply out.
class Helper {
 public:
  explicit Helper(HelperServices services) : services_(services) {}

  /// The reply to one trimmed request line. Never fails: every failure becomes {"error": ...}, a
  /// helper error with its message, any other failure as "FAILED: " and its description.
  ReplyMap handle(std::string_view line);

 private:
  Result<ReplyMap> ocr(const Request& request);

  HelperServices services_;
};

}  // namespace wintext
