/*
 * Answers whether KWin lets this process capture by making a trial call on the shared bus at each
 * question; nothing is remembered, and without a bus the answer is no.
 */
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/kwin_services.h"

namespace wintext {

namespace {

class KWinPermission : public ScreenCapturePermission {
 public:
  bool preflight() override {
    wayland::SharedSessionBus::Lease bus = wayland::SharedSessionBus::instance().acquire();
    return bus && wayland::kwinAuthorisesCapture(*bus);
  }
  bool request() override { return preflight(); }
};

}  // namespace

std::unique_ptr<ScreenCapturePermission> makeKWinPermission() {
  return std::make_unique<KWinPermission>();
}

}  // namespace wintext
