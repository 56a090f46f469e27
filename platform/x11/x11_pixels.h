#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/x11/x11_reply.h"

namespace wintext::x11 {

/// An image read from the server: rows of 32-bit pixels, B, G, R, X/A in memory order.
struct RawPixels {
  int width = 0;
  int height = 0;
  /// Bytes per row of `bytes`.
  std::size_t stride = 0;
  std::span<const std::uint8_t> bytes;
  /// Keeps `bytes` alive when they live in a reply.
  Reply<void> owner;
};

/// RGBA pixels of server pixels (B, G, R, X/A in memory). Alpha is dropped, which flattens
/// premultiplied ARGB windows onto black: the image is opaque.
std::vector<std::uint8_t> rgbaFromServerPixels(const RawPixels& pixels);

/// Reads pixels of one connection's drawables: through a shared memory segment when the server
/// offers MIT-SHM and can attach one (a local server), else through plain GetImage. Owns the
/// segment, which it gives up when destroyed: destroy it before the connection closes.
class PixelReader {
 public:
  /// `sharedMemory`: the server offers MIT-SHM.
  PixelReader(xcb_connection_t* c, bool sharedMemory) : c_(c), sharedMemoryUsable_(sharedMemory) {}
  ~PixelReader() { releaseSharedMemory(); }
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  /// Reads the rectangle (x, y, width, height) of `drawable` (of depth `depth`) through shared
  /// memory when the server offers it, else through a plain GetImage; reads beyond 64 MiB always
  /// take GetImage. The one segment kept is made afresh for a read that needs more, or over 1 MiB
  /// less, so that the pages of a larger read do not stay resident. The pixels stay valid until the
  /// next read. Fails with a description naming `what` when the server refuses or is gone.
  Result<RawPixels> read(xcb_drawable_t drawable, int depth, int x, int y, int width, int height,
                         const std::string& what);

  /// Reads through plain GetImage only (for measurements); shared memory stays off for the life
  /// of this reader.
  void avoidSharedMemory() {
    releaseSharedMemory();
    sharedMemoryUsable_ = false;
  }

 private:
  bool broken() const { return xcb_connection_has_error(c_) != 0; }
  bool pixelFormatIs32Bit(int depth) const;
  std::optional<RawPixels> readThroughSharedMemory(xcb_drawable_t drawable, int x, int y, int width,
                                                   int height);
  bool ensureSharedMemory(std::size_t size);
  void releaseSharedMemory();

  xcb_connection_t* c_;
  bool sharedMemoryUsable_;
  std::uint32_t shmSegment_ = 0;
  void* shmAddress_ = nullptr;
  std::size_t shmSize_ = 0;
};

}  // namespace wintext::x11
