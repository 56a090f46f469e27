// The reading benchmark's engine room: every chosen recogniser reads the same corpus in one
// process, region by region and whole image by whole image, taking turns so that load and noise
// fall on all alike. bench/reading-accuracy runs it and scores what it prints.
//
//   reading_bench --corpus DIR [--recognizer NAME]... [--runs N] [--fast]
//                 [--languages zh-Hans,en-US] [--only TEXT] [--cutouts DIR] [--no-windows]
//
// DIR/truth.json lists the images: [{"image", "scale", "regions": [[x, y, w, h], ...], ...}].
// Each region is read through the helper's own pipeline (cut, enlarged by 2 / scale, recognised,
// described), once per run per recogniser, the recognisers in rotating order; so is each whole
// image with no regions (the "ocr" default). Prints one JSON document on standard output:
//   {"recognizers": [...], "firstReadMs": {NAME: ms},
//    "images": [{"image": FILE, "regions": [READING, ...], "window": READING}]}
// where READING is {"texts": {NAME: texts records, or {"error": text}}, "ms": {NAME: [ms per run]}}
// and, with --cutouts, also "cutout" (a PNG of the pixels the recognisers saw), "area" (what it
// covers, in region units) and "pixels" (its width and height): other recognisers read those.
// Without --recognizer nothing is read (cut-outs are still written). --only keeps the images whose
// file name contains TEXT. Progress goes to standard error.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/error_reply.h"
#include "bench/programs/stopwatch.h"
#include "platform/image_functions.h"
#include "platform/system_services.h"
#include "platform/tesseract/tesseract_recognizer.h"
#include "reading/geometry.h"
#include "reading/read.h"

namespace {

using wintext::bench::Clock;
using wintext::bench::millisecondsSince;
using RecognizerList =
    std::vector<std::pair<std::string, std::unique_ptr<wintext::TextRecognizer>>>;

constexpr double kMinScale = 2.0;
constexpr std::size_t kWarmUpRegions = 8;

/// The helper's recogniser always asked for the fast level, so that both levels can take turns on
/// the same cut-outs in one run.
class FastLevel : public wintext::TextRecognizer {
 public:
  explicit FastLevel(std::unique_ptr<wintext::TextRecognizer> recognizer)
      : recognizer_(std::move(recognizer)) {}
  wintext::Result<wintext::ObservationList> recognize(
      const wintext::Image& image, const wintext::RecognitionOptions& options) override {
    return recognizer_->recognize(image, {wintext::Level::kFast, options.languages});
  }
  bool readsLanguages(const std::vector<std::string>& languages) const override {
    return recognizer_->readsLanguages(languages);
  }

