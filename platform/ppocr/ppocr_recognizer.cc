#include "platform/ppocr/ppocr_recognizer.h"

#include <unicode/utf8.h>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <tuple>

#include "base/language_tag.h"
#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/detection_memory.h"
#include "platform/ppocr/filled_shape.h"
#include "platform/ppocr/frame_finding.h"
#include "platform/ppocr/ink_map.h"
#include "platform/ppocr/line_finding.h"
#include "platform/ppocr/line_ink.h"
#include "platform/ppocr/line_layout.h"
#include "platform/ppocr/line_observation.h"
#include "platform/ppocr/line_pieces.h"
#include "platform/ppocr/onnx_runtime.h"
#include "platform/ppocr/ppocr_models.h"
#include "platform/ppocr/reading_order.h"
#include "platform/ppocr/second_reading.h"
#include "platform/ppocr/text_detector.h"
#include "platform/reuse/pixel_key.h"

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

/// The part of a line picture the recogniser reads.
struct ShownPart {
  cv::Rect box;
  /// The part is the inside of a frame around all the line's text.
  bool insideFrame = false;
};

/// The part of the line picture `bgr` (`grey` its grey levels) the recogniser reads, without the
/// frames and the edges of filled shapes it would read as characters: the inside of a frame around
/// all the text; or the text on a filled shape under all of it, with the line's margins, all
/// around the shape painted with its colour; or else the whole picture, with the frames around
/// single words painted over with its background, or the bands a filled shape's edge leaves along
/// a picture cut inside it painted with the shape's colour.
ShownPart shownToRecognizer(cv::Mat& bgr, cv::Mat& grey) {
  const LineFrames frames = findFrames(grey);
  if (frames.aroundLine) return {lineInsideFrame(*frames.aroundLine), true};
  if (!frames.aroundWords.empty()) {
    paintOverFrames(frames, bgr, grey);
  } else if (const std::optional<FilledShape> shape = findFilledShape(bgr)) {
    paintAroundShape(*shape, bgr, grey);
    return {lineBoxAroundInk(shape->text, grey.size()), false};
  } else if (const std::optional<FilledShape> inside = findShapeCutInside(bgr)) {
    paintAroundShape(*inside, bgr, grey);
  }
  return {cv::Rect(cv::Point(0, 0), grey.size()), false};
}

/// The height the second reader sees a line picture at: its engine reads text of about 30 px best,
/// and a line picture is the text's height with margins (currency signs of 10 px text at 1x read
/// right at this height on corpus 6, several of them wrong at the picture's own height).
constexpr int kSecondReadingHeight = 48;

/// The characters `reader` reads in the line picture `bgr`, with the columns of `bgr` their boxes
/// take; none where it fails.
std::vector<OtherReading> otherReadingOf(TextRecognizer& reader, const cv::Mat& bgr) {
  // Enlarged, a very long line would outgrow the largest picture the helper makes.
  const double scale = std::clamp(static_cast<double>(kSecondReadingHeight) / bgr.rows, 1.0,
                                  std::max(1.0, static_cast<double>(kMaxImageSide) / bgr.cols));
  if (!isAllowedImageSize(std::lround(bgr.cols * scale), std::lround(bgr.rows * scale))) return {};
  cv::Mat scaled;
  cv::resize(bgr, scaled, cv::Size(), scale, scale, cv::INTER_CUBIC);
  cv::Mat rgba;
  cv::cvtColor(scaled, rgba, cv::COLOR_BGR2RGBA);
  // A picture the conversion made is one block of rows.
  std::vector<std::uint8_t> pixels(rgba.datastart, rgba.dataend);
  Result<ObservationList> lines =
      reader.recognize(Image(rgba.cols, rgba.rows, std::move(pixels)), {Level::kFast, {}});
  std::vector<OtherReading> characters;
  if (!lines) return characters;
  for (const auto& line : *lines) {
    const auto candidates = line->topCandidates(1);
    if (candidates.empty()) continue;
    const RecognizedText& text = *candidates.front();
    const std::string& string = text.string();
    bool spaceBefore = false;
    for (std::int32_t at = 0; at < static_cast<std::int32_t>(string.size());) {
      const std::int32_t begin = at;
      UChar32 codePoint = 0;
      U8_NEXT(string.data(), at, static_cast<std::int32_t>(string.size()), codePoint);
      if (codePoint == ' ') {
        spaceBefore = true;
        continue;
      }
      Result<std::optional<NormalizedRect>> box =
          text.boundingBox({static_cast<std::size_t>(begin), static_cast<std::size_t>(at)});
      if (!box || !*box) continue;
      const double left = (*box)->x * bgr.cols;
      characters.push_back({string.substr(begin, at - begin), left, left + (*box)->width * bgr.cols,
                            text.confidence(), spaceBefore && !characters.empty()});
      spaceBefore = false;
    }
  }
  return characters;
}

