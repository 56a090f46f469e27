#include "platform/reuse/pixel_key.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

namespace wintext {
namespace {

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

/// Feeds a number as its 8 bytes, so that the shape is part of the digest: the same bytes in
/// rows of another length are another picture.
void update(EVP_MD_CTX* context, std::uint64_t number) {
  EVP_DigestUpdate(context, &number, sizeof number);
}

}  // namespace

PixelKey::PixelKey(const std::uint8_t* first, std::size_t rowBytes, std::size_t stride, int rows,
                   const std::string& context) {
  // Allocation of a digest context fails only when memory runs out; std::bad_alloc is what the
  // rest of the helper sees then too.
  DigestContext digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
  update(digest.get(), rowBytes);
  update(digest.get(), static_cast<std::uint64_t>(rows));
  if (stride == rowBytes) {
    EVP_DigestUpdate(digest.get(), first, rowBytes * static_cast<std::size_t>(rows));
  } else {
    for (int row = 0; row < rows; ++row) {
      EVP_DigestUpdate(digest.get(), first + static_cast<std::size_t>(row) * stride, rowBytes);
    }
  }
  update(digest.get(), context.size());
  EVP_DigestUpdate(digest.get(), context.data(), context.size());
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest.get(), digest_.data(), &length);
}

PixelKey PixelKey::of(const Image& image, const std::string& context) {
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(image.width());
  return PixelKey(image.rgba().data(), rowBytes, rowBytes, image.height(), context);
}

}  // namespace wintext