 private:
  std::unique_ptr<wintext::TextRecognizer> recognizer_;
};

/// The recogniser a benchmark name stands for; null for an unknown name. A new backend is one more
/// line here.
std::unique_ptr<wintext::TextRecognizer> makeRecognizer(const std::string& name) {
  // What the helper uses, reading every picture afresh: the runs read the same pixels again.
  if (name == "wintext") return wintext::makeTextRecognizerWithoutReuse();
  if (name == "wintext-fast") {
    return std::make_unique<FastLevel>(wintext::makeTextRecognizerWithoutReuse());
  }
  if (name == "tesseract-pipeline") return std::make_unique<wintext::TesseractRecognizer>();
  return nullptr;
}

struct Options {
  std::string corpus;
  std::vector<std::string> recognizers;
  int runs = 1;
  bool fast = false;
  std::vector<std::string> languages = {"zh-Hans", "en-US"};
  std::string only;
  std::string cutouts;
  bool windows = true;
};

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const bool hasValue = i + 1 < argc;
    if (flag == "--fast") {
      options.fast = true;
    } else if (flag == "--no-windows") {
      options.windows = false;
    } else if (!hasValue) {
      return std::nullopt;
    } else if (flag == "--corpus") {
      options.corpus = argv[++i];
    } else if (flag == "--recognizer") {
      options.recognizers.push_back(argv[++i]);
    } else if (flag == "--runs") {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (flag == "--languages") {
      options.languages = splitList(argv[++i]);
    } else if (flag == "--only") {
      options.only = argv[++i];
    } else if (flag == "--cutouts") {
      options.cutouts = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (options.corpus.empty()) return std::nullopt;
  return options;
}

/// Reads one region (or the whole image when `region` is empty) the way the helper does and
/// returns its texts records, or {"error": text}.
nlohmann::json readOnce(const wintext::Image& image, double scale,
                        const std::optional<wintext::RegionList>& region, const Options& options,
                        wintext::TextRecognizer& recognizer) {
  wintext::Result<nlohmann::json> records = wintext::read(
      image,
      {.scale = scale,
       .regions = region,
       .recognition = {options.fast ? wintext::Level::kFast : wintext::Level::kAccurate,
                       options.languages},
       .minScale = kMinScale},
      recognizer);
  if (!records) return {{"error", wintext::errorText(records.error())}};
  return (*records)[0]["texts"];
}

/// Every recogniser reads the same cut-out `options.runs` times, in an order that rotates with
/// `turn` and the run, so that none is always first after another's work.
nlohmann::json readInTurns(const wintext::Image& image, double scale,
                           const std::optional<wintext::RegionList>& region, const Options& options,
                           RecognizerList& recognizers, std::size_t turn) {
  nlohmann::json reading = {{"texts", nlohmann::json::object()}, {"ms", nlohmann::json::object()}};
  if (recognizers.empty()) return reading;
  for (int run = 0; run < options.runs; ++run) {
    for (std::size_t k = 0; k < recognizers.size(); ++k) {
      auto& [name, recognizer] = recognizers[(k + turn + run) % recognizers.size()];
      const Clock::time_point start = Clock::now();
      nlohmann::json texts = readOnce(image, scale, region, options, *recognizer);
      reading["ms"][name].push_back(millisecondsSince(start));
      if (run == 0) reading["texts"][name] = std::move(texts);
    }
  }
  return reading;
}

/// Writes the pixels the pipeline hands to the recogniser for `region` (the whole image when
/// empty) and notes in `reading` where they are and what they cover.
void writeCutout(const wintext::Image& image, double scale, const wintext::Rect& region,
                 const std::string& path, nlohmann::json& reading) {
  const std::optional<wintext::Crop> cut = wintext::crop(image, region, scale);
  if (!cut) return;
  const wintext::Image enlarged = wintext::enlarge(cut->image, std::min(kMinScale / scale, 4.0));
  if (!wintext::writePngFile(enlarged, path)) return;
  reading["cutout"] = path;
  reading["area"] = {cut->area.x, cut->area.y, cut->area.width, cut->area.height};
  reading["pixels"] = {enlarged.width(), enlarged.height()};
}

std::string cutoutPath(const Options& options, std::size_t image, const std::string& part) {
  return options.cutouts + "/" + std::to_string(image) + "-" + part + ".png";
}

nlohmann::json readImage(const nlohmann::json& entry, std::size_t index, const Options& options,
                         RecognizerList& recognizers) {
  const std::string file = entry["image"].get<std::string>();
  nlohmann::json result = {{"image", file}, {"regions", nlohmann::json::array()}};
  const std::optional<wintext::Image> image = wintext::readImageFile(options.corpus + "/" + file);
  if (!image) {
    std::fprintf(stderr, "reading_bench: cannot read %s\n", file.c_str());
    std::exit(1);
  }
  const double scale = entry["scale"].get<double>();
  const nlohmann::json& regions = entry["regions"];
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const wintext::RegionList region = {regions[r].get<std::vector<double>>()};
    nlohmann::json reading = readInTurns(*image, scale, region, options, recognizers, index + r);
    if (!options.cutouts.empty()) {
      const wintext::Rect rect{region[0][0], region[0][1], region[0][2], region[0][3]};
      writeCutout(*image, scale, rect, cutoutPath(options, index, std::to_string(r)), reading);
    }
    result["regions"].push_back(std::move(reading));
  }
  if (!options.windows) return result;
  nlohmann::json window = readInTurns(*image, scale, std::nullopt, options, recognizers, index);
  if (!options.cutouts.empty()) {
    const wintext::Rect whole{0, 0, image->width() / scale, image->height() / scale};
    writeCutout(*image, scale, whole, cutoutPath(options, index, "window"), window);
  }
  result["window"] = std::move(window);
  return result;
}

/// Loads each recogniser's models: the first region of the corpus read once, timed (the first
/// request's extra cost), then a few more regions untimed, since a cascade may load a second model
/// only for some text.
nlohmann::json warmUp(const nlohmann::json& truth, const Options& options,
                      RecognizerList& recognizers) {
  nlohmann::json firstReadMs = nlohmann::json::object();
  if (truth.empty() || truth[0]["regions"].empty()) return firstReadMs;
  const std::optional<wintext::Image> image =
      wintext::readImageFile(options.corpus + "/" + truth[0]["image"].get<std::string>());
  if (!image) return firstReadMs;
  const double scale = truth[0]["scale"].get<double>();
  const nlohmann::json& regions = truth[0]["regions"];
  for (auto& [name, recognizer] : recognizers) {
    for (std::size_t r = 0; r < std::min<std::size_t>(regions.size(), kWarmUpRegions); ++r) {
      const wintext::RegionList region = {regions[r].get<std::vector<double>>()};
      const Clock::time_point start = Clock::now();
      (void)readOnce(*image, scale, region, options, *recognizer);
      if (r == 0) firstReadMs[name] = millisecondsSince(start);
    }
  }
  return firstReadMs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: reading_bench --corpus DIR [--recognizer NAME]... [--runs N] [--fast]\n"
                 "                     [--languages LIST] [--only TEXT] [--cutouts DIR] "
                 "[--no-windows]\n");
    return 2;
  }
  RecognizerList recognizers;
  for (const std::string& name : options->recognizers) {
    std::unique_ptr<wintext::TextRecognizer> recognizer = makeRecognizer(name);
    if (!recognizer) {
      std::fprintf(stderr, "reading_bench: unknown recognizer '%s'\n", name.c_str());
      return 2;
    }
    recognizers.emplace_back(name, std::move(recognizer));
  }
  std::ifstream source(options->corpus + "/truth.json");
  const nlohmann::json truth = nlohmann::json::parse(source, nullptr, false);
  if (!truth.is_array()) {
    std::fprintf(stderr, "reading_bench: no truth.json in %s\n", options->corpus.c_str());
    return 1;
  }
  nlohmann::json output = {{"recognizers", options->recognizers},
                           {"firstReadMs", warmUp(truth, *options, recognizers)},
                           {"images", nlohmann::json::array()}};
  for (std::size_t index = 0; index < truth.size(); ++index) {
    const std::string file = truth[index]["image"].get<std::string>();
    if (file.find(options->only) == std::string::npos) continue;
    output["images"].push_back(readImage(truth[index], index, *options, recognizers));
    std::fprintf(stderr, "reading_bench: %s\n", file.c_str());
  }
  std::printf("%s\n",
              output.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}
