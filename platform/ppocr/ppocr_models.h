#pragma once

#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/result.h"
#include "platform/ppocr/line_recognizer.h"
#include "platform/ppocr/text_detector.h"

namespace wintext {

/// The two PP-OCR nets of a model folder, loaded when first needed or ahead of that on a thread of
/// their own. Making the runtime's sessions takes several times as long as a reading, so a helper
/// that starts them early answers its first reading sooner. Not for concurrent use (the loading
/// thread aside, which only this class touches).
class PpocrModels {
 public:
  /// `folder` holds the models (see ModelFiles).
  explicit PpocrModels(std::string folder) : folder_(std::move(folder)) {}
  /// Waits for a load in progress.
  ~PpocrModels();
  PpocrModels(const PpocrModels&) = delete;
  PpocrModels& operator=(const PpocrModels&) = delete;

  /// Starts loading both nets on a thread of its own and returns at once. Does nothing when they
  /// are loaded or loading.
  void loadInBackground();

  /// Waits for a load started by loadInBackground() to end; its outcome stays for ready().
  void finishLoading();

  /// Both nets: loaded, or waited for when loading, or loaded now. A failed load (in the background
  /// or now) is returned once and tried again at the next call.
  Result<void> ready();

  /// The nets; only after ready() succeeded.
  TextDetector& detector() { return *detector_; }
  LineRecognizer& lineRecognizer() { return *lineRecognizer_; }

 private:
  struct Loaded {
    Result<TextDetector> detector;
    Result<LineRecognizer> lineRecognizer;
  };
  static Loaded load(const std::string& folder);
  Result<void> keep(Loaded loaded);

  std::string folder_;
  std::optional<TextDetector> detector_;
  std::optional<LineRecognizer> lineRecognizer_;
  std::future<Loaded> loading_;
  std::thread loader_;
};

}  // namespace wintext
