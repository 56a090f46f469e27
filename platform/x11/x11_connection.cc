#include "platform/x11/x11_connection.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/res.h>
#include <xcb/shm.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace wintext::x11 {

namespace {

/// How long after the redirect an application is given to repaint what it had hidden.
constexpr std::chrono::milliseconds kRepaintGrace(300);

/// Reads larger than this (a window beyond 5K) go through plain GetImage, whose reply is freed
/// after the read, rather than a shared segment that would stay attached, and resident, after it.
constexpr std::size_t kLargestSharedRead = 64 << 20;

/// A kept segment is reused for a read that needs at most this much less: the pages of a larger
/// read left in it would stay resident for good.
constexpr std::size_t kSpareSharedMemory = 1 << 20;

xcb_screen_t* screenNumber(xcb_connection_t* c, int number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
    if (i == number) return it.data;
  }
  return nullptr;
}

std::string localHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::string windowName(std::uint32_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", window);
  return text;
}

Error requestError(const std::string& what, const xcb_generic_error_t* error) {
  if (error == nullptr) return Error::failure("x11: " + what + ": connection to the display lost");
  static const char* const kNames[] = {
      "Success",     "BadRequest",  "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
      "BadCursor",   "BadFont",     "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
      "BadColormap", "BadGContext", "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
  std::string name = error->error_code < std::size(kNames)
                         ? kNames[error->error_code]
                         : "error " + std::to_string(error->error_code);
  return Error::failure("x11: " + what + ": " + name);
}

bool Connection::alive() {
  const char* display = std::getenv("DISPLAY");
  if (broken() || display == nullptr || displayName_ != display) return false;
  drainEvents();
  // One round trip notices a server that went away since the last use, so that a restarted
  // server is picked up by this use rather than failing it.
  return bool(answer(xcb_, xcb_get_input_focus_reply, xcb_get_input_focus(xcb_)));
}

std::unique_ptr<Connection> Connection::open() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return nullptr;
  int number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_t* screen = screenNumber(c, number);
  if (screen == nullptr) {
    xcb_disconnect(c);
    return nullptr;
  }
  std::unique_ptr<Connection> connection(new Connection(c, screen));
  connection->displayName_ = display;
  connection->hostName_ = localHostName();
  connection->internAtoms();
  connection->queryExtensions();
  connection->redirectTopLevels();
  if (connection->broken()) return nullptr;
  return connection;
}

Connection::~Connection() {
  releaseSharedMemory();
  // Damage objects, redirects and pixmaps belong to the connection and go with it.
  xcb_disconnect(xcb_);
}

void Connection::internAtoms() {
  struct Name {
    const char* text;
    xcb_atom_t* atom;
  } names[] = {
      {"WM_STATE", &atoms_.wmState},
      {"WM_CLIENT_MACHINE", &atoms_.wmClientMachine},
      {"_NET_CLIENT_LIST_STACKING", &atoms_.netClientListStacking},
      {"_NET_SUPPORTING_WM_CHECK", &atoms_.netSupportingWmCheck},
      {"_NET_WM_PID", &atoms_.netWmPid},
      {"_NET_WM_STATE", &atoms_.netWmState},
      {"_NET_WM_STATE_HIDDEN", &atoms_.netWmStateHidden},
      {"_NET_WM_WINDOW_TYPE", &atoms_.netWmWindowType},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &atoms_.typeNormal},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &atoms_.typeDialog},
      {"_NET_WM_WINDOW_TYPE_DESKTOP", &atoms_.typeDesktop},
      {"_NET_WM_WINDOW_TYPE_DOCK", &atoms_.typeDock},
      {"_NET_WM_WINDOW_TYPE_TOOLBAR", &atoms_.typeToolbar},
      {"_NET_WM_WINDOW_TYPE_MENU", &atoms_.typeMenu},
      {"_NET_WM_WINDOW_TYPE_UTILITY", &atoms_.typeUtility},
      {"_NET_WM_WINDOW_TYPE_SPLASH", &atoms_.typeSplash},
      {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &atoms_.typeDropdownMenu},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &atoms_.typePopupMenu},
      {"_NET_WM_WINDOW_TYPE_TOOLTIP", &atoms_.typeTooltip},
      {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &atoms_.typeNotification},
      {"_NET_WM_WINDOW_TYPE_COMBO", &atoms_.typeCombo},
      {"_NET_WM_WINDOW_TYPE_DND", &atoms_.typeDnd},
  };
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const Name& name : names) {
    cookies.push_back(xcb_intern_atom(xcb_, 0, std::strlen(name.text), name.text));
  }
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    auto reply = answer(xcb_, xcb_intern_atom_reply, cookies[i]);
    if (reply) *names[i].atom = reply.reply->atom;
  }
}

