// Where the time of a whole-window PP-OCR reading goes, on image files:
//
//   window_time ROUNDS IMAGE...
//
// For each image, ROUNDS times: the detector over the whole picture, the recognition of every line
// it found (each on its own), and the whole reading (detector, lines, layout and the rest). Prints
// the medians in ms, and the lines' widths at the model's height.

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/programs/stopwatch.h"
#include "platform/image_functions.h"
#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/ppocr_models.h"
#include "platform/ppocr/ppocr_recognizer.h"

using wintext::bench::Clock;
using wintext::bench::median;
using wintext::bench::millisecondsSince;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_time ROUNDS IMAGE...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  wintext::PpocrModels models(wintext::modelDirectory());
  if (!models.ready()) return 1;
  const std::unique_ptr<wintext::PpocrRecognizer> recognizer = wintext::makePpocrRecognizer(
      wintext::modelDirectory(), wintext::PpocrRecognizer::kNoLineMemory);
  std::printf("%-28s %6s %8s %8s %8s %8s  %s\n", "image", "lines", "detect", "lines", "whole",
              "rest", "line widths at 48 px (min/median/max)");
  for (int i = 2; i < argc; ++i) {
    const std::optional<wintext::Image> image = wintext::readImageFile(argv[i]);
    if (!image) return 1;
    const cv::Mat bgr = wintext::bgrPicture(*image);
    std::vector<double> detect, lines, whole;
    std::vector<cv::Rect> boxes;
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point start = Clock::now();
      boxes = *models.detector().detect(bgr);
      detect.push_back(millisecondsSince(start));
      start = Clock::now();
      for (const cv::Rect& box : boxes) {
        if (!models.lineRecognizer().read(bgr(box))) return 1;
      }
      lines.push_back(millisecondsSince(start));
      start = Clock::now();
      if (!recognizer->recognize(*image, {wintext::Level::kAccurate, {"zh-Hans", "en-US"}})) return 1;
      whole.push_back(millisecondsSince(start));
    }
    std::vector<double> widths;
    for (const cv::Rect& box : boxes) widths.push_back(48.0 * box.width / box.height);
    std::sort(widths.begin(), widths.end());
    const std::string name = std::string(argv[i]).substr(std::string(argv[i]).rfind('/') + 1);
    std::printf("%-28s %6zu %8.0f %8.0f %8.0f %8.0f  %.0f/%.0f/%.0f\n", name.c_str(), boxes.size(),
                median(detect), median(lines), median(whole),
                median(whole) - median(detect) - median(lines), widths.empty() ? 0 : widths.front(),
                median(widths), widths.empty() ? 0 : widths.back());
  }
}
