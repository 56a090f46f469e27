/*
 * Lists and captures KWin's windows for the synchronous capture service. A listing wraps each
 * window's number and KWin id in a shareable object; a later capture finds that object in its
 * filter and asks KWin for the image by the id, so it needs no second listing. Both operations
 * lease the shared bus for their whole length, and the numbers come from a table shared with the
 * maker's other users.
 */
#include <map>
#include <mutex>

#include "platform/synchronous_capture_service.h"
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/kwin_services.h"

namespace wintext {

namespace {

class KWinShareableWindow : public ShareableWindow {
 public:
  KWinShareableWindow(std::uint32_t number, std::string internalId)
      : number_(number), internalId_(std::move(internalId)) {}
  std::uint32_t windowID() const override { return number_; }
  const std::string& internalId() const { return internalId_; }

 private:
  std::uint32_t number_;
  std::string internalId_;
};

class KWinCaptureService : public SynchronousCaptureService {
 public:
  explicit KWinCaptureService(std::shared_ptr<wayland::KWinWindowNumbers> numbers)
      : numbers_(std::move(numbers)) {}

  bool isAvailable() override { return kwinIsRunning(); }

 protected:
  Result<ShareableWindows> shareableWindows() override {
    wayland::SharedSessionBus::Lease bus = wayland::SharedSessionBus::instance().acquire();
    if (!bus) return Error::failure("kwin: cannot connect to the session bus");
    Result<std::vector<wayland::KWinWindow>> windows = wayland::listKWinWindows(*bus, *numbers_);
    if (!windows) return windows.error();
    ShareableWindows shareable;
    for (const wayland::KWinWindow& window : *windows)
      shareable.push_back(std::make_shared<KWinShareableWindow>(window.number, window.internalId));
    return shareable;
  }

  Result<Image> capture(const ContentFilter& filter,
                        const StreamConfiguration& configuration) override {
    // A filter without a window and a window of another backend both give null here, and are
    // refused before the bus is touched.
    auto* window = dynamic_cast<const KWinShareableWindow*>(filter.window.get());
    if (window == nullptr) return Error::failure("kwin: not a window of KWin's");
    // Checked first, so that a size out of range costs no round trip to KWin.
    if (!isAllowedImageSize(configuration.width, configuration.height))
      return Error::failure("kwin: capture size " + std::to_string(configuration.width) + "x" +
                            std::to_string(configuration.height) + " out of range");
    wayland::SharedSessionBus::Lease bus = wayland::SharedSessionBus::instance().acquire();
    if (!bus) return Error::failure("kwin: cannot connect to the session bus");
    Result<Image> captured = wayland::captureKWinWindow(*bus, window->internalId());
    if (!captured) return captured;
    // KWin is not told the configured size, so the image is brought to it only here.
    return atConfiguredSize(*captured, configuration);
  }

 private:
  std::shared_ptr<wayland::KWinWindowNumbers> numbers_;
};

}  // namespace

std::unique_ptr<CaptureService> makeKWinCaptureService(
    std::shared_ptr<wayland::KWinWindowNumbers> numbers) {
  return std::make_unique<KWinCaptureService>(std::move(numbers));
}

}  // namespace wintext
