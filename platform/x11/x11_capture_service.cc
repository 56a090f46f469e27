/*
 * Lists the viewable client windows of the X display and turns a chosen one into an image, by two
 * separate routes. The capture service finds where the client lies inside its top-level window,
 * names that top-level's Composite pixmap, reads the client's rectangle from it and scales the
 * result to the requested size. createX11WindowImage instead reads the window directly, without
 * asking for Composite, and gets only what lies on the screen. Both routes hold a lease on the
 * shared connection until their last request is answered, so captures and listings run one after
 * another.
 */
#include <xcb/composite.h>

#include "platform/image_functions.h"
#include "platform/synchronous_capture_service.h"
#include "platform/x11/x11_clients.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_services.h"

namespace wintext {

namespace {

using x11::answer;
using x11::Connection;
using x11::requestError;
using x11::windowName;

class X11ShareableWindow : public ShareableWindow {
 public:
  explicit X11ShareableWindow(xcb_window_t client) : client_(client) {}
  std::uint32_t windowID() const override { return client_; }

 private:
  xcb_window_t client_;
};

/// Where a client's content lies: its size, and its offset inside its top-level window's pixmap.
struct ClientPlacement {
  xcb_window_t topLevel = XCB_NONE;
  int depth = 0;
  int offsetX = 0;
  int offsetY = 0;
  int width = 0;
  int height = 0;
};

// The three requests go out before the first reply is awaited, so they cost about one round trip
// instead of three. All replies are collected before one is checked, so an early return leaves no
// answer unread in the connection's queue.
Result<ClientPlacement> placementOf(Connection& connection, xcb_window_t client) {
  xcb_connection_t* c = connection.xcb();
  const std::string what = "window " + windowName(client);
  auto attributesCookie = xcb_get_window_attributes(c, client);
  auto treeCookie = xcb_query_tree(c, client);
  auto geometryCookie = xcb_get_geometry(c, client);
  auto attributes = answer(c, xcb_get_window_attributes_reply, attributesCookie);
  auto tree = answer(c, xcb_query_tree_reply, treeCookie);
  auto geometry = answer(c, xcb_get_geometry_reply, geometryCookie);
  if (!attributes) return requestError(what, attributes.error.get());
  if (!tree) return requestError(what, tree.error.get());
  if (!geometry) return requestError(what, geometry.error.get());
  // A viewable window is mapped and so are all its ancestors. An unmapped one has no current
  // content to name or read, so it ends here with a clear message.
  if (attributes.reply->map_state != XCB_MAP_STATE_VIEWABLE)
    return Error::failure("x11: window " + windowName(client) + " is not viewable");
  const int width = geometry.reply->width, height = geometry.reply->height;
  // A window's pixmap includes its border; coordinates inside the window start within it.
  if (tree.reply->parent == connection.root()) {
    // With a border of 2, the client's pixel (0, 0) sits at (2, 2) of its own pixmap. The width
    // and height from the geometry reply exclude the border, so they need no correction.
    int border = geometry.reply->border_width;
    return ClientPlacement{client, geometry.reply->depth, border, border, width, height};
  }

  // Inside a window manager's frame: read the client's part of the frame's pixmap.
  Result<xcb_window_t> topLevel = x11::topLevelOf(connection, tree.reply->parent);
  if (!topLevel) return topLevel.error();
  auto frameCookie = xcb_get_geometry(c, *topLevel);
  // Translating the client's (0, 0) gives its position relative to the frame's inside corner,
  // however many windows are nested between the two.
  auto offsetCookie = xcb_translate_coordinates(c, client, *topLevel, 0, 0);
  auto frame = answer(c, xcb_get_geometry_reply, frameCookie);
  auto offset = answer(c, xcb_translate_coordinates_reply, offsetCookie);
  if (!frame) return requestError(what, frame.error.get());
  if (!offset) return requestError(what, offset.error.get());
  // The translated offset starts inside the frame's border but the pixmap starts outside it. A
  // client at (4, 24) in a frame with a border of 1 is therefore read from (5, 25). The depth is
  // the frame's too, because it is the frame's pixmap that gets read.
  int border = frame.reply->border_width;
  return ClientPlacement{*topLevel,
                         frame.reply->depth,
                         offset.reply->dst_x + border,
                         offset.reply->dst_y + border,
                         width,
                         height};
}

/// Frees a named pixmap when the capture is done with it, whatever the outcome.
class NamedPixmap {
 public:
  NamedPixmap(xcb_connection_t* c, xcb_pixmap_t pixmap) : c_(c), pixmap_(pixmap) {}
  ~NamedPixmap() { xcb_free_pixmap(c_, pixmap_); }
  // Two copies would free the same pixmap id twice, so the object stays with the scope that named
  // the pixmap.
  NamedPixmap(const NamedPixmap&) = delete;
  NamedPixmap& operator=(const NamedPixmap&) = delete;
  xcb_pixmap_t id() const { return pixmap_; }

