// The evidence word spacing decides on, glyph pair by glyph pair: for each picture (a cut-out as
// the pipeline hands it to the recogniser), the lines found in it and, for each glyph, its text,
// its kind, whether the recognition model read a space before it and the ink gap before it in ems.
// bench/spacing-evidence runs it on a corpus and compares with the truth.
//
//   spacing_probe PICTURE.png...
//
// Prints one JSON line per picture: {"file": PATH, "lines": [[{"t", "runnerUp",
// "runnerUpProbability", "p", "kind", "spaceRead", "gapEms", "widthEms", "topEms", "bottomEms",
// "space"}, ...], ...]}, where "p" is the recogniser's probability for the glyph, "widthEms" its
// ink width, "topEms" and "bottomEms" its ink rows from the line picture's top (-1 / em where its
// columns hold none) and "space" what the layout decided.

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/image_functions.h"
#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_map.h"
#include "platform/ppocr/ink_snapping.h"
#include "platform/ppocr/line_finding.h"
#include "platform/ppocr/line_recognizer.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/reading_order.h"
#include "platform/ppocr/text_detector.h"
#include "platform/ppocr/word_spacing.h"

namespace {

nlohmann::json lineEvidence(wintext::LineRecognizer& recognizer, const cv::Mat& bgr,
                            const cv::Mat& grey, const cv::Rect& box) {
  nlohmann::json glyphsOut = nlohmann::json::array();
  wintext::Result<wintext::LineReading> reading = recognizer.read(bgr(box));
  if (!reading) return glyphsOut;
  const std::vector<wintext::Glyph> glyphs =
      wintext::glyphTextOf(*reading, recognizer.characters());
  if (glyphs.empty()) return glyphsOut;
  const wintext::LineInk ink(grey, box);
  const std::vector<wintext::InkSpan> spans = wintext::snapToInk(glyphs, ink, box.height);
  const auto rows = ink.rows(0, ink.width());
  const double inkHeight = rows ? rows->second - rows->first : box.height;
  const double em = wintext::emHeight(glyphs, inkHeight);
  const std::vector<bool> spaces = wintext::wordSpaces(glyphs, spans, em);
  const std::vector<double> gaps = wintext::gapsInEms(spans, em);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const double gap = gaps[i];
    const auto glyphRows = ink.rows(spans[i].left, spans[i].right).value_or(std::pair{-1, -1});
    glyphsOut.push_back({{"t", glyphs[i].text},
                         {"runnerUp", glyphs[i].runnerUp},
                         {"runnerUpProbability", glyphs[i].runnerUpProbability},
                         {"p", glyphs[i].probability},
                         {"topEms", glyphRows.first / em},
                         {"bottomEms", glyphRows.second / em},
                         {"kind", static_cast<int>(glyphs[i].kind)},
                         {"spaceRead", glyphs[i].spaceRead},
                         {"gapEms", gap},
                         {"widthEms", (spans[i].right - spans[i].left) / em},
                         {"space", static_cast<bool>(spaces[i])}});
  }
  return glyphsOut;
}

}  // namespace

int main(int argc, char** argv) {
  const wintext::ModelFiles files = wintext::ModelFiles::in(wintext::modelDirectory());
  wintext::Result<wintext::TextDetector> detector = wintext::TextDetector::load(files.detector);
  wintext::Result<wintext::LineRecognizer> recognizer =
      wintext::LineRecognizer::load(files.recognizer, files.characters);
  if (!detector || !recognizer) {
    std::fprintf(stderr, "spacing_probe: cannot load the models\n");
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::optional<wintext::Image> image = wintext::readImageFile(argv[i]);
    if (!image) continue;
    const cv::Mat bgr = wintext::bgrPicture(*image);
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const wintext::InkMap ink(grey);
    nlohmann::json lines = nlohmann::json::array();
    if (!ink.blank()) {
      const std::optional<wintext::InkLine> singleLine = ink.singleLine();
      std::optional<wintext::FoundLines> found = wintext::lineFromInk(singleLine, bgr.size());
      if (!found) {
        wintext::Result<std::vector<cv::Rect>> detected = detector->detect(bgr);
        if (detected) {
          found = wintext::linesAfterDetection(*detected, ink.textBox(), singleLine, bgr.size());
        }
      }
      if (found) {
        for (const cv::Rect& box : wintext::inReadingOrder(found->boxes)) {
          lines.push_back(lineEvidence(*recognizer, bgr, grey, box));
        }
      }
    }
    std::printf("%s\n", nlohmann::json({{"file", argv[i]}, {"lines", lines}}).dump().c_str());
  }
  return 0;
}
