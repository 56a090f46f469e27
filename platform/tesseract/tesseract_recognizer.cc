#include "platform/tesseract/tesseract_recognizer.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>

#include "platform/tesseract/language_models.h"
#include "platform/tesseract/line_observation.h"
#include "platform/tesseract/recognizer_input.h"

namespace wintext {
namespace {

/// Resolution reported to the engine; it changes nothing for single blocks but keeps the engine
/// from guessing one.
constexpr int kResolution = 144;

/// The engine's LSTM layers start several OpenMP threads per call, which on a small machine makes a
/// line five times slower with identical results. The limit is per thread, so every thread that
/// recognises sets it once. Looked up at run time: the OpenMP runtime comes with the engine.
void limitEngineToCallingThread() {
  thread_local bool limited = false;
  if (limited) return;
  limited = true;
  using SetLevels = void (*)(int);
  if (auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) {
    set(0);
  }
}

struct TextDeleter {
  void operator()(char* text) const { delete[] text; }
};
using EngineText = std::unique_ptr<char[], TextDeleter>;

bool isWideCharacter(const std::string& text) {
  if (text.empty()) return false;
  UChar32 codePoint = 0;
  std::int32_t index = 0;
  U8_NEXT(text.data(), index, static_cast<std::int32_t>(text.size()), codePoint);
  if (codePoint < 0) return false;
  const int width = u_getIntPropertyValue(codePoint, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

/// The box of the iterator's current element, without the margin and clipped to the image the
/// caller gave; nothing when the engine has no box for it.
std::optional<PixelBox> pixelBox(const tesseract::ResultIterator& iterator,
                                 tesseract::PageIteratorLevel level, int margin, int width,
                                 int height) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!iterator.BoundingBox(level, &left, &top, &right, &bottom)) return std::nullopt;
  auto clampTo = [](int value, int limit) { return std::clamp(value, 0, limit); };
  return PixelBox{static_cast<double>(clampTo(left - margin, width)),
                  static_cast<double>(clampTo(top - margin, height)),
                  static_cast<double>(clampTo(right - margin, width)),
                  static_cast<double>(clampTo(bottom - margin, height))};
}

float meanConfidence(const std::vector<RecognizedLine>& lines) {
  if (lines.empty()) return 0;
  float sum = 0;
  for (const RecognizedLine& line : lines) sum += line.confidence;
  return 100 * sum / static_cast<float>(lines.size());
}

/// True when at least half of the characters read are wide (CJK).
bool mostlyWide(const std::vector<RecognizedLine>& lines) {
  std::size_t wide = 0, all = 0;
  for (const RecognizedLine& line : lines) {
    for (const LineSymbol& symbol : line.symbols) {
      wide += symbol.wide;
      ++all;
    }
  }
  return all > 0 && 2 * wide >= all;
}

/// Whether `candidate` reads better than `best`. Models without CJK characters read CJK text as
/// confident Latin junk ("文件夹" -> "RHR"), so a mostly-CJK reading is kept against any reading
/// without CJK characters, whatever its confidence.
bool readsBetter(const std::vector<RecognizedLine>& candidate, float candidateConfidence,
                 const std::vector<RecognizedLine>& best, float bestConfidence) {
  if (candidateConfidence <= bestConfidence) return false;
  if (mostlyWide(best) && !std::any_of(candidate.begin(), candidate.end(), [](const auto& line) {
        return std::any_of(line.symbols.begin(), line.symbols.end(),
                           [](const LineSymbol& symbol) { return symbol.wide; });
      })) {
    return false;
  }
  return true;
}

}  // namespace

void TesseractRecognizer::EngineDeleter::operator()(tesseract::TessBaseAPI* engine) const {
  engine->End();
  delete engine;
}

TesseractRecognizer::TesseractRecognizer(std::string modelDirectory)
    : modelDirectory_(std::move(modelDirectory)) {}

TesseractRecognizer::~TesseractRecognizer() = default;

Result<std::vector<std::string>> TesseractRecognizer::modelsFor(
    const RecognitionOptions& options) const {
  if (options.level == Level::kFast) return std::vector<std::string>{"eng"};
  const std::vector<std::string>& languages = options.languages;
  if (languages.empty()) return Error::failure("recognizer: no recognition languages given");
  std::vector<std::string> models;
  for (const std::string& language : languages) {
    std::optional<std::string> model = modelForLanguage(language);
    std::error_code ignored;
    if (!model || !std::filesystem::is_regular_file(modelDirectory_ + "/" + *model + ".traineddata",
                                                    ignored)) {
      return Error::failure("recognizer: no installed model for '" + language + "'" +
                            (model ? " (" + *model + ")" : ""));
    }
    if (std::find(models.begin(), models.end(), *model) == models.end()) models.push_back(*model);
  }
  return models;
}

Result<tesseract::TessBaseAPI*> TesseractRecognizer::engineFor(const std::string& model) {
  if (auto found = engines_.find(model); found != engines_.end()) return found->second.get();
  Engine engine(new tesseract::TessBaseAPI());
  // Process-wide, and must be set before the first Init: the engine prints otherwise.
  engine->SetVariable("debug_file", "/dev/null");
  // Language correction off: an Init-time setting.
  const std::vector<std::string> names{"lstm_use_matrix"};
  const std::vector<std::string> values{"0"};
  if (engine->Init(modelDirectory_.c_str(), model.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                   &names, &values, false) != 0) {
    return Error::failure("recognizer: cannot load the model '" + model + "'");
  }
  engine->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
  engine->SetVariable("preserve_interword_spaces", "1");
  // The input is already dark text on white; the engine's own inverted retry would cost half as
  // much time again.
  engine->SetVariable("tessedit_do_invert", "0");
  tesseract::TessBaseAPI* raw = engine.get();
  engines_.emplace(model, std::move(engine));
  return raw;
}

Result<std::vector<RecognizedLine>> TesseractRecognizer::readLines(tesseract::TessBaseAPI& engine,
                                                                   PIX* pix, int margin, int width,
                                                                   int height) {
  engine.SetImage(pix);
  engine.SetSourceResolution(kResolution);
  if (engine.Recognize(nullptr) != 0) {
    engine.Clear();
    return Error::failure("recognizer: recognition failed");
  }
  std::vector<RecognizedLine> lines;
  std::unique_ptr<tesseract::ResultIterator> iterator(engine.GetIterator());
  // The iterator exists even for an empty page.
  if (iterator && !iterator->Empty(tesseract::RIL_TEXTLINE)) {
    iterator->Begin();
    int word = -1;
    bool previousWide = false;
    do {
      if (iterator->Empty(tesseract::RIL_SYMBOL)) continue;
      if (lines.empty() || iterator->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
        RecognizedLine line;
        line.confidence = iterator->Confidence(tesseract::RIL_TEXTLINE) / 100;
        line.box = pixelBox(*iterator, tesseract::RIL_TEXTLINE, margin, width, height)
                       .value_or(PixelBox{0, 0, 0, 0});
        lines.push_back(std::move(line));
        word = -1;
      }
      RecognizedLine& line = lines.back();
      EngineText symbolText(iterator->GetUTF8Text(tesseract::RIL_SYMBOL));
      const std::string text = symbolText ? symbolText.get() : "";
      const bool wide = isWideCharacter(text);
      if (word < 0 || iterator->IsAtBeginningOf(tesseract::RIL_WORD)) {
        // One space between words, none between two wide (CJK) characters.
        if (word >= 0 && iterator->BlanksBeforeWord() > 0 && !(previousWide && wide)) {
          line.text += ' ';
        }
        ++word;
      }
      const std::size_t begin = line.text.size();
      line.text += text;
      // A symbol without a box stays in the text but answers no box query.
      if (std::optional<PixelBox> box =
              pixelBox(*iterator, tesseract::RIL_SYMBOL, margin, width, height)) {
        line.symbols.push_back({begin, line.text.size(), *box, word, wide});
      }
      previousWide = wide;
    } while (iterator->Next(tesseract::RIL_SYMBOL));
  }
  iterator.reset();
  engine.Clear();
  return lines;
}

bool TesseractRecognizer::readsLanguages(const std::vector<std::string>& languages) const {
  return !languages.empty() && modelsFor({Level::kAccurate, languages}).ok();
}

Result<ObservationList> TesseractRecognizer::recognize(const Image& image,
                                                       const RecognitionOptions& options) {
  limitEngineToCallingThread();
  Result<std::vector<std::string>> models = modelsFor(options);
  if (!models) return models.error();
  const RecognizerInput input = prepareRecognizerInput(image);
  if (input.blank) return ObservationList{};
  if (input.variants.empty()) return Error::failure("recognizer: cannot prepare the image");

  std::vector<RecognizedLine> best;
  float bestConfidence = -1;
  for (const PixPtr& variant : input.variants) {
    for (const std::string& model : *models) {
      Result<tesseract::TessBaseAPI*> engine = engineFor(model);
      if (!engine) return engine.error();
      Result<std::vector<RecognizedLine>> lines =
          readLines(**engine, variant.get(), input.margin, image.width(), image.height());
      if (!lines) return lines.error();
      const float confidence = meanConfidence(*lines);
      if (readsBetter(*lines, confidence, best, bestConfidence)) {
        bestConfidence = confidence;
        best = std::move(*lines);
      }
      if (bestConfidence >= kConfidentEnough) break;
    }
    if (bestConfidence >= kConfidentEnough) break;
  }

  ObservationList observations;
  for (RecognizedLine& line : best) {
    observations.push_back(makeLineObservation(std::move(line), image.width(), image.height()));
  }
  return observations;
}

}  // namespace wintext