/// A second reading counts narrow letters otherwise only when it is this sure of its word: at
/// 0.66 it added an "f" to "or" ("ofr", corpus 6), while the words it counted right in corpora 4
/// and 5 it rated 0.76 and more.
constexpr float kLeastSecondConfidence = 0.7F;

/// The columns of the line picture (of `size`) the second reader sees `word` in: its glyphs' ink
/// with a margin of a quarter of the line's height, which keeps the stroke ends the glyph boxes
/// leave out, and never more than halfway to a neighbouring glyph, whose letters it would read too.
cv::Range wordColumns(const LaidOutLine& line, GlyphRun word, cv::Size size) {
  const cv::Rect& firstBox = line.glyphs[word.first].box;
  const cv::Rect& lastBox = line.glyphs[word.end - 1].box;
  const int margin = std::max(2, size.height / 4);
  int left = std::max(0, firstBox.x - margin);
  int right = std::min(size.width, lastBox.br().x + margin);
  if (word.first > 0) {
    left = std::max(left, (line.glyphs[word.first - 1].box.br().x + firstBox.x + 1) / 2);
  }
  if (word.end < line.glyphs.size()) {
    right = std::min(right, (lastBox.br().x + line.glyphs[word.end].box.x) / 2);
  }
  return cv::Range(left, std::max(left, right));
}

class ModelPipeline : public PpocrRecognizer {
 public:
  ModelPipeline(std::string folder, LineMemory lineMemory,
                std::unique_ptr<TextRecognizer> secondReader)
      : models_(std::move(folder)),
        secondReader_(std::move(secondReader)),
        recentLines_(lineMemory),
        recentDetections_(recentLines_.keepsAnything() ? DetectionMemory::kDefaultPictures : 0) {}

  Result<ObservationList> recognize(const Image& image, const RecognitionOptions&) override;
  void prepare() override { models_.loadInBackground(); }
  void finishPreparing() override { models_.finishLoading(); }
  std::size_t linesRecognized() const override { return linesRecognized_; }
  std::size_t picturesDetectedInPart() const override { return recentDetections_.partDetections(); }

 private:
  /// The lines of `rgba` (see rgbaView) to read; none in a blank picture.
  Result<FoundLines> findLines(const cv::Mat& rgba);
  /// The boxes of the lines the detector finds in `rgba`, found again only around what changed
  /// since a picture of its size, and in one order whatever part of the picture was looked at.
  Result<std::vector<cv::Rect>> detectLines(const cv::Mat& rgba);
  /// The line at `box` of the picture, read or remembered.
  Result<LaidOutLine> readLine(const cv::Mat& rgba, const cv::Rect& box);
  /// The reading of `part` of a line picture (`bgr`, and `grey` its grey levels), its glyph boxes
  /// in the whole picture's pixels.
  Result<LaidOutLine> readPart(const cv::Mat& bgr, const cv::Mat& grey, const cv::Rect& part);
  /// `line`, read in the line picture `bgr`, with the narrow letters of its words that the second
  /// reader counts otherwise (see withSecondReadingsCount).
  LaidOutLine countedAgain(LaidOutLine line, const cv::Mat& bgr);
  /// `line`, read in the line picture `bgr`, with the spaces between letters that the recogniser
  /// and the ink disagree on as the second reader reads them (see withSecondReadingsSpace).
  LaidOutLine spacedAgain(LaidOutLine line, const cv::Mat& bgr);
  /// What the second reader reads in the columns of the line picture `bgr` that `words` of `line`
  /// take (see wordColumns), its boxes in the line picture's columns; nothing where they are too
  /// narrow to read or it fails.
  std::vector<OtherReading> secondReadingOf(const LaidOutLine& line, GlyphRun words,
                                            const cv::Mat& bgr);
  /// What the recogniser reads in the line picture `bgr`: piece by piece when the line is too long
  /// to be read whole, the pieces' characters put where they are in the whole line.
  Result<LineReading> readPieces(const cv::Mat& bgr, const LineInk& ink);

