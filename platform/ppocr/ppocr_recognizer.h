#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/bounded_lru.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// The text recogniser on the PP-OCR models (Chinese and English): the lines of the image are found
/// with the detector, each is read at full resolution, and spaces and character boxes are set from
/// the ink. A picture in which the detector finds nothing, such as a lone character or a short
/// badge, is read from the box around its ink.
///
/// The models are loaded at the first recognition, or from prepare() on, and kept; a failed load
/// is tried again at the next. Both levels read the same way, and the language list is not
/// consulted: the models read Chinese and English together. Not for concurrent use.
///
/// What a line reads as depends on the line picture's pixels alone, so the recogniser remembers
/// the lines it read recently by their exact pixels, and the lines the detector found in the last
/// pictures: in a window polled while one clock ticks, the detector looks only around the clock,
/// and only the lines that changed are read again.
class PpocrRecognizer : public TextRecognizer {
 public:
  /// How many recently read lines are remembered, and in how many bytes.
  using LineMemory = LruLimits;
  /// A few whole windows' worth of lines.
  static constexpr LineMemory kDefaultLineMemory{2048, std::size_t(8) << 20};
  /// Every line read afresh, and every picture's lines found afresh.
  static constexpr LineMemory kNoLineMemory{0, 0};

  /// Simplified Chinese and English, in any spelling of their identifiers ("zh-Hans", "zh_CN",
  /// "EN-gb").
  bool readsLanguages(const std::vector<std::string>& languages) const override;

  /// The lines the recognition model has read so far (a long line read in pieces counts each
  /// piece); lines remembered are not counted.
  virtual std::size_t linesRecognized() const = 0;
  /// The pictures in which the detector looked only around what changed since the last picture of
  /// their size (see DetectionMemory); the lines elsewhere were kept.
  virtual std::size_t picturesDetectedInPart() const = 0;
};

/// The PP-OCR recogniser on the models in `folder` (see ModelFiles). Loads nothing yet. Call it
/// before the process starts other threads: it tells the runtime, through the environment, to
/// collect no usage data.
///
/// `secondReader`, when given, reads at its fast level what the models cannot be relied on for,
/// and a failure of it leaves the line as the models read it:
/// - what the models' character list lacks ("£", "€", "©"): a line with a character-sized run of
///   ink the models read nothing on is read again, and a symbol it reads there (no letter or
///   digit) goes into the line;
/// - a space between two letters that the models read and the ink gap does not show, or the
///   other way ("Februa ry", "Harbourof"): the two words are read again, and where the second
///   reader reads their letters alike its space is taken (see withSecondReadingsSpace);
/// - how many narrow letters a word has ("Fulfl" for "Fulfil"): a word with two side by side that
///   the models were unsure of is read again on its own, and where the two readings differ only by
///   narrow letters the second's count is taken (see withSecondReadingsCount).
std::unique_ptr<PpocrRecognizer> makePpocrRecognizer(
    std::string folder,
    PpocrRecognizer::LineMemory lineMemory = PpocrRecognizer::kDefaultLineMemory,
    std::unique_ptr<TextRecognizer> secondReader = nullptr);

}  // namespace wintext
