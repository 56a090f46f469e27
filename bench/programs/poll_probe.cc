// Whether a poll that finds lines only around what changed gives the lines of a fresh detection,
// on a corpus's whole images: each image is read as a whole-window request sees it (enlarged to 2
// pixels per point), then polled with one field's pixels changed (mirrored), and the lines found
// around the change are compared with those the detector finds in the whole changed picture.
//
//   poll_probe CORPUS_DIR [FIELDS_PER_IMAGE [CONTEXT...]]
//
// Prints, per context (canvas pixels shown around the change), how many polls were detected in
// part, how many gave other boxes than a fresh detection, and the median time of a part's detection
// against the whole picture's. With PROBE_SHOW set, the boxes that differ are listed on standard
// error. With PROBE_READ set, the recogniser as shipped polls instead (its own context), beside a
// recogniser that remembers nothing reading the changed image; printed: how many polls read other
// texts or put lines elsewhere, and on standard error the first text that differs in each.

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/defaults.h"
#include "bench/programs/stopwatch.h"
#include "platform/image_functions.h"
#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/detection_memory.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/ppocr_recognizer.h"
#include "platform/ppocr/text_detector.h"
#include "reading/geometry.h"

namespace {

using wintext::bench::Clock;
using wintext::bench::median;
using wintext::bench::millisecondsSince;

std::vector<cv::Rect> sortedBoxes(const std::vector<wintext::DetectedLine>& lines) {
  std::vector<cv::Rect> boxes;
  for (const wintext::DetectedLine& line : lines) boxes.push_back(line.box);
  std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.y, a.x, a.height, a.width) < std::tie(b.y, b.x, b.height, b.width);
  });
  return boxes;
}

/// `image` as a whole-window request reads an image of `scale` pixels per point: at 2.
cv::Mat asPolled(const wintext::Image& image, double scale) {
  return wintext::rgbaView(wintext::enlarge(image, 2 / scale)).clone();
}

wintext::Image imageOf(const cv::Mat& rgba) {
  return wintext::Image(rgba.cols, rgba.rows,
                        std::vector<std::uint8_t>(rgba.datastart, rgba.dataend));
}

/// The texts of `observations` in order, and their boxes in a picture of `size`.
std::vector<std::pair<std::string, cv::Rect>> readingOf(
    const wintext::ObservationList& observations, const cv::Size& size) {
  std::vector<std::pair<std::string, cv::Rect>> reading;
  for (const auto& observation : observations) {
    const wintext::NormalizedRect box = observation->boundingBox();
    const auto candidates = observation->topCandidates(1);
    reading.emplace_back(
        candidates.empty() ? "" : candidates[0]->string(),
        cv::Rect(static_cast<int>(std::lround(box.x * size.width)),
                 static_cast<int>(std::lround((1 - box.y - box.height) * size.height)),
                 static_cast<int>(std::lround(box.width * size.width)),
                 static_cast<int>(std::lround(box.height * size.height))));
  }
  return reading;
}