 private:
  xcb_connection_t* c_;
  xcb_pixmap_t pixmap_;
};

Result<Image> captureClient(Connection& connection, xcb_window_t client, std::int64_t width,
                            std::int64_t height) {
  // The requested size and the window's real size are checked separately: the first bounds the
  // scaled image, the second the pixels read from the server. This check also comes before the
  // narrowing to int in the scaling step.
  if (!isAllowedImageSize(width, height))
    return Error::failure("x11: capture size " + std::to_string(width) + "x" +
                          std::to_string(height) + " out of range");
  Result<ClientPlacement> placement = placementOf(connection, client);
  if (!placement) return placement.error();
  if (!isAllowedImageSize(placement->width, placement->height))
    return Error::failure("x11: window " + windowName(client) + " is too large to capture");
  // The wait comes before the pixmap is named and read, so that areas the application still has to
  // redraw have a chance to be filled. It takes the top-level window, not the client, because that
  // is the window whose pixmap is used.
  connection.redirect().awaitRepaint(placement->topLevel);

  xcb_connection_t* c = connection.xcb();
  const std::string what = "window " + windowName(client);
  NamedPixmap pixmap(c, xcb_generate_id(c));
  // The checked request waits for the server's verdict, so a refusal surfaces here and not as a
  // later event. A null result means either success or a lost connection, which is why broken() is
  // tested as well.
  x11::ErrorReply named{xcb_request_check(
      c, xcb_composite_name_window_pixmap_checked(c, placement->topLevel, pixmap.id()))};
  if (named || connection.broken()) return requestError(what, named.get());
  Result<x11::RawPixels> pixels =
      connection.pixels().read(pixmap.id(), placement->depth, placement->offsetX,
                               placement->offsetY, placement->width, placement->height, what);
  if (!pixels) return pixels.error();
  Image captured(placement->width, placement->height, x11::rgbaFromServerPixels(*pixels));
  // A request for 800x600 from an 800x600 window returns the pixels untouched; other sizes go
  // through the scaler, which does not have to keep the aspect ratio.
  if (placement->width == width && placement->height == height) return captured;
  std::optional<Image> scaled = scaleImage(captured, int(width), int(height));
  if (!scaled) return Error::failure("capture: cannot scale the window image");
  return *scaled;
}

class X11CaptureService : public SynchronousCaptureService {
 public:
  bool isAvailable() override {
    x11::Display::Lease connection = x11::Display::shared().acquire();
    return connection && connection->hasComposite();
  }

 protected:
  Result<ShareableWindows> shareableWindows() override {
    x11::Display::Lease connection = x11::Display::shared().acquire();
    if (!connection) return Error::failure("x11: cannot connect to the display");
    if (!connection->hasComposite()) return Error::failure("x11: the display has no Composite");
    xcb_connection_t* c = connection->xcb();
    std::vector<xcb_window_t> clients = x11::listClientWindows(*connection);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    // One request per client is sent before any reply is read, so a long list does not cost a
    // round trip per window. cookies[i] belongs to clients[i], and the loop below relies on that
    // pairing.
    for (xcb_window_t client : clients) cookies.push_back(xcb_get_window_attributes(c, client));
    ShareableWindows windows;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      auto attributes = answer(c, xcb_get_window_attributes_reply, cookies[i]);
      // A window destroyed since it was listed answers with an error and is merely left out; it
      // does not fail the whole listing.
      if (attributes && attributes.reply->map_state == XCB_MAP_STATE_VIEWABLE)
        windows.push_back(std::make_shared<X11ShareableWindow>(clients[i]));
    }
    // After a lost connection every remaining answer is empty, which would look like a short but
    // valid list. This test turns that case into an error.
    if (connection->broken()) return requestError("listing windows", nullptr);
    return windows;
  }