  PpocrModels models_;
  std::unique_ptr<TextRecognizer> secondReader_;
  /// Laid out in the line picture's own pixels, so that a line is reused wherever it sits.
  BoundedLru<PixelKey, LaidOutLine> recentLines_;
  /// Kept whenever lines are.
  DetectionMemory recentDetections_;
  std::size_t linesRecognized_ = 0;
};

Result<FoundLines> ModelPipeline::findLines(const cv::Mat& rgba) {
  // The picture's ink maps live only while the lines are found from them: in a large picture
  // they weigh several times its grey picture.
  std::optional<cv::Rect> textInk;
  std::optional<InkLine> singleLine;
  {
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    const InkMap ink(grey);
    if (ink.blank()) return FoundLines{};
    singleLine = ink.singleLine();
    if (std::optional<FoundLines> line = lineFromInk(singleLine, rgba.size())) return *line;
    textInk = ink.textBox();
  }
  Result<std::vector<cv::Rect>> detected = detectLines(rgba);
  if (!detected) return detected.error();
  return linesAfterDetection(std::move(*detected), textInk, singleLine, rgba.size());
}

Result<std::vector<cv::Rect>> ModelPipeline::detectLines(const cv::Mat& rgba) {
  Result<std::vector<DetectedLine>> lines = recentDetections_.detect(models_.detector(), rgba);
  if (!lines) return lines.error();
  std::vector<cv::Rect> boxes;
  for (const DetectedLine& line : *lines) boxes.push_back(line.box);
  // Reading order keeps the order of lines that begin on one row.
  std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.y, a.x, a.height, a.width) < std::tie(b.y, b.x, b.height, b.width);
  });
  return boxes;
}

Result<ObservationList> ModelPipeline::recognize(const Image& image, const RecognitionOptions&) {
  quietOpenCvOnce();
  if (Result<void> loaded = models_.ready(); !loaded) return loaded.error();
  // The picture is read where it is: no copy of it is made, only of each line.
  const cv::Mat rgba = rgbaView(image);
  Result<FoundLines> found = findLines(rgba);
  if (!found) return found.error();
  ObservationList observations;
  for (const cv::Rect& box : inReadingOrder(found->boxes)) {
    Result<LaidOutLine> line = readLine(rgba, box);
    if (!line) return line.error();
    if (line->text.empty() || !isText(*found, line->confidence)) continue;
    observations.push_back(makeLineObservation(std::move(*line), box, rgba.size()));
  }
  return observations;
}

Result<LaidOutLine> ModelPipeline::readLine(const cv::Mat& rgba, const cv::Rect& box) {
  // The reading, the ink (measured against the line's own background) and the layout all come
  // from the pixels inside the box: those, with the box's shape, are the key.
  cv::Mat picture = bgrPicture(rgba(box));
  std::optional<PixelKey> key;
  if (recentLines_.keepsAnything()) {
    key.emplace(picture.ptr<std::uint8_t>(0), 3 * static_cast<std::size_t>(box.width),
                picture.step[0], box.height, "");
    if (const LaidOutLine* remembered = recentLines_.find(*key)) return *remembered;
  }

  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  const ShownPart shown = shownToRecognizer(picture, grey);
  Result<LaidOutLine> read = readPart(picture, grey, shown.box);
  if (!read) return read.error();
  // A badge's code settles it; anything else may be a character that encloses others.
  if (shown.insideFrame && !readsAsFramedCode(read->text, read->confidence)) {
    Result<LaidOutLine> whole = readPart(picture, grey, cv::Rect(cv::Point(0, 0), box.size()));
    if (!whole) return whole.error();
    if (!readsInsideFrame(read->text, read->confidence, whole->text)) read = std::move(whole);
  }
  LaidOutLine line = std::move(*read);
  if (key) {
    const std::size_t bytes =
        sizeof(LaidOutLine) + line.text.size() + line.glyphs.size() * sizeof(PlacedGlyph);
    recentLines_.store(std::move(*key), line, bytes);
  }
  return line;
}

