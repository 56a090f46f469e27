// What a poll costs when little changed on screen, on the display in $DISPLAY (bench/reuse
// prepares one): the helper as shipped, which reuses what it read in unchanged pixels, beside the
// same helper reading everything afresh, on a 1280x720 window (bench/scenes/player-1280x720.json)
// shown by text_window, whose texts this program changes between requests.
//
//   reuse_bench BUILD_DIR SCENE [ROUNDS]
//
// Each round, in turn:
//   fields  new pixels: all 8 fields show new texts, then an "ocr" request for them;
//           static: the same request again, nothing changed;
//   window  an "ocr" request for the whole window, so that the reusing helper has seen the fields'
//           new texts (not timed); then the clock "elapsed" of deck 1 ticks, and an "ocr"
//           request for the whole window (reused);
//           the same pixels read by the helper that reads afresh (full);
//           the same request again, nothing changed (static);
//           the detector alone on the same picture, enlarged as the request enlarges it: the
//           part of a whole-window reading that runs whatever changed.
// Prints the median "ocrMs" of each and the ratios. Accurate level, languages zh-Hans + en-US
// (PP-OCR).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/defaults.h"
#include "app/helper.h"
#include "bench/programs/stopwatch.h"
#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/text_detector.h"
#include "platform/system_services.h"
#include "reading/geometry.h"
#include "window/find_window.h"

extern char** environ;

namespace {

/// The scene's items that the benchmark changes, and the 8 fields read by region.
constexpr int kElapsed1 = 7;
const std::vector<std::pair<int, std::vector<double>>> kFields = {
    {2, {16, 52, 290, 32}},    // title, deck 1
    {3, {16, 84, 300, 30}},    // artist
    {5, {20, 118, 44, 32}},    // key on its badge
    {6, {316, 52, 120, 30}},   // BPM
    {7, {316, 84, 120, 30}},   // elapsed
    {8, {456, 84, 140, 30}},   // remaining
    {9, {656, 52, 290, 32}},   // title, deck 2
    {13, {956, 52, 120, 30}},  // BPM, deck 2
};

/// text_window, driven through its standard input.
class Window {
 public:
  Window(const std::string& program, const std::string& scene) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<std::string> args = {program,        "--class", "Bench", "--geometry",
                                     "1280x720+0+0", "--scene", scene};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "reuse_bench: cannot start %s\n", program.c_str());
      std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input_ = fdopen(toChild[1], "w");
    output_ = fdopen(fromChild[0], "r");
    if (readLine().empty()) {
      std::fprintf(stderr, "reuse_bench: text_window did not come up\n");
      std::exit(1);
    }
  }
  ~Window() {
    std::fputs("quit\n", input_);
    std::fclose(input_);
    std::fclose(output_);
    waitpid(pid_, nullptr, 0);
  }

  /// Item `index` shows `text` from now on (drawn once this returns).
  void show(int index, const std::string& text) {
    std::fprintf(input_, "text %d %s\n", index, text.c_str());
    std::fflush(input_);
    if (readLine() != "ok") std::exit(1);
  }

 private:
  std::string readLine() {
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, output_)) return "";
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
};

/// A helper made like the shipped one, with the given recogniser.
struct BenchHelper {
  explicit BenchHelper(std::unique_ptr<wintext::TextRecognizer> recognizer)
      : services(wintext::makeSystemServices()) {
    services.recognizer = std::move(recognizer);
    helper = std::make_unique<wintext::Helper>(wintext::helperServicesFrom(
        services, wintext::lookupLegacyWindowImage(), wintext::kDefaultLanguages));
  }

  /// The "ocrMs" of the reply to `line`; exits when the window was not read.
  double ocrMs(const std::string& line) {
    nlohmann::json reply = helper->handle(line);
    if (!reply.value("running", false)) {
      std::fprintf(stderr, "reuse_bench: the window was not read: %s\n", reply.dump().c_str());
      std::exit(1);
    }
    return reply["ocrMs"].get<double>();
  }

  wintext::SystemServices services;
  std::unique_ptr<wintext::Helper> helper;
};

using wintext::bench::Clock;
using wintext::bench::median;
using wintext::bench::millisecondsSince;

