#include "platform/ppocr/ppocr_models.h"

#include "platform/ppocr/model_files.h"

namespace wintext {

PpocrModels::~PpocrModels() {
  if (loader_.joinable()) loader_.join();
}

PpocrModels::Loaded PpocrModels::load(const std::string& folder) {
  const ModelFiles files = ModelFiles::in(folder);
  // The two sessions are made side by side: making one is mostly work on one thread, and the
  // first reading waits for the slower of the two instead of for both in turn.
  std::future<Result<TextDetector>> detector =
      std::async(std::launch::async, [&files] { return TextDetector::load(files.detector); });
  Result<LineRecognizer> lineRecognizer = LineRecognizer::load(files.recognizer, files.characters);
  return {detector.get(), std::move(lineRecognizer)};
}

void PpocrModels::loadInBackground() {
  if ((detector_ && lineRecognizer_) || loading_.valid()) return;
  if (loader_.joinable()) loader_.join();
  std::packaged_task<Loaded()> task([folder = folder_] { return load(folder); });
  loading_ = task.get_future();
  loader_ = std::thread(std::move(task));
}

void PpocrModels::finishLoading() {
  if (loader_.joinable()) loader_.join();
}

Result<void> PpocrModels::ready() {
  if (detector_ && lineRecognizer_) return {};
  if (loading_.valid()) return keep(loading_.get());
  return keep(load(folder_));
}

Result<void> PpocrModels::keep(Loaded loaded) {
  // The detector's failure is reported first, as the folder's first file.
  if (!loaded.detector) return loaded.detector.error();
  if (!loaded.lineRecognizer) return loaded.lineRecognizer.error();
  detector_.emplace(std::move(*loaded.detector));
  lineRecognizer_.emplace(std::move(*loaded.lineRecognizer));
  return {};
}

}  // namespace wintext
