#include "platform/system_services.h"
#include <xcb/xcb.h>
#include <cstdlib>
namespace wintext {
namespace {
class InterimPermission : public ScreenCapturePermission {
 public:
  bool preflight() override {
    if (!std::getenv("DISPLAY")) return false;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool ok = false;
    if (!xcb_connection_has_error(c)) {
      xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
      xcb_generic_error_t* e = nullptr;
      auto* r = xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, 1, 1, ~0u), &e);
      ok = r != nullptr;
      free(r);
      free(e);
    }
    xcb_disconnect(c);
    return ok;
  }
  bool request() override { return preflight(); }
};
}  // namespace
LegacyWindowImageFunction lookupLegacyWindowImage() {
  return nullptr;
}
SystemServices makeSystemServices() {
  SystemServices s;
  s.permission = std::make_unique<InterimPermission>();
  return s;
}
std::unique_ptr<TextRecognizer> makeTextRecognizer() {
  return nullptr;
}
}  // namespace wintext
