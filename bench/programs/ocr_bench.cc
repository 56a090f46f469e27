// The cost of an "ocr" request beside the cost of recognition alone, on the display in $DISPLAY
// (bench/ocr.sh prepares one): a 1280x720 window of class "Bench" with four text regions.
//
//   ocr_bench [REQUESTS]
//
// Runs REQUESTS requests through the real helper (window lookup, application facts, capture,
// reading, reply) and then recognises the same four cut-outs REQUESTS times with the same warm
// recogniser, and prints medians: request latency, "captureMs", "ocrMs", recognition alone, and the
// share of the request that is not recognition.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/defaults.h"
#include "app/helper.h"
#include "bench/programs/stopwatch.h"
#include "platform/system_services.h"
#include "reading/geometry.h"
#include "window/find_window.h"

namespace {

using wintext::bench::Clock;
using wintext::bench::median;
using wintext::bench::millisecondsSince;

const std::vector<wintext::Rect> kRegions = {
    {16, 60, 400, 36}, {16, 96, 400, 36}, {890, 60, 300, 36}, {890, 96, 300, 36}};

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  wintext::SystemServices services = wintext::makeSystemServices();
  // Every request reads the same pixels: without reuse, so that each costs a full reading.
  services.recognizer = wintext::makeTextRecognizerWithoutReuse();
  wintext::Helper helper(wintext::helperServicesFrom(services, wintext::lookupLegacyWindowImage(),
                                                     wintext::kDefaultLanguages));
  nlohmann::json regions = nlohmann::json::array();
  for (const wintext::Rect& r : kRegions) regions.push_back({r.x, r.y, r.width, r.height});
  const std::string line =
      nlohmann::json({{"cmd", "ocr"}, {"owner", "Bench"}, {"regions", regions}}).dump();

  std::vector<double> latency, captureMs, ocrMs;
  for (int i = 0; i < requests + 1; ++i) {
    Clock::time_point start = Clock::now();
    nlohmann::json reply = helper.handle(line);
    double elapsed = millisecondsSince(start);
    if (!reply.value("running", false)) {
      std::fprintf(stderr, "ocr_bench: no window of class Bench: %s\n", reply.dump().c_str());
      return 1;
    }
    if (i == 0) continue;  // the first request loads the recognition models
    latency.push_back(elapsed);
    captureMs.push_back(reply["captureMs"].get<double>());
    ocrMs.push_back(reply["ocrMs"].get<double>());
  }

  // Recognition alone: the same cut-outs, enlarged the same way, through the same warm recogniser.
  std::optional<wintext::Target> target = wintext::findWindow(*services.windowList, "Bench");
  wintext::Result<wintext::Image> image = helper.capture()->image(*target);
  if (!image) return 1;
  std::vector<wintext::Image> cutOuts;
  for (const wintext::Rect& region : kRegions) {
    std::optional<wintext::Crop> cut = wintext::crop(*image, region, 1.0);
    if (cut) cutOuts.push_back(wintext::enlarge(cut->image, 2.0));
  }
  std::vector<double> recognition;
  for (int i = 0; i < requests; ++i) {
    Clock::time_point start = Clock::now();
    for (const wintext::Image& cutOut : cutOuts) {
      (void)services.recognizer->recognize(cutOut,
                                           {wintext::Level::kAccurate, wintext::kDefaultLanguages});
    }
    recognition.push_back(millisecondsSince(start));
  }

  const double total = median(latency), alone = median(recognition);
  std::printf("requests: %d, window 1280x720, 4 regions (medians)\n", requests);
  std::printf("  request latency      %7.1f ms\n", total);
  std::printf("  captureMs            %7.1f ms\n", median(captureMs));
  std::printf("  ocrMs                %7.1f ms\n", median(ocrMs));
  std::printf("  recognition alone    %7.1f ms\n", alone);
  std::printf("  outside recognition  %7.1f ms = %.1f%% of the request\n", total - alone,
              100 * (total - alone) / total);
  return 0;
}
