#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_services.h"

namespace wintext {

namespace {

class X11Permission : public ScreenCapturePermission {
 public:
  bool preflight() override {
    x11::Display::Lease connection = x11::Display::shared().acquire();
    if (!connection) return false;
    xcb_connection_t* c = connection->xcb();
    // An untrusted client connects fine but may not read other clients' pixels: BadAccess. The
    // access check comes before any other; a rootless server (XWayland) then refuses the root,
    // which shows nothing, with BadMatch, though the windows on it can be read.
    auto pixel = x11::answer(
        c, xcb_get_image_reply,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection->root(), 0, 0, 1, 1, ~0u));
    if (pixel) return true;
    return pixel.error && pixel.error->error_code != XCB_ACCESS;
  }

  bool request() override { return preflight(); }
};

}  // namespace

std::unique_ptr<ScreenCapturePermission> makeX11Permission() {
  return std::make_unique<X11Permission>();
}

}  // namespace wintext
