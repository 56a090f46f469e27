/*
 * Turns X window ids and X errors into the text that the backend's messages show.
 */
#include "platform/x11/x11_reply.h"

#include <cstdio>
#include <iterator>

namespace wintext::x11 {

std::string windowName(std::uint32_t window) {
  // The prefix, at most eight hex digits and the terminator need 11 bytes.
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
  // The table is indexed by the core error code, so 3 gives BadWindow; codes past 17, such as
  // those of extensions, are shown as numbers.
  std::string name = error->error_code < std::size(kNames)
                         ? kNames[error->error_code]
                         : "error " + std::to_string(error->error_code);
  return Error::failure("x11: " + what + ": " + name);
}

}  // namespace wintext::x11