void Connection::queryExtensions() {
  // A request of an extension the server lacks breaks the connection: ask which are present
  // first (the four questions travel together).
  for (xcb_extension_t* extension : {&xcb_composite_id, &xcb_res_id, &xcb_damage_id, &xcb_shm_id})
    xcb_prefetch_extension_data(xcb_, extension);
  auto present = [&](xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* info = xcb_get_extension_data(xcb_, extension);
    return info != nullptr && info->present;
  };
  bool compositePresent = present(&xcb_composite_id);
  bool resourcePresent = present(&xcb_res_id);
  bool damagePresent = present(&xcb_damage_id);
  bool shmPresent = present(&xcb_shm_id);

  std::optional<xcb_composite_query_version_cookie_t> composite;
  std::optional<xcb_res_query_version_cookie_t> resource;
  std::optional<xcb_damage_query_version_cookie_t> damage;
  std::optional<xcb_shm_query_version_cookie_t> shm;
  if (compositePresent) composite = xcb_composite_query_version(xcb_, 0, 4);
  if (resourcePresent) resource = xcb_res_query_version(xcb_, 1, 2);
  if (damagePresent) damage = xcb_damage_query_version(xcb_, 1, 1);
  if (shmPresent) shm = xcb_shm_query_version(xcb_);

  if (composite) {
    auto version = answer(xcb_, xcb_composite_query_version_reply, *composite);
    hasComposite_ =
        version && (version.reply->major_version > 0 || version.reply->minor_version >= 2);
  }
  if (resource) hasResource_ = bool(answer(xcb_, xcb_res_query_version_reply, *resource));
  if (damage) {
    hasDamage_ = bool(answer(xcb_, xcb_damage_query_version_reply, *damage));
    // A connection that broke since the question above has no extension data any more.
    const xcb_query_extension_reply_t* info = xcb_get_extension_data(xcb_, &xcb_damage_id);
    if (info == nullptr) hasDamage_ = false;
    if (hasDamage_) damageEventBase_ = info->first_event;
  }
  if (shm) sharedMemoryUsable_ = bool(answer(xcb_, xcb_shm_query_version_reply, *shm));
}

