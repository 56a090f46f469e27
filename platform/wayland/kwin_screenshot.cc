/*
 * Fetches one window's pixels from KWin over D-Bus and a pipe. The call hands over the pipe's
 * write end and the reply describes the image's shape; the pixels are then read from the other end
 * and turned from BGRX into RGBA. The order matters: the local write end closes after the call and
 * before the reading, and the shape is checked before it sizes a buffer. The authorisation probe
 * makes the same call for a window that cannot exist and looks only at the error's name.
 */
#include "platform/wayland/kwin_screenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "base/bgrx_pixels.h"

namespace wintext::wayland {

namespace {

constexpr auto kCaptureTimeout = std::chrono::seconds(10);
constexpr const char* kNotAuthorised = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";
constexpr const char* kNoWindow = "{00000000-0000-0000-0000-000000000000}";

// QImage formats KWin hands out: RGB32, ARGB32 and ARGB32_Premultiplied all lay a pixel out as
// B, G, R, X/A in memory on little-endian machines.
constexpr std::int64_t kRgb32 = 4;
constexpr std::int64_t kArgb32Premultiplied = 6;

/// Both ends of a pipe, each closed when no longer needed.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    // pipe2 makes both ends or neither, so ok() need test only one. O_CLOEXEC keeps a child
    // process from inheriting the write end, which would hold back the end of file.
    if (pipe2(ends, O_CLOEXEC) == 0) read_ = ends[0], write_ = ends[1];
  }
  ~Pipe() {
    closeWriteEnd();
    if (read_ >= 0) ::close(read_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read_ >= 0; }
  int readEnd() const { return read_; }
  int writeEnd() const { return write_; }
  void closeWriteEnd() {
    if (write_ >= 0) ::close(write_);
    // Marks the end as closed, so that the destructor does not close the number again after
    // something else has been given it.
    write_ = -1;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// The error name stays empty when the message could not be built, and is filled only when the bus
// call itself failed.
struct CallOutcome {
  Result<Message> reply;
  std::string errorName;
};

/// Calls CaptureWindow with the pipe's write end. Bus errors keep their name for the caller.
CallOutcome callCaptureWindow(SessionBus& bus, const std::string& internalId, int pipe) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &raw, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                     "org.kde.KWin.ScreenShot2", "CaptureWindow") < 0)
    return {Error::failure("kwin: cannot make a CaptureWindow call"), {}};
  Message call(raw);
  // The 4 counts the dictionary's entries, each a key, a type and a value, and must change with
  // them. sd-bus duplicates the descriptor it appends, so the caller still owns and closes its
  // own.
  if (sd_bus_message_append(raw, "sa{sv}h", internalId.c_str(), 4, "include-decoration", "b", 1,
                            "include-cursor", "b", 0, "include-shadow", "b", 0, "native-resolution",
                            "b", 0, pipe) < 0)
    return {Error::failure("kwin: cannot make a CaptureWindow call"), {}};
  sd_bus_message* reply = nullptr;
  CallError error;
  const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(kCaptureTimeout);
  int r = sd_bus_call(bus.get(), raw, timeout.count(), error.get(), &reply);
  Message owned(reply);
  if (r < 0) return {Error::failure("kwin: CaptureWindow: " + error.describe(r)), error.name()};
  return {std::move(owned), {}};
}

/// Reads exactly `size` bytes from `fd`, waiting at most kCaptureTimeout for each piece.
Result<std::vector<std::uint8_t>> readAll(int fd, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t got = 0;
  while (got < size) {
    pollfd ready{fd, POLLIN, 0};
    const int waitMs = int(std::chrono::milliseconds(kCaptureTimeout).count());
    if (poll(&ready, 1, waitMs) <= 0) return Error::failure("kwin: the window's pixels never came");
    ssize_t n = ::read(fd, bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of file: the writer closed before `size` bytes had come.
    if (n <= 0) return Error::failure("kwin: the window's pixels came short");
    got += std::size_t(n);
  }
  return bytes;
}

}  // namespace

Result<Image> captureKWinWindow(SessionBus& bus, const std::string& internalId) {
  Pipe pipe;
  if (!pipe.ok()) return Error::failure("kwin: cannot make a pipe");
  CallOutcome outcome = callCaptureWindow(bus, internalId, pipe.writeEnd());
  // KWin holds its own copy of the write end: ours goes, so that the read ends where KWin's ends.
  pipe.closeWriteEnd();
  // Tested before the reply, which is an error in this case too: the general return below would
  // hide that permission is what is missing.
  if (outcome.errorName == kNotAuthorised) return Error::screenRecordingPermission();
  if (!outcome.reply) return outcome.reply.error();

  Result<nlohmann::json> shape = readVariantDictionary(outcome.reply->get());
  if (!shape) return shape.error();
  // Gives -1 for an entry that is missing or no integer, so that a missing format fails the range
  // check below and a missing stride the row check.
  auto number = [&shape](const char* key) -> std::int64_t {
    auto found = shape->find(key);
    return found != shape->end() && found->is_number_integer() ? found->get<std::int64_t>() : -1;
  };
  auto type = shape->find("type");
  const std::int64_t width = number("width"), height = number("height"), stride = number("stride");
  const std::int64_t format = number("format");
  if (type == shape->end() || *type != "raw" || format < kRgb32 || format > kArgb32Premultiplied)
    return Error::failure("kwin: the window image comes in a format this helper cannot read");
  if (!isAllowedImageSize(width, height) || stride < width * 4)
    return Error::failure("kwin: the window image has an unusable size");
  // Rows may be padded, so the stride counts and not the width: 100 by 50 pixels at 416 bytes a
  // row are 20,800 bytes to read, though the pixels fill only 20,000.
  Result<std::vector<std::uint8_t>> bytes = readAll(pipe.readEnd(), std::size_t(stride * height));
  if (!bytes) return bytes.error();
  return Image(int(width), int(height),
               rgbaFromBgrx(bytes->data(), int(width), int(height), std::size_t(stride)));
}

bool kwinAuthorisesCapture(SessionBus& bus) {
  Pipe pipe;
  if (!pipe.ok()) return false;
  CallOutcome outcome = callCaptureWindow(bus, kNoWindow, pipe.writeEnd());
  // Any other outcome counts as no, a timeout or an absent KWin included.
  return outcome.errorName == "org.kde.KWin.ScreenShot2.Error.InvalidWindow";
}

}  // namespace wintext::wayland