Result<LaidOutLine> ModelPipeline::readPart(const cv::Mat& bgr, const cv::Mat& grey,
                                            const cv::Rect& part) {
  const LineInk ink(grey, part);
  Result<LineReading> reading = readPieces(bgr(part), ink);
  if (!reading) return reading.error();
  const CharacterSet& characters = models_.lineRecognizer().characters();
  UnreadInkNamer nameUnreadInk;
  if (secondReader_) {
    nameUnreadInk = [&](const std::vector<InkSpan>& runs) {
      return namedUnreadInk(runs, otherReadingOf(*secondReader_, bgr(part)), characters);
    };
  }
  LaidOutLine line = layOutLine(*reading, characters, ink, part.height, nameUnreadInk);
  if (secondReader_) {
    line = spacedAgain(std::move(line), bgr(part));
    line = countedAgain(std::move(line), bgr(part));
  }
  for (PlacedGlyph& glyph : line.glyphs) glyph.box += part.tl();
  return line;
}

std::vector<OtherReading> ModelPipeline::secondReadingOf(const LaidOutLine& line, GlyphRun words,
                                                         const cv::Mat& bgr) {
  const cv::Range columns = wordColumns(line, words, bgr.size());
  if (columns.size() < 2) return {};
  std::vector<OtherReading> others = otherReadingOf(*secondReader_, bgr(cv::Range::all(), columns));
  for (OtherReading& other : others) {
    other.left += columns.start;
    other.right += columns.start;
  }
  return others;
}

LaidOutLine ModelPipeline::spacedAgain(LaidOutLine line, const cv::Mat& bgr) {
  for (auto glyph = line.doubtfulSpaces.rbegin(); glyph != line.doubtfulSpaces.rend(); ++glyph) {
    const GlyphRun words = wordsAround(line, *glyph);
    const std::vector<OtherReading> others = secondReadingOf(line, words, bgr);
    line = withSecondReadingsSpace(std::move(line), *glyph, words, others, kLeastSecondConfidence);
  }
  return line;
}

LaidOutLine ModelPipeline::countedAgain(LaidOutLine line, const cv::Mat& bgr) {
  const std::vector<GlyphRun> words = wordsWithNarrowPairs(line);
  // From the last word on: a word counted again moves the text of those after it.
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    const std::vector<OtherReading> others = secondReadingOf(line, *word, bgr);
    line = withSecondReadingsCount(std::move(line), *word, others, kLeastSecondConfidence);
  }
  return line;
}

Result<LineReading> ModelPipeline::readPieces(const cv::Mat& bgr, const LineInk& ink) {
  // The widest piece, in the picture's pixels, that the recogniser reads without squeezing it.
  const int maxWidth = LineRecognizer::kMaxWidth * bgr.rows / LineRecognizer::kHeight;
  LineReading whole;
  for (const auto& [begin, end] : linePieces(ink, maxWidth)) {
    const cv::Rect piece(begin, 0, end - begin, bgr.rows);
    Result<LineReading> reading = models_.lineRecognizer().read(bgr(piece));
    if (!reading) return reading.error();
    ++linesRecognized_;
    if (begin == 0) whole.stepWidth = reading->stepWidth;
    // The pieces have the line's height and so the same steps, give or take the rounding of their
    // widths: a piece's characters move by its offset in whole steps.
    const int offset = static_cast<int>(std::lround(begin / whole.stepWidth));
    for (DecodedCharacter character : reading->characters) {
      character.firstStep += offset;
      character.lastStep += offset;
      whole.characters.push_back(character);
    }
    for (DecodedCharacter nearMiss : reading->nearMisses) {
      nearMiss.firstStep += offset;
      nearMiss.lastStep += offset;
      whole.nearMisses.push_back(nearMiss);
    }
  }
  return whole;
}

}  // namespace

bool PpocrRecognizer::readsLanguages(const std::vector<std::string>& languages) const {
  return !languages.empty() &&
         std::all_of(languages.begin(), languages.end(), [](const std::string& language) {
           const LanguageTag tag = parseLanguageTag(language);
           return tag.primary == "en" || tag.simplifiedChinese();
         });
}

std::unique_ptr<PpocrRecognizer> makePpocrRecognizer(std::string folder,
                                                     PpocrRecognizer::LineMemory lineMemory,
                                                     std::unique_ptr<TextRecognizer> secondReader) {
  keepOnnxRuntimeFromCollectingUsage();
  return std::make_unique<ModelPipeline>(std::move(folder), lineMemory, std::move(secondReader));
}

}  // namespace wintext
