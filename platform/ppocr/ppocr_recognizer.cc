#include "platform/ppocr/ppocr_recognizer.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/ink.h"
#include "platform/ppocr/line_layout.h"
#include "platform/ppocr/line_observation.h"

namespace wintext {
namespace {

/// OpenCV logs and reports errors on its own; the helper never writes to standard error. One
/// thread: the picture functions work on small pictures, and a second thread would take the core
/// the parent application needs.
void quietOpenCvOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::redirectError([](int, const char*, const char*, const char*, int, void*) { return 0; });
    cv::setNumThreads(1);
  });
}

/// A box around ink grown by about the margin the detector leaves around a line's ink.
cv::Rect asLineBox(const cv::Rect& ink, const cv::Size& picture) {
  const int vertical = std::max(1, static_cast<int>(std::lround(0.2 * ink.height)));
  const int horizontal = std::max(1, static_cast<int>(std::lround(0.25 * ink.height)));
  const cv::Rect grown(ink.x - horizontal, ink.y - vertical, ink.width + 2 * horizontal,
                       ink.height + 2 * vertical);
  return grown & cv::Rect(cv::Point(0, 0), picture);
}

/// Lines the detector finds whose characters the recogniser reads with less than even odds on
/// average are shapes, not text: waveforms, meters and icons come back as strings like "llhlm".
/// Text, however small, reads at 0.6 and above.
constexpr float kMinDetectedLineConfidence = 0.5F;

/// The boxes of the lines to read, and whether the detector found them.
struct LinesToRead {
  std::vector<cv::Rect> boxes;
  bool detected = false;
};

/// A picture whose ink is one plain line of text is read through the box around its ink: the
/// detector would find the same box at several times the cost. Others go through the detector;
/// when it finds nothing (a lone character, a short badge), the box around the text is read.
Result<LinesToRead> linesToRead(TextDetector& detector, const cv::Mat& bgr, const InkMap& ink) {
  if (std::optional<cv::Rect> line = ink.singleLineBox()) {
    return LinesToRead{{asLineBox(*line, bgr.size())}, false};
  }
  Result<std::vector<cv::Rect>> detected = detector.detect(bgr);
  if (!detected) return detected.error();
  if (!detected->empty()) return LinesToRead{std::move(*detected), true};
  const std::optional<cv::Rect> box = ink.textBox();
  if (!box || box->height < 4) return LinesToRead{};
  return LinesToRead{{asLineBox(*box, bgr.size())}, false};
}

/// Lines in reading order: rows from top to bottom, each from left to right. Two lines share a row
/// when their vertical extents overlap by at least half of the lower one's height.
void sortInReadingOrder(std::vector<cv::Rect>& lines) {
  std::sort(lines.begin(), lines.end(),
            [](const cv::Rect& a, const cv::Rect& b) { return a.y < b.y; });
  std::vector<std::vector<cv::Rect>> rows;
  for (const cv::Rect& line : lines) {
    auto sharesRow = [&](const std::vector<cv::Rect>& row) {
      const cv::Rect& first = row.front();
      const int overlap = std::min(first.br().y, line.br().y) - std::max(first.y, line.y);
      return 2 * overlap >= std::min(first.height, line.height);
    };
    auto row = std::find_if(rows.begin(), rows.end(), sharesRow);
    if (row == rows.end()) {
      rows.push_back({line});
    } else {
      row->push_back(line);
    }
  }
  lines.clear();
  for (std::vector<cv::Rect>& row : rows) {
    std::sort(row.begin(), row.end(),
              [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    lines.insert(lines.end(), row.begin(), row.end());
  }
}

}  // namespace

PpocrRecognizer::PpocrRecognizer(std::string folder, LineMemory lineMemory)
    : models_(std::move(folder)), recentLines_(lineMemory) {}

Result<ObservationList> PpocrRecognizer::recognize(const Image& image, bool,
                                                   const std::vector<std::string>&) {
  quietOpenCvOnce();
  if (Result<void> loaded = models_.ready(); !loaded) return loaded.error();
  const cv::Mat bgr = bgrPicture(image);
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  const InkMap ink(grey);
  if (ink.blank()) return ObservationList{};

  Result<LinesToRead> found = linesToRead(models_.detector(), bgr, ink);
  if (!found) return found.error();
  std::vector<cv::Rect> lines = std::move(found->boxes);
  sortInReadingOrder(lines);

  ObservationList observations;
  for (const cv::Rect& box : lines) {
    Result<LaidOutLine> line = readLine(bgr, grey, box);
    if (!line) return line.error();
    if (line->text.empty()) continue;
    if (found->detected && line->confidence < kMinDetectedLineConfidence) continue;
    observations.push_back(makeLineObservation(std::move(*line), box, bgr.size()));
  }
  return observations;
}

Result<LaidOutLine> PpocrRecognizer::readLine(const cv::Mat& bgr, const cv::Mat& grey,
                                              const cv::Rect& box) {
  // The reading, the ink (measured against the line's own background) and the layout all come
  // from the pixels inside the box: those, with the box's shape, are the key.
  const cv::Mat picture = bgr(box);
  std::optional<PixelKey> key;
  if (recentLines_.keepsAnything()) {
    key.emplace(picture.ptr<std::uint8_t>(0), 3 * static_cast<std::size_t>(box.width),
                picture.step[0], box.height, "");
    if (const LaidOutLine* remembered = recentLines_.find(*key)) return *remembered;
  }

  Result<LineReading> reading = models_.lineRecognizer().read(picture);
  if (!reading) return reading.error();
  ++linesRecognized_;
  LaidOutLine line =
      layOutLine(*reading, models_.lineRecognizer().characters(), LineInk(grey, box), box.height);
  if (key) {
    const std::size_t bytes =
        sizeof(LaidOutLine) + line.text.size() + line.glyphs.size() * sizeof(PlacedGlyph);
    recentLines_.store(std::move(*key), line, bytes);
  }
  return line;
}

}  // namespace wintext
