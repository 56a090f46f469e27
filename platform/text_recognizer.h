#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/image.h"
#include "base/result.h"

namespace wintext {

/// A rectangle in fractions of the recognised image's width and height, origin at the image's
/// bottom-left corner, y growing upwards: (0, 0, 1, 1) is the whole image.
struct NormalizedRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

/// A range of bytes of a candidate's UTF-8 text: [begin, end).
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// One reading of a recognised line.
class RecognizedText {
 public:
  virtual ~RecognizedText() = default;
  /// The text read, UTF-8.
  virtual const std::string& string() const = 0;
  /// The recogniser's confidence in this reading, 0 to 1.
  virtual float confidence() const = 0;
  /// The box around the characters of `range` (byte offsets into string(), on character
  /// boundaries). Nothing when no character of the range has a box; an Error when the query fails.
  virtual Result<std::optional<NormalizedRect>> boundingBox(ByteRange range) const = 0;
};

/// One recognised line of text.
class TextObservation {
 public:
  virtual ~TextObservation() = default;
  /// The box around the whole line.
  virtual NormalizedRect boundingBox() const = 0;
  /// Up to `count` readings of the line, best first; possibly none.
  virtual std::vector<std::shared_ptr<const RecognizedText>> topCandidates(int count) const = 0;
};

using ObservationList = std::vector<std::shared_ptr<const TextObservation>>;

/// How carefully to read.
enum class Level {
  /// The recogniser's best reading, in the languages asked for.
  kAccurate,
  /// A quicker reading with the recogniser's default languages.
  kFast,
};

/// What a recognition is asked to do.
struct RecognitionOptions {
  Level level = Level::kAccurate;
  /// Language identifiers such as "zh-Hans", "en-US", in order of preference. The fast level
  /// ignores them.
  std::vector<std::string> languages;

  bool operator==(const RecognitionOptions&) const = default;
};

/// The on-device text recogniser.
///
/// Abstract so that the reading pipeline can be tested with scripted observations; the Linux build
/// fills it with PP-OCR and Tesseract (platform/linux/recognizer_router.h chooses per request).
class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  /// Reads the text lines of `image`, in reading order, as `options` say. An image without text
  /// gives an empty list. Fails when the recogniser cannot run, for instance for a language with
  /// no model.
  virtual Result<ObservationList> recognize(const Image& image,
                                            const RecognitionOptions& options) = 0;
  /// True when the recogniser reads every one of `languages` (identifiers as in
  /// RecognitionOptions) at the accurate level; false for an empty list.
  virtual bool readsLanguages(const std::vector<std::string>& languages) const = 0;

  /// Starts making ready, on a thread of its own, what recognitions will need (models that are slow
  /// to load), and returns at once; a recognition waits only when it needs what is still loading.
  /// A service calls it when it starts; recognisers with nothing slow to make ready do nothing.
  virtual void prepare() {}

  /// Waits until what prepare() started has ended, loaded or failed; returns at once when nothing
  /// is under way. A process must not end while a model loads on a thread of its own: ending it
  /// tears the loading library's globals down under that thread.
  virtual void finishPreparing() {}
};

}  // namespace wintext