struct Tally {
  int polls = 0, parts = 0, differing = 0;
  std::vector<double> partMs;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: poll_probe CORPUS_DIR [FIELDS_PER_IMAGE [CONTEXT...]]\n");
    return 2;
  }
  const std::string corpus = argv[1];
  const int perImage = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  std::vector<int> contexts;
  for (int i = 3; i < argc; ++i) contexts.push_back(std::atoi(argv[i]));
  if (contexts.empty()) contexts.push_back(wintext::DetectionMemory::kDefaultContext);

  wintext::Result<wintext::TextDetector> detector =
      wintext::TextDetector::load(wintext::ModelFiles::in(wintext::modelDirectory()).detector);
  if (!detector) return 1;
  std::ifstream truthFile(corpus + "/truth.json");
  const nlohmann::json truth = nlohmann::json::parse(truthFile);

  const bool read = std::getenv("PROBE_READ") != nullptr;
  auto polling = wintext::makePpocrRecognizer(wintext::modelDirectory());
  auto afresh = wintext::makePpocrRecognizer(wintext::modelDirectory(),
                                             wintext::PpocrRecognizer::kNoLineMemory);
  int readPolls = 0, textsDiffer = 0, boxesDiffer = 0, linesCompared = 0, linesMoved = 0;
  std::vector<Tally> tallies(contexts.size());
  std::vector<double> wholeMs;
  for (const nlohmann::json& entry : truth) {
    const double scale = entry["scale"].get<double>();
    const std::optional<wintext::Image> image =
        wintext::readImageFile(corpus + "/" + entry["image"].get<std::string>());
    if (!image) return 1;
    const cv::Mat picture = asPolled(*image, scale);
    const double factor = static_cast<double>(picture.cols) / image->width();
    const nlohmann::json& regions = entry["regions"];
    const std::size_t step = std::max<std::size_t>(1, regions.size() / perImage);
    for (std::size_t r = step / 2; r < regions.size(); r += step) {
      const std::vector<double> region = regions[r].get<std::vector<double>>();
      const cv::Rect field = cv::Rect(static_cast<int>(region[0] * scale * factor),
                                      static_cast<int>(region[1] * scale * factor),
                                      static_cast<int>(region[2] * scale * factor),
                                      static_cast<int>(region[3] * scale * factor)) &
                             cv::Rect(cv::Point(0, 0), picture.size());
      if (field.empty()) continue;
      cv::Mat changed = picture.clone();
      cv::flip(picture(field), changed(field), 1);

      if (read) {
        const wintext::RecognitionOptions options;
        if (!polling->recognize(imageOf(picture), options)) return 1;
        auto polled = polling->recognize(imageOf(changed), options);
        auto fresh = afresh->recognize(imageOf(changed), options);
        if (!polled || !fresh) return 1;
        const auto a = readingOf(*polled, changed.size()), b = readingOf(*fresh, changed.size());
        ++readPolls;
        bool texts = a.size() == b.size(), boxes = texts;
        for (std::size_t i = 0; texts && i < a.size(); ++i) {
          ++linesCompared;
          if (a[i].first != b[i].first) {
            texts = false;
            std::fprintf(stderr, "\n  poll '%s' fresh '%s'\n", a[i].first.c_str(),
                         b[i].first.c_str());
          }
          if (a[i].second != b[i].second) {
            boxes = false;
            ++linesMoved;
          }
        }
        if (!texts) ++textsDiffer;
        if (!boxes) ++boxesDiffer;
        continue;
      }
      const Clock::time_point start = Clock::now();
      wintext::Result<std::vector<wintext::DetectedLine>> fresh = detector->detectLines(changed);
      if (!fresh) return 1;
      wholeMs.push_back(millisecondsSince(start));
      for (std::size_t c = 0; c < contexts.size(); ++c) {
        wintext::DetectionMemory memory(1, contexts[c]);
        if (!memory.detect(*detector, picture)) return 1;
        const Clock::time_point pollStart = Clock::now();
        wintext::Result<std::vector<wintext::DetectedLine>> polled =
            memory.detect(*detector, changed);
        const double ms = millisecondsSince(pollStart);
        if (!polled) return 1;
        Tally& tally = tallies[c];
        ++tally.polls;
        if (memory.partDetections() > 0) {
          ++tally.parts;
          tally.partMs.push_back(ms);
        }
        if (sortedBoxes(*polled) != sortedBoxes(*fresh)) {
          ++tally.differing;
          if (std::getenv("PROBE_SHOW")) {
            std::vector<cv::Rect> a = sortedBoxes(*polled), b = sortedBoxes(*fresh);
            std::fprintf(stderr, "\n%zu vs %zu boxes; field %d,%d %dx%d\n", a.size(), b.size(),
                         field.x, field.y, field.width, field.height);
            for (const cv::Rect& box : a)
              if (std::find(b.begin(), b.end(), box) == b.end())
                std::fprintf(stderr, " poll %d,%d %dx%d\n", box.x, box.y, box.width, box.height);
            for (const cv::Rect& box : b)
              if (std::find(a.begin(), a.end(), box) == a.end())
                std::fprintf(stderr, " fresh %d,%d %dx%d\n", box.x, box.y, box.width, box.height);
          }
        }
      }
    }
    std::fprintf(stderr, ".");
  }
  std::fprintf(stderr, "\n");
  if (read) {
    std::printf(
        "%s: %d polls read; %d with other texts than afresh, %d with other boxes (%d of %d "
        "lines moved)\n",
        corpus.c_str(), readPolls, textsDiffer, boxesDiffer, linesMoved, linesCompared);
    return 0;
  }
  std::printf("%s: whole detection median %.1f ms\n", corpus.c_str(), median(wholeMs));
  for (std::size_t c = 0; c < contexts.size(); ++c) {
    const Tally& tally = tallies[c];
    std::printf(
        "  context %3d: %d polls, %d detected in part, %d with other boxes than afresh; "
        "part median %.1f ms = %.1f%% of whole\n",
        contexts[c], tally.polls, tally.parts, tally.differing,
        tally.partMs.empty() ? 0.0 : median(tally.partMs),
        tally.partMs.empty() ? 0.0 : 100 * median(tally.partMs) / median(wholeMs));
  }
  return 0;
}
