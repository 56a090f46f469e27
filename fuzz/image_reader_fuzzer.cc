// Arbitrary bytes as an image file: reading must give an image or nothing, never crash, hang or
// allocate without bound.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader takes a path; a memory file gives it one without touching the disk.
  static const int file = memfd_create("image", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(file);
  if (file < 0) std::abort();
  if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  std::optional<wintext::Image> image = wintext::readImageFile(path);
  if (image && (image->width() <= 0 || image->height() <= 0 ||
                image->rgba().size() != std::size_t(image->width()) * image->height() * 4)) {
    std::abort();
  }
  return 0;
}
