#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/result.h"

namespace wintext::x11 {

/// Frees what xcb hands out with malloc (replies, errors, events).
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using ErrorReply = Reply<xcb_generic_error_t>;

/// A reply and the X error that came instead of it; both empty when the connection failed.
template <class T>
struct Answer {
  Reply<T> reply;
  ErrorReply error;
  explicit operator bool() const { return reply != nullptr; }
};

/// Waits for the reply of `cookie` with `replyFunction` (one of xcb's *_reply functions), reading
/// an X error as a value.
template <class T, class Cookie>
Answer<T> answer(xcb_connection_t* c,
                 T* (*replyFunction)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                 Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  T* reply = replyFunction(c, cookie, &error);
  return Answer<T>{Reply<T>(reply), ErrorReply(error)};
}

/// "0x..." for a window id, as messages show it.
std::string windowName(std::uint32_t window);

/// "x11: <what>: <reason>" for an X error, or for a lost connection when `error` is null.
Error requestError(const std::string& what, const xcb_generic_error_t* error);

}  // namespace wintext::x11
