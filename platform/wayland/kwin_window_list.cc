/*
 * Turns KWin's windows into JSON window-list entries, in the front-to-back order they come in.
 * Each request leases the shared bus, makes sure KWin is there and runs a new listing, so only the
 * shared table of numbers carries over from one request to the next.
 */
#include "platform/wayland/kwin_services.h"
#include "platform/wayland/session_bus.h"

namespace wintext {

namespace {

using nlohmann::json;

class KWinWindowList : public WindowList {
 public:
  explicit KWinWindowList(std::shared_ptr<wayland::KWinWindowNumbers> numbers)
      : numbers_(std::move(numbers)) {}

  std::optional<json> copyWindowInfo() override {
    wayland::SharedSessionBus::Lease bus = wayland::SharedSessionBus::instance().acquire();
    if (!bus || !wayland::kwinIsRunning(*bus)) return std::nullopt;
    Result<std::vector<wayland::KWinWindow>> windows = wayland::listKWinWindows(*bus, *numbers_);
    // A failed listing gives nothing, while a listing without windows gives an empty array:
    // callers can tell the two apart.
    if (!windows) return std::nullopt;
    json entries = json::array();
    for (const wayland::KWinWindow& window : *windows) {
      json entry = {{window_key::kLayer, window.layer},
                    {window_key::kNumber, window.number},
                    {window_key::kOnScreen, window.onScreen},
                    {window_key::kBounds,
                     {{"x", window.frame.x},
                      {"y", window.frame.y},
                      {"width", window.frame.width},
                      {"height", window.frame.height}}}};
      // An unknown owner or pid leaves its key out instead of writing an empty text or a zero, so
      // readers must allow for both keys missing.
      if (!window.resourceClass.empty()) entry[window_key::kOwnerName] = window.resourceClass;
      if (window.pid > 0) entry[window_key::kOwnerPid] = window.pid;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  std::shared_ptr<wayland::KWinWindowNumbers> numbers_;
};

}  // namespace

bool kwinIsRunning() {
  wayland::SharedSessionBus::Lease bus = wayland::SharedSessionBus::instance().acquire();
  return bus && wayland::kwinIsRunning(*bus);
}

std::unique_ptr<WindowList> makeKWinWindowList(
    std::shared_ptr<wayland::KWinWindowNumbers> numbers) {
  return std::make_unique<KWinWindowList>(std::move(numbers));
}

}  // namespace wintext