namespace {

struct Box {
  int x0, y0, x1, y1;
  bool meets(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
  bool inside(const Box& other) const {
    return x0 >= other.x0 && y0 >= other.y0 && x1 <= other.x1 && y1 <= other.y1;
  }
};

}  // namespace

void Connection::redirectTopLevels() {
  if (!hasComposite_) return;
  // Once redirected, a shown window's parts that were hidden (covered or off screen) hold
  // background until its application repaints them. Note such windows, with a damage object
  // each, so that their first capture can wait for that repaint.
  std::vector<xcb_window_t> partlyHidden;
  if (auto tree = answer(xcb_, xcb_query_tree_reply, xcb_query_tree(xcb_, root()))) {
    xcb_window_t* children = xcb_query_tree_children(tree.reply.get());
    int count = xcb_query_tree_children_length(tree.reply.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < count; ++i) {
      attributeCookies.push_back(xcb_get_window_attributes(xcb_, children[i]));
      geometryCookies.push_back(xcb_get_geometry(xcb_, children[i]));
    }
    std::vector<std::optional<Box>> shown(count);  // bottom to top
    for (int i = 0; i < count; ++i) {
      auto attributes = answer(xcb_, xcb_get_window_attributes_reply, attributeCookies[i]);
      auto geometry = answer(xcb_, xcb_get_geometry_reply, geometryCookies[i]);
      if (!attributes || !geometry || attributes.reply->map_state != XCB_MAP_STATE_VIEWABLE ||
          attributes.reply->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        continue;
      int outer = 2 * geometry.reply->border_width;
      shown[i] = Box{geometry.reply->x, geometry.reply->y,
                     geometry.reply->x + geometry.reply->width + outer,
                     geometry.reply->y + geometry.reply->height + outer};
    }
    const Box screen{0, 0, screenWidth(), screenHeight()};
    for (int i = 0; i < count; ++i) {
      if (!shown[i]) continue;
      bool hidden = !shown[i]->inside(screen);
      for (int above = i + 1; above < count && !hidden; ++above) {
        hidden = shown[above] && shown[above]->meets(*shown[i]);
      }
      if (hidden) partlyHidden.push_back(children[i]);
    }
  }
  xcb_void_cookie_t redirect =
      xcb_composite_redirect_subwindows_checked(xcb_, root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  if (ErrorReply error{xcb_request_check(xcb_, redirect)}) {
    hasComposite_ = false;
    return;
  }
  redirectedAt_ = std::chrono::steady_clock::now();
  if (!hasDamage_) return;
  for (xcb_window_t window : partlyHidden) {
    xcb_damage_damage_t damage = xcb_generate_id(xcb_);
    // Every change is reported: the redirect's own damage first, then the repaint.
    xcb_damage_create(xcb_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    awaitingRepaint_[window] = PendingRepaint{damage, false};
  }
  xcb_flush(xcb_);
}

void Connection::drainEvents() {
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(xcb_)}) {
    if (!hasDamage_ || (event->response_type & 0x7f) != damageEventBase_ + XCB_DAMAGE_NOTIFY)
      continue;
    auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
    auto found = awaitingRepaint_.find(notify->drawable);
    if (found == awaitingRepaint_.end()) continue;
    // The first batch of rectangles (the last one lacks the "more" bit) is the redirect's.
    if (!found->second.redirectSeen) {
      if (!(notify->level & 0x80)) found->second.redirectSeen = true;
      continue;
    }
    xcb_damage_destroy(xcb_, found->second.damage);
    awaitingRepaint_.erase(found);
  }
  // Past the grace period nobody waits for a repaint any more, and every drawing of a watched
  // window would keep sending events: stop watching.
  if (!awaitingRepaint_.empty() &&
      std::chrono::steady_clock::now() >= redirectedAt_ + kRepaintGrace) {
    for (const auto& [window, pending] : awaitingRepaint_) xcb_damage_destroy(xcb_, pending.damage);
    awaitingRepaint_.clear();
    xcb_flush(xcb_);
  }
}

void Connection::awaitRepaint(xcb_window_t topLevel) {
  if (!awaitingRepaint_.contains(topLevel)) return;
  const auto deadline = redirectedAt_ + kRepaintGrace;
  xcb_flush(xcb_);
  while (true) {
    drainEvents();
    if (!awaitingRepaint_.contains(topLevel) || broken()) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd descriptor{xcb_get_file_descriptor(xcb_), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
  }
  if (auto found = awaitingRepaint_.find(topLevel); found != awaitingRepaint_.end()) {
    xcb_damage_destroy(xcb_, found->second.damage);
    awaitingRepaint_.erase(found);
  }
}

bool Connection::pixelFormatIs32Bit(int depth) const {
  const xcb_setup_t* setup = xcb_get_setup(xcb_);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
  for (; it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
  }
  return false;
}

Result<RawPixels> Connection::readPixels(xcb_drawable_t drawable, int depth, int x, int y,
                                         int width, int height, const std::string& what) {
  if (!pixelFormatIs32Bit(depth)) {
    return Error::failure("x11: " + what + ": unsupported pixel format of depth " +
                          std::to_string(depth));
  }
  bool sharedMemoryFailed = false;
  if (sharedMemoryUsable_ && std::size_t(width) * height * 4 <= kLargestSharedRead) {
    if (auto pixels = readThroughSharedMemory(drawable, x, y, width, height)) {
      return std::move(*pixels);
    }
    if (broken()) return requestError(what, nullptr);
    sharedMemoryFailed = true;
  }
  auto image =
      answer(xcb_, xcb_get_image_reply,
             xcb_get_image(xcb_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u));
  if (!image) return requestError(what, image.error.get());
  // The plain read worked where shared memory did not (a display on another host): stop trying.
  if (sharedMemoryFailed) sharedMemoryUsable_ = false;
  std::size_t stride = std::size_t(width) * 4;
  if (std::size_t(xcb_get_image_data_length(image.reply.get())) < stride * height) {
    return Error::failure("x11: " + what + ": short image reply");
  }
  RawPixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.stride = stride;
  pixels.bytes = {xcb_get_image_data(image.reply.get()), stride * height};
  pixels.owner.reset(image.reply.release());
  return pixels;
}

std::optional<RawPixels> Connection::readThroughSharedMemory(xcb_drawable_t drawable, int x, int y,
                                                             int width, int height) {
  std::size_t size = std::size_t(width) * height * 4;
  if (!ensureSharedMemory(size)) return std::nullopt;
  auto image = answer(xcb_, xcb_shm_get_image_reply,
                      xcb_shm_get_image(xcb_, drawable, x, y, width, height, ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment_, 0));
  if (!image) return std::nullopt;
  RawPixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.stride = std::size_t(width) * 4;
  pixels.bytes = {static_cast<const std::uint8_t*>(shmAddress_), size};
  return pixels;
}

bool Connection::ensureSharedMemory(std::size_t size) {
  if (shmAddress_ != nullptr && shmSize_ >= size && shmSize_ - size <= kSpareSharedMemory) {
    return true;
  }
  releaseSharedMemory();
  int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  xcb_shm_seg_t segment = xcb_generate_id(xcb_);
  ErrorReply error{xcb_request_check(xcb_, xcb_shm_attach_checked(xcb_, segment, id, 0))};
  // Marked for removal at once: the segment lives while attached and never outlives us.
  shmctl(id, IPC_RMID, nullptr);
  if (error || broken()) {
    shmdt(address);
    // A server that cannot attach (another host, another user) never will: read plainly.
    sharedMemoryUsable_ = false;
    return false;
  }
  shmSegment_ = segment;
  shmAddress_ = address;
  shmSize_ = size;
  return true;
}

void Connection::releaseSharedMemory() {
  if (shmAddress_ == nullptr) return;
  if (!broken()) xcb_shm_detach(xcb_, shmSegment_);
  shmdt(shmAddress_);
  shmAddress_ = nullptr;
  shmSize_ = 0;
}

Display& Display::shared() {
  static Display* display = new Display();  // never destroyed: worker threads may still use it
  return *display;
}

Display::Lease::Lease(Display& display, std::unique_lock<std::mutex> lock)
    : display_(&display), lock_(std::move(lock)) {
  Display& d = *display_;
  if (d.connection_ && !d.connection_->alive()) d.connection_.reset();
  if (!d.connection_) d.connection_ = Connection::open();
  connection_ = d.connection_.get();
}

Display::Lease::~Lease() {
  if (!lock_.owns_lock()) return;
  if (display_->connection_ && display_->connection_->broken()) display_->connection_.reset();
}

Display::Lease Display::acquire() {
  return Lease(*this, std::unique_lock(mutex_));
}

}  // namespace wintext::x11
