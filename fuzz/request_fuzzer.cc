// Request lines through the whole service path (line clean-up, decoding, dispatch, the ocr command
// over a scripted platform, the reply writer): every non-blank line must give exactly one line of
// valid JSON holding an object. A line holding a NUL byte is never valid JSON (a NUL must be
// escaped even inside a string), so it must fail to decode.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/helper.h"
#include "app/line_text.h"
#include "app/reply_writer.h"
#include "app/service_mode.h"
#include "platform/fake/fake_application_directory.h"
#include "platform/fake/fake_capture_service.h"
#include "platform/fake/fake_permission.h"
#include "platform/fake/fake_text_recognizer.h"
#include "platform/fake/fake_window_list.h"

namespace wintext {
namespace {

struct Platform {
  FakePermission permission{true};
  FakeWindowList windowList{nlohmann::json::parse(R"([
    {"ownerName":"rekordbox","layer":0,"number":7,"ownerPid":42,
     "bounds":{"x":0,"y":0,"width":320,"height":200},"onScreen":true},
    {"ownerName":"Odd","layer":0.0,"number":-1,"ownerPid":"x","bounds":[]}])")};
  FakeApplicationDirectory applications;
  FakeTextRecognizer recognizer;
  FakeCaptureService captureService;
  Helper helper{{.permission = permission,
                 .windowList = windowList,
                 .applications = applications,
                 .recognizer = recognizer,
                 .captureService = &captureService,
                 .legacyCreateWindowImage = nullptr,
                 .defaultLanguages = {"zh-Hans", "en-US"},
                 .clock = [] { return 1.0e12; }}};

  Platform() {
    captureService.scriptListing(FakeCaptureService::windowsWithIds({7}));
    applications.applications[42] = {"/usr/bin/rekordbox", std::nullopt};
  }
};

void checkReplyLine(const ReplyMap& reply) {
  const std::string line = replyLine(reply);
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) std::abort();
  if (line == fallbackLine()) std::abort();  // every reply of ours can be encoded
  nlohmann::json back = nlohmann::json::parse(line, nullptr, false);
  if (!back.is_object()) std::abort();
}

bool holdsNul(std::string_view rawLine) {
  std::string text = repairUtf8(withoutTerminator(rawLine));
  return trimmed(text).find('\0') != std::string_view::npos;
}

void checkDecodingFailed(const ReplyMap& reply) {
  auto error = reply.find("error");
  if (reply.size() != 1 || error == reply.end() || !error->is_string() ||
      !error->get_ref<const std::string&>().starts_with("FAILED: request: ")) {
    std::abort();
  }
}

}  // namespace
}  // namespace wintext

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static wintext::Platform* platform = new wintext::Platform();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The line reader splits at line feeds; each piece is a line of its own.
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view raw = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
    input.remove_prefix(raw.size());
    if (std::optional<wintext::ReplyMap> reply = wintext::replyToLine(platform->helper, raw)) {
      wintext::checkReplyLine(*reply);
      if (wintext::holdsNul(raw)) wintext::checkDecodingFailed(*reply);
    }
  }
  return 0;
}
