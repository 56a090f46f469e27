#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/reply_writer.h"
#include "app/request.h"
#include "base/result.h"
#include "platform/app_info.h"
#include "platform/capture_service.h"
#include "platform/permission.h"
#include "platform/system_services.h"
#include "platform/text_recognizer.h"
#include "platform/window_list.h"
#include "window/window_capture.h"

namespace wintext {

/// An "ocr" request's reply together with the capture it read, for callers that also show the
/// picture.
struct OcrOutcome {
  /// Exactly the reply line's object, failures included ({"error": ...}).
  ReplyMap reply;
  /// What went wrong when the reply is an error; nothing otherwise.
  std::optional<Error> error;
  /// The captured window; nothing when no capture was made or the capture failed (a reading that
  /// fails after it keeps it).
  std::optional<Image> image;
  /// Captured pixels per window point (the reply's "scale" before rounding); 1 without an image.
  double scale = 1.0;
};

/// The services the helper works with; it owns none of them.
struct HelperServices {
  ScreenCapturePermission& permission;
  WindowList& windowList;
  ApplicationDirectory& applications;
  TextRecognizer& recognizer;
  /// The newer capture road; null when the build has none.
  CaptureService* captureService = nullptr;
  /// The older capture road; null when the system has none.
  LegacyWindowImageFunction legacyCreateWindowImage = nullptr;
  /// Recognition languages for requests that name none.
  std::vector<std::string> defaultLanguages;
  /// Whole milliseconds since the Unix epoch; nowMs unless a test steers it.
  std::function<double()> clock;
};

/// The helper's view of a process's system services, with the start-up values.
HelperServices helperServicesFrom(SystemServices& system,
                                  LegacyWindowImageFunction legacyCreateWindowImage,
                                  std::vector<std::string> defaultLanguages);

/// The service mode's dispatcher: one request line in, one reply out.
class Helper {
 public:
  /// Makes the window capturer when the services include the newer capture road.
  explicit Helper(HelperServices services);

  /// The reply to one trimmed request line. Never fails: every failure becomes its errorReply.
  ReplyMap handle(std::string_view line);

  /// Answers a decoded "ocr" request like handle() does, and keeps the captured image.
  OcrOutcome ocrWithImage(const Request& request);

  /// Starts loading what recognitions will need, off the calling thread (see
  /// TextRecognizer::prepare); finishPreparing() waits for that to end.
  void prepare() { services_.recognizer.prepare(); }
  void finishPreparing() { services_.recognizer.finishPreparing(); }

  /// The window capturer; null when the build has no newer capture road.
  WindowCapture* capture() const { return capture_.get(); }

 private:
  Result<ReplyMap> ocr(const Request& request, OcrOutcome& outcome);

  HelperServices services_;
  std::unique_ptr<WindowCapture> capture_;
};

}  // namespace wintext
