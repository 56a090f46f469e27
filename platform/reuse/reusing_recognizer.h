#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/bounded_lru.h"
#include "platform/reuse/pixel_key.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// A recogniser that answers a picture it has recently read, pixel for pixel, at the same level and
/// with the same languages, with the observations it gave then (the same objects: observations are
/// immutable), and hands every other picture to the recogniser it wraps. Pollers read the same
/// fields over and over; only the fields that changed cost a recognition. Failures are passed on
/// and not kept. Not for concurrent use.
class ReusingRecognizer : public TextRecognizer {
 public:
  using Limits = LruLimits;
  /// Enough for a few hundred fields, or whole windows of a few hundred lines, in a few
  /// megabytes at most.
  static constexpr Limits kDefaultLimits{512, std::size_t(8) << 20};

  explicit ReusingRecognizer(std::unique_ptr<TextRecognizer> inner, Limits limits = kDefaultLimits);

  Result<ObservationList> recognize(const Image& image, const RecognitionOptions& options) override;
  bool readsLanguages(const std::vector<std::string>& languages) const override;
  void prepare() override { inner_->prepare(); }
  void finishPreparing() override { inner_->finishPreparing(); }

  /// The readings kept now.
  std::size_t keptReadings() const { return recent_.size(); }
  std::size_t keptBytes() const { return recent_.bytes(); }

 private:
  std::unique_ptr<TextRecognizer> inner_;
  BoundedLru<PixelKey, ObservationList> recent_;
};

}  // namespace wintext
