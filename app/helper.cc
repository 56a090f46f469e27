/*
 * Turns one request line into one reply: it decodes the line, picks the command and, for "ocr",
 * finds the window, checks permission, captures and reads, in that order. The private ocr() stops
 * at the first failure and drops the reply built so far. ocrWithImage() turns that failure into an
 * error reply but keeps the image and scale that ocr() had already stored, and handle() passes on
 * only its reply.
 */
#include "app/helper.h"

#include <cmath>

#include "app/defaults.h"
#include "app/error_reply.h"
#include "base/clock.h"
#include "reading/geometry.h"
#include "reading/read.h"
#include "window/capture_road.h"
#include "window/find_window.h"

namespace wintext {
namespace {

ReplyMap windowFacts(const Target& target) {
  return {{"id", target.id},
          {"x", r1(minX(target.bounds))},
          {"y", r1(minY(target.bounds))},
          {"w", r1(widthOf(target.bounds))},
          {"h", r1(heightOf(target.bounds))},
          {"onScreen", target.onScreen}};
}

}  // namespace

HelperServices helperServicesFrom(SystemServices& system,
                                  LegacyWindowImageFunction legacyCreateWindowImage,
                                  std::vector<std::string> defaultLanguages) {
  // The first four services are bound as references, so they must exist here, and `system` must
  // outlive the result and any Helper made from it.
  return {.permission = *system.permission,
          .windowList = *system.windowList,
          .applications = *system.applications,
          .recognizer = *system.recognizer,
          .captureService = system.captureService.get(),
          .legacyCreateWindowImage = legacyCreateWindowImage,
          .defaultLanguages = std::move(defaultLanguages),
          .clock = nowMs};
}

Helper::Helper(HelperServices services) : services_(std::move(services)) {
  // Must precede the capturer, which is built with this clock; calling an empty std::function
  // throws.
  if (!services_.clock) services_.clock = nowMs;
  if (services_.captureService) {
    capture_ = std::make_unique<WindowCapture>(*services_.captureService, services_.clock);
  }
}

ReplyMap Helper::handle(std::string_view line) {
  Result<Request> request = decodeRequest(line);
  if (!request) return errorReply(request.error());
  const std::string& cmd = request->cmd;
  if (cmd == "access") return {{"granted", services_.permission.preflight()}};
  if (cmd == "request") return {{"granted", services_.permission.request()}};
  if (cmd == "ocr") return std::move(ocrWithImage(*request).reply);
  return errorReply(Error::unknownCommand());
}

OcrOutcome Helper::ocrWithImage(const Request& request) {
  OcrOutcome outcome;
  Result<ReplyMap> reply = ocr(request, outcome);
  if (reply) {
    outcome.reply = std::move(*reply);
    return outcome;
  }
  outcome.error = reply.error();
  outcome.reply = errorReply(reply.error());
  return outcome;
}

Result<ReplyMap> Helper::ocr(const Request& request, OcrOutcome& outcome) {
  const std::string owner = request.owner.value_or(kDefaultOwner);
  std::optional<Target> target = findWindow(services_.windowList, owner);
  // A missing window is a normal answer, given before permission is checked.
  if (!target) return ReplyMap{{"running", false}, {"sampledAtMs", services_.clock()}};

  ReplyMap reply = {{"running", true}, {"pid", target->pid}, {"window", windowFacts(*target)}};
  std::optional<RunningApplication> application =
      services_.applications.runningApplication(target->pid);
  // The version is reported only beside a bundle path; an application without a path adds neither
  // key.
  if (application && application->bundlePath) {
    reply["bundle"] = *application->bundlePath;
    reply["version"] = application->shortVersion.value_or("");
  }
  if (!services_.permission.preflight()) return Error::screenRecordingPermission();

  const double captureStart = services_.clock();
  Result<Image> image = captureWindowImage(*target, services_.captureService, capture_.get(),
                                           services_.legacyCreateWindowImage);
  if (!image) return image.error();
  const double captureEnd = services_.clock();

  const double scale = pixelsPerPoint(*image, target->bounds);
  // Stored before reading, so that a failed reading still leaves the capture in `outcome`.
  outcome.image = *image;
  outcome.scale = scale;
  // The midpoint of the capture, rounded to whole milliseconds: 1000 and 1003 give 1001.5, hence
  // 1002.
  reply["sampledAtMs"] = std::round((captureStart + captureEnd) * 0.5);
  reply["captureMs"] = captureEnd - captureStart;
  reply["scale"] = r1(scale);

  // Only the exact text "fast" selects the fast level. An explicitly empty language list stays
  // empty, since value_or replaces only an absent one.
  const ReadOptions options{
      .scale = scale,
      .regions = request.regions,
      .recognition = {.level = request.level == "fast" ? Level::kFast : Level::kAccurate,
                      .languages = request.languages.value_or(services_.defaultLanguages)},
      .minScale = request.minScale.value_or(kDefaultMinScale)};
  Result<nlohmann::json> regions = read(*image, options, services_.recognizer);
  if (!regions) return regions.error();
  reply["regions"] = std::move(*regions);
  reply["ocrMs"] = services_.clock() - captureEnd;
  return reply;
}

}  // namespace wintext