  Result<Image> capture(const ContentFilter& filter,
                        const StreamConfiguration& configuration) override {
    if (!filter.window) return Error::failure("x11: no window to capture");
    x11::Display::Lease connection = x11::Display::shared().acquire();
    if (!connection) return Error::failure("x11: cannot connect to the display");
    if (!connection->hasComposite()) return Error::failure("x11: the display has no Composite");
    return captureClient(*connection, filter.window->windowID(), configuration.width,
                         configuration.height);
  }
};

/// The client's pixels that lie on the screen, read from the window itself, in an image of the
/// client's full size (black where it lies off screen).
std::optional<Image> readVisiblePixels(Connection& connection, xcb_window_t client) {
  xcb_connection_t* c = connection.xcb();
  auto attributesCookie = xcb_get_window_attributes(c, client);
  auto geometryCookie = xcb_get_geometry(c, client);
  auto originCookie = xcb_translate_coordinates(c, client, connection.root(), 0, 0);
  auto attributes = answer(c, xcb_get_window_attributes_reply, attributesCookie);
  auto geometry = answer(c, xcb_get_geometry_reply, geometryCookie);
  auto origin = answer(c, xcb_translate_coordinates_reply, originCookie);
  if (!attributes || !geometry || !origin) return std::nullopt;
  if (attributes.reply->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;

  int width = geometry.reply->width, height = geometry.reply->height;
  if (!isAllowedImageSize(width, height)) return std::nullopt;
  // The bounds are in window coordinates. An 800x600 window at (-100, 50) on a 1920x1080 screen
  // gives left 100, top 0, right 800 and bottom 600, so 700x600 pixels are read. Clipping is
  // needed because X refuses to read a window's rectangle that reaches beyond the screen.
  int left = std::max(0, -int(origin.reply->dst_x));
  int top = std::max(0, -int(origin.reply->dst_y));
  int right = std::min(width, connection.screenWidth() - origin.reply->dst_x);
  int bottom = std::min(height, connection.screenHeight() - origin.reply->dst_y);
  // A window wholly off screen leaves an empty or inverted rectangle, which yields no image.
  if (right <= left || bottom <= top) return std::nullopt;

  Result<x11::RawPixels> pixels = connection.pixels().read(client, geometry.reply->depth, left, top,
                                                           right - left, bottom - top, "window");
  if (!pixels) return std::nullopt;
  std::vector<std::uint8_t> visible = x11::rgbaFromServerPixels(*pixels);
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 0);
  // Setting each fourth byte makes the zeroed buffer opaque black, so the parts that are never
  // copied over are not transparent.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  std::size_t rowBytes = std::size_t(right - left) * 4;
  for (int y = top; y < bottom; ++y) {
    // The source rows hold only the visible part, while the target rows span the full width. With
    // left at 100, the first visible row lands 400 bytes into its target row.
    std::copy_n(visible.data() + std::size_t(y - top) * rowBytes, rowBytes,
                rgba.data() + (std::size_t(y) * width + left) * 4);
  }
  return Image(width, height, std::move(rgba));
}

}  // namespace

std::unique_ptr<CaptureService> makeX11CaptureService() {
  return std::make_unique<X11CaptureService>();
}

// Only the window id affects the result; the rectangle and the two other numbers are accepted but
// ignored.
std::optional<Image> createX11WindowImage(Rect, std::uint32_t, std::uint32_t windowId,
                                          std::uint32_t) {
  x11::Display::Lease connection = x11::Display::shared().acquire();
  if (!connection) return std::nullopt;
  return readVisiblePixels(*connection, windowId);
}

}  // namespace wintext