/// Milliseconds the PP-OCR detector takes on the window as the whole-window request reads it.
double detectionMs(BenchHelper& bench, wintext::TextDetector& detector) {
  std::optional<wintext::Target> target = wintext::findWindow(*bench.services.windowList, "Bench");
  if (!target) std::exit(1);
  wintext::Result<wintext::Image> image = bench.helper->capture()->image(*target);
  if (!image) std::exit(1);
  const cv::Mat bgr = wintext::bgrPicture(wintext::enlarge(*image, 2.0));
  const Clock::time_point start = Clock::now();
  if (!detector.detect(bgr)) std::exit(1);
  return millisecondsSince(start);
}

std::string clock(int tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d.%d", tenths / 600 % 60, tenths / 10 % 60,
                tenths % 10);
  return text;
}

/// A new text for field `field` in round `round`, never shown before.
std::string newText(int field, int round) {
  const std::string n = std::to_string(round);
  switch (field) {
    case 0:
      return "Night Drive " + n + " 夜曲";
    case 1:
      return "Artist " + n;
    case 2:
      return std::to_string(round % 12 + 1) + (round / 12 % 2 ? "B" : "A");
    case 3:
    case 7:
      return std::to_string(100 + round % 60) + "." + std::to_string(10 + field);
    case 4:
      return clock(1000 + round);
    case 5:
      return "-" + clock(3000 - round);
    default:
      return "Deep Space " + n + " 深空";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reuse_bench BUILD_DIR SCENE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  Window window(std::string(argv[1]) + "/text_window", argv[2]);
  BenchHelper reusing(wintext::makeTextRecognizer());
  BenchHelper fresh(wintext::makeTextRecognizerWithoutReuse());

  nlohmann::json regions = nlohmann::json::array();
  for (const auto& field : kFields) regions.push_back(field.second);
  const std::string fields =
      nlohmann::json({{"cmd", "ocr"}, {"owner", "Bench"}, {"regions", regions}}).dump();
  const std::string whole = R"({"cmd":"ocr","owner":"Bench"})";
  wintext::Result<wintext::TextDetector> detector =
      wintext::TextDetector::load(wintext::ModelFiles::in(wintext::modelDirectory()).detector);
  if (!detector) return 1;
  // The first requests load the models.
  reusing.ocrMs(fields);
  fresh.ocrMs(whole);

  std::vector<double> fieldsNew, fieldsStatic, windowTicked, windowFull, windowStatic, detection;
  for (int round = 1; round <= rounds; ++round) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      window.show(kFields[i].first, newText(static_cast<int>(i), round));
    }
    fieldsNew.push_back(reusing.ocrMs(fields));
    fieldsStatic.push_back(reusing.ocrMs(fields));

    // Only the clock may differ from the whole window the reusing helper read last.
    reusing.ocrMs(whole);
    window.show(kElapsed1, clock(5000 + round));
    windowTicked.push_back(reusing.ocrMs(whole));
    windowFull.push_back(fresh.ocrMs(whole));
    windowStatic.push_back(reusing.ocrMs(whole));
    detection.push_back(detectionMs(reusing, *detector));
    std::fprintf(stderr, "round %d/%d\r", round, rounds);
  }

  std::printf(
      "rounds: %d; window 1280x720 at 1 pixel per point (read at 2), accurate level, "
      "zh-Hans + en-US; median ocrMs\n",
      rounds);
  std::printf("  8 fields, new pixels           %7.1f ms\n", median(fieldsNew));
  std::printf("  8 fields, static (same again)  %7.1f ms  = %5.1f%% of new pixels\n",
              median(fieldsStatic), 100 * median(fieldsStatic) / median(fieldsNew));
  std::printf("  whole window, read afresh      %7.1f ms\n", median(windowFull));
  std::printf("  whole window, one clock ticked %7.1f ms  = %5.1f%% of afresh\n",
              median(windowTicked), 100 * median(windowTicked) / median(windowFull));
  std::printf("  whole window, static           %7.1f ms  = %5.1f%% of afresh\n",
              median(windowStatic), 100 * median(windowStatic) / median(windowFull));
  std::printf("  detection alone                %7.1f ms  = %5.1f%% of afresh\n", median(detection),
              100 * median(detection) / median(windowFull));
  return 0;
}
