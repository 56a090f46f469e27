#include "platform/x11/x11_pixels.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstring>
#include <utility>

#include "base/bgrx_pixels.h"

namespace wintext::x11 {
namespace {

/// Reads larger than this (a window beyond 5K) go through plain GetImage, whose reply is freed
/// after the read, rather than a shared segment that would stay attached, and resident, after it.
constexpr std::size_t kLargestSharedRead = 64 << 20;

/// A kept segment is reused for a read that needs at most this much less: the pages of a larger
/// read left in it would stay resident for good.
constexpr std::size_t kSpareSharedMemory = 1 << 20;

}  // namespace

std::vector<std::uint8_t> rgbaFromServerPixels(const RawPixels& pixels) {
  return rgbaFromBgrx(pixels.bytes.data(), pixels.width, pixels.height, pixels.stride);
}

bool PixelReader::pixelFormatIs32Bit(int depth) const {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
  for (; it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
  }
  return false;
}

Result<RawPixels> PixelReader::read(xcb_drawable_t drawable, int depth, int x, int y, int width,
                                    int height, const std::string& what) {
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
      answer(c_, xcb_get_image_reply,
             xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u));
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

std::optional<RawPixels> PixelReader::readThroughSharedMemory(xcb_drawable_t drawable, int x, int y,
                                                              int width, int height) {
  std::size_t size = std::size_t(width) * height * 4;
  if (!ensureSharedMemory(size)) return std::nullopt;
  auto image = answer(c_, xcb_shm_get_image_reply,
                      xcb_shm_get_image(c_, drawable, x, y, width, height, ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment_, 0));
  if (!image) return std::nullopt;
  RawPixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.stride = std::size_t(width) * 4;
  pixels.bytes = {static_cast<const std::uint8_t*>(shmAddress_), size};
  return pixels;
}

bool PixelReader::ensureSharedMemory(std::size_t size) {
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
  xcb_shm_seg_t segment = xcb_generate_id(c_);
  ErrorReply error{xcb_request_check(c_, xcb_shm_attach_checked(c_, segment, id, 0))};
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

void PixelReader::releaseSharedMemory() {
  if (shmAddress_ == nullptr) return;
  if (!broken()) xcb_shm_detach(c_, shmSegment_);
  shmdt(shmAddress_);
  shmAddress_ = nullptr;
  shmSize_ = 0;
}

}  // namespace wintext::x11
