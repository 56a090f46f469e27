/*
 * Redirects the root's subwindows off screen and tracks which of them still owe a repaint.
 * redirectTopLevels() notes the partly hidden windows, redirects, then puts a damage object on
 * each; drainEvents() reads the resulting notifications, and awaitRepaint() repeats drainEvents()
 * until its window is crossed off or the grace period ends. They share awaitingRepaint_, whose
 * entries each stand for a damage object, so destroying one goes with erasing the other.
 */
#include "platform/x11/x11_redirect.h"

#include <poll.h>
#include <xcb/composite.h>

#include "platform/x11/x11_reply.h"

namespace wintext::x11 {

namespace {

/// How long after the redirect an application is given to repaint what it had hidden.
constexpr std::chrono::milliseconds kRepaintGrace(300);

// Edges in root pixels, with x1 and y1 just outside: boxes spanning 0 to 100 and 100 to 200 touch
// but do not meet.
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

std::vector<xcb_window_t> CompositeRedirect::partlyHiddenTopLevels() {
  std::vector<xcb_window_t> partlyHidden;
  auto tree = answer(c_, xcb_query_tree_reply, xcb_query_tree(c_, screen_->root));
  if (!tree) return partlyHidden;
  xcb_window_t* children = xcb_query_tree_children(tree.reply.get());
  int count = xcb_query_tree_children_length(tree.reply.get());
  std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
  std::vector<xcb_get_geometry_cookie_t> geometryCookies;
  // Requests go out for all children before a reply is awaited, so the lookup does not cost a
  // round trip per window.
  for (int i = 0; i < count; ++i) {
    attributeCookies.push_back(xcb_get_window_attributes(c_, children[i]));
    geometryCookies.push_back(xcb_get_geometry(c_, children[i]));
  }
  std::vector<std::optional<Box>> shown(count);  // bottom to top
  for (int i = 0; i < count; ++i) {
    auto attributes = answer(c_, xcb_get_window_attributes_reply, attributeCookies[i]);
    auto geometry = answer(c_, xcb_get_geometry_reply, geometryCookies[i]);
    if (!attributes || !geometry || attributes.reply->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes.reply->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      continue;
    // The position is that of the border's outer corner, while the width leaves the border out: x
    // 10, width 200 and border 2 end at 214.
    int outer = 2 * geometry.reply->border_width;
    shown[i] =
        Box{geometry.reply->x, geometry.reply->y, geometry.reply->x + geometry.reply->width + outer,
            geometry.reply->y + geometry.reply->height + outer};
  }
  const Box screen{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
  for (int i = 0; i < count; ++i) {
    if (!shown[i]) continue;
    bool hidden = !shown[i]->inside(screen);
    // The tree lists children bottom to top, so only later ones can cover this one; unset entries
    // (unmapped, input-only or gone) cover nothing.
    for (int above = i + 1; above < count && !hidden; ++above) {
      hidden = shown[above] && shown[above]->meets(*shown[i]);
    }
    if (hidden) partlyHidden.push_back(children[i]);
  }
  return partlyHidden;
}

bool CompositeRedirect::redirectTopLevels() {
  // Looked at before the redirect: afterwards every window counts as whole.
  std::vector<xcb_window_t> partlyHidden = partlyHiddenTopLevels();
  // Checked, so that a refusal comes back here rather than in the event queue, where drainEvents()
  // would discard it.
  xcb_void_cookie_t redirect = xcb_composite_redirect_subwindows_checked(
      c_, screen_->root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  if (ErrorReply error{xcb_request_check(c_, redirect)}) return false;
  active_ = true;
  redirectedAt_ = std::chrono::steady_clock::now();
  if (!damageEventBase_) return true;
  for (xcb_window_t window : partlyHidden) {
    xcb_damage_damage_t damage = xcb_generate_id(c_);
    // Every change is reported: the redirect's own damage first, then the repaint.
    xcb_damage_create(c_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    awaitingRepaint_[window] = PendingRepaint{damage, false};
  }
  xcb_flush(c_);
  return true;
}

void CompositeRedirect::drainEvents() {
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
    // The mask strips the bit that marks events sent by another client. Errors have type 0 and are
    // dropped here too.
    if (!damageEventBase_ || (event->response_type & 0x7f) != *damageEventBase_ + XCB_DAMAGE_NOTIFY)
      continue;
    auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
    auto found = awaitingRepaint_.find(notify->drawable);
    if (found == awaitingRepaint_.end()) continue;
    // The first batch of rectangles (the last one lacks the "more" bit) is the redirect's.
    if (!found->second.redirectSeen) {
      if (!(notify->level & 0x80)) found->second.redirectSeen = true;
      continue;
    }
    xcb_damage_destroy(c_, found->second.damage);
    awaitingRepaint_.erase(found);
  }
  // Past the grace period nobody waits for a repaint any more, and every drawing of a watched
  // window would keep sending events: stop watching.
  if (!awaitingRepaint_.empty() &&
      std::chrono::steady_clock::now() >= redirectedAt_ + kRepaintGrace) {
    for (const auto& [window, pending] : awaitingRepaint_) xcb_damage_destroy(c_, pending.damage);
    awaitingRepaint_.clear();
    xcb_flush(c_);
  }
}

void CompositeRedirect::awaitRepaint(xcb_window_t topLevel) {
  if (!awaitingRepaint_.contains(topLevel)) return;
  const auto deadline = redirectedAt_ + kRepaintGrace;
  xcb_flush(c_);
  while (true) {
    // Drained before polling: xcb may already hold events it has read, for which the socket would
    // not wake poll().
    drainEvents();
    if (!awaitingRepaint_.contains(topLevel) || broken()) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd descriptor{xcb_get_file_descriptor(c_), POLLIN, 0};
    // The cast cuts off a fraction: 2.7 ms left gives 2, and the added 1 keeps poll() from timing
    // out just before the deadline.
    poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
  }
  // The deadline can pass between drainEvents()'s look at the clock and the one above, which
  // leaves the entry in place.
  if (auto found = awaitingRepaint_.find(topLevel); found != awaitingRepaint_.end()) {
    xcb_damage_destroy(c_, found->second.damage);
    awaitingRepaint_.erase(found);
  }
}

}  // namespace wintext::x11
