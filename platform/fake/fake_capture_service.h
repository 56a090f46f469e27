#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/capture_service.h"

namespace wintext {

/// A shareable window that is only its number.
class FakeShareableWindow : public ShareableWindow {
 public:
  explicit FakeShareableWindow(std::uint32_t id) : id_(id) {}
  std::uint32_t windowID() const override { return id_; }

 private:
  std::uint32_t id_;
};

/// A capture service that answers from scripts and records what it was asked, for tests of the
/// capture logic that a real display cannot steer (failures, odd listings). Completions arrive on
/// a thread of the fake's own, as a real service's would.
class FakeCaptureService : public CaptureService {
 public:
  struct CaptureCall {
    std::uint32_t windowId = 0;
    float pointPixelScale = 0;
    StreamConfiguration configuration;
  };

  /// Window numbers for a listing, made into shareable windows.
  static ShareableWindows windowsWithIds(const std::vector<std::uint32_t>& ids);

  bool isAvailable() override { return available; }
  void getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                           ContentHandler completion) override;
  ContentFilter filterForWindow(std::shared_ptr<const ShareableWindow> window) override;
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                    ImageHandler completion) override;

  /// Each listing takes the next scripted outcome; the last one is repeated when the script runs
  /// out. An empty script lists no windows.
  void scriptListing(Result<ShareableWindows> outcome);
  /// Each capture takes the next scripted outcome, the last one repeated; an empty script gives
  /// a black image of the configured size (keep configured sizes small).
  void scriptCapture(Result<Image> outcome);

  int listingCalls() const;
  std::vector<CaptureCall> captureCalls() const;
  /// The flags of the last listing.
  std::optional<std::pair<bool, bool>> lastListingFlags() const;

  bool available = true;
  float pointPixelScale = 1;

 private:
  mutable std::mutex mutex_;
  std::deque<Result<ShareableWindows>> listings_;
  std::deque<Result<Image>> captures_;
  int listingCalls_ = 0;
  std::vector<CaptureCall> captureCalls_;
  std::optional<std::pair<bool, bool>> lastListingFlags_;
};

}  // namespace wintext
