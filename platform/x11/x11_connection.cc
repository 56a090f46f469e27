/*
 * Opens the process's X connection, learns its atoms and extensions once, and lends it to one user
 * at a time. Each lease first checks that the connection still works and replaces it if not, so
 * callers see either a connection that has just answered or an empty lease. A connection that
 * breaks during a lease is discarded before the mutex is released.
 */
#include "platform/x11/x11_connection.h"

#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/res.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace wintext::x11 {

namespace {

// Walks the screens in the setup data to the one with the given index; an index past the last
// screen gives null.
xcb_screen_t* screenNumber(xcb_connection_t* c, int number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
    if (i == number) return it.data;
  }
  return nullptr;
}

std::string localHostName() {
  // The buffer is zeroed and its last byte is kept from gethostname, so the name stays terminated
  // even if it is cut short.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

Atoms internAtoms(xcb_connection_t* c) {
  struct Name {
    const char* text;
    xcb_atom_t Atoms::*member;
  };
#define WINTEXT_X11_ATOM_NAME(member, name) Name{name, &Atoms::member},
  // One macro list yields both the atom's text and the member that receives it, so the two cannot
  // drift apart. The cookies below follow the order of this array.
  static constexpr Name kNames[] = {WINTEXT_X11_ATOMS(WINTEXT_X11_ATOM_NAME)};
#undef WINTEXT_X11_ATOM_NAME
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const Name& name : kNames) {
    cookies.push_back(xcb_intern_atom(c, 0, std::strlen(name.text), name.text));
  }
  Atoms atoms;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    auto reply = answer(c, xcb_intern_atom_reply, cookies[i]);
    // An atom whose request failed keeps its default of XCB_NONE.
    if (reply) atoms.*kNames[i].member = reply.reply->atom;
  }
  return atoms;
}

Extensions queryExtensions(xcb_connection_t* c) {
  // A request of an extension the server lacks breaks the connection: ask which are present
  // first (the four questions travel together).
  for (xcb_extension_t* extension : {&xcb_composite_id, &xcb_res_id, &xcb_damage_id, &xcb_shm_id})
    xcb_prefetch_extension_data(c, extension);
  auto present = [&](xcb_extension_t* extension) {
    // This call waits for the prefetched answer if it has not arrived yet, and returns null on a
    // broken connection.
    const xcb_query_extension_reply_t* info = xcb_get_extension_data(c, extension);
    return info != nullptr && info->present;
  };
  std::optional<xcb_composite_query_version_cookie_t> composite;
  std::optional<xcb_res_query_version_cookie_t> resource;
  std::optional<xcb_damage_query_version_cookie_t> damage;
  std::optional<xcb_shm_query_version_cookie_t> shm;
  if (present(&xcb_composite_id)) composite = xcb_composite_query_version(c, 0, 4);
  if (present(&xcb_res_id)) resource = xcb_res_query_version(c, 1, 2);
  if (present(&xcb_damage_id)) damage = xcb_damage_query_version(c, 1, 1);
  if (present(&xcb_shm_id)) shm = xcb_shm_query_version(c);

  Extensions extensions;
  if (composite) {
    auto version = answer(c, xcb_composite_query_version_reply, *composite);
    // Naming a window's pixmap needs Composite 0.2, so 0.1 is refused while 0.4 and 1.0 pass.
    extensions.composite =
        version && (version.reply->major_version > 0 || version.reply->minor_version >= 2);
  }
  if (resource) extensions.resource = bool(answer(c, xcb_res_query_version_reply, *resource));
  if (damage && answer(c, xcb_damage_query_version_reply, *damage)) {
    // A connection that broke since the question above has no extension data any more.
    if (const xcb_query_extension_reply_t* info = xcb_get_extension_data(c, &xcb_damage_id)) {
      // Extension events are numbered from a base the server picks, so damage events can only be
      // recognised relative to this value.
      extensions.damageEventBase = info->first_event;
    }
  }
  if (shm) extensions.sharedMemory = bool(answer(c, xcb_shm_query_version_reply, *shm));
  return extensions;
}

}  // namespace

// redirect_ and pixels_ are built from extensions_, so extensions_ must be declared before them in
// the class: members are initialised in declaration order.
Connection::Connection(xcb_connection_t* c, const xcb_screen_t* screen, std::string displayName)
    : xcb_(c),
      screen_(screen),
      displayName_(std::move(displayName)),
      hostName_(localHostName()),
      atoms_(internAtoms(c)),
      extensions_(queryExtensions(c)),
      redirect_(c, screen, extensions_.damageEventBase),
      pixels_(c, extensions_.sharedMemory) {}

std::unique_ptr<Connection> Connection::open() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return nullptr;
  int number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &number);
  // xcb_connect returns an object even when it fails, and that object must still be released with
  // xcb_disconnect.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_t* screen = screenNumber(c, number);
  if (screen == nullptr) {
    xcb_disconnect(c);
    return nullptr;
  }
  // From here the Connection owns the xcb handle, so the later failure path only has to drop the
  // pointer.
  std::unique_ptr<Connection> connection(new Connection(c, screen, display));
  if (connection->extensions_.composite) connection->redirect_.redirectTopLevels();
  if (connection->broken()) return nullptr;
  return connection;
}

bool Connection::alive() {
  const char* display = std::getenv("DISPLAY");
  // A changed $DISPLAY counts as not alive, which makes the next lease connect to the new display.
  if (broken() || display == nullptr || displayName_ != display) return false;
  redirect_.drainEvents();
  // One round trip notices a server that went away since the last use, so that a restarted
  // server is picked up by this use rather than failing it.
  return bool(answer(xcb(), xcb_get_input_focus_reply, xcb_get_input_focus(xcb())));
}

Display& Display::shared() {
  static Display* display = new Display();  // never destroyed: worker threads may still use it
  return *display;
}

Display::Lease::Lease(Display& display, std::unique_lock<std::mutex> lock)
    : display_(&display), lock_(std::move(lock)) {
  Display& d = *display_;
  // The lock is already held here, so checking, dropping and reopening cannot overlap with another
  // lease. If opening fails, connection_ stays null and the lease tests as false.
  if (d.connection_ && !d.connection_->alive()) d.connection_.reset();
  if (!d.connection_) d.connection_ = Connection::open();
  connection_ = d.connection_.get();
}

Display::Lease::~Lease() {
  // A moved-from lease no longer owns the lock and must not touch the shared connection. In the
  // owning lease this body runs before lock_ is destroyed, so the reset still happens under the
  // mutex.
  if (!lock_.owns_lock()) return;
  if (display_->connection_ && display_->connection_->broken()) display_->connection_.reset();
}

Display::Lease Display::acquire() {
  // Blocks until the current lease ends. A thread that holds a lease must not acquire a second
  // one, because the mutex is not recursive.
  return Lease(*this, std::unique_lock(mutex_));
}

}  // namespace wintext::x11
