// Image reading, writing, cutting and scaling with Leptonica.

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_functions.h"
#include "platform/leptonica/leptonica_support.h"

namespace wintext {
namespace {

/// Leptonica's 32-bit pixels are one word per pixel, red in the most significant byte.
Image imageFromPix32(PIX* pix) {
  const int width = pixGetWidth(pix);
  const int height = pixGetHeight(pix);
  const int wordsPerLine = pixGetWpl(pix);
  const l_uint32* data = pixGetData(pix);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const l_uint32* line = data + static_cast<std::size_t>(y) * wordsPerLine;
    for (int x = 0; x < width; ++x) {
      const l_uint32 word = line[x];
      *out++ = static_cast<std::uint8_t>(word >> 24);
      *out++ = static_cast<std::uint8_t>(word >> 16);
      *out++ = static_cast<std::uint8_t>(word >> 8);
      *out++ = static_cast<std::uint8_t>(word);
    }
  }
  return Image(width, height, std::move(rgba));
}

}  // namespace

void silenceLeptonica() {
  static std::once_flag once;
  std::call_once(once, [] {
    setMsgSeverity(L_SEVERITY_NONE);
    leptSetStderrHandler([](const char*) {});
  });
}

PixPtr pixFromImage(const Image& image) {
  silenceLeptonica();
  PixPtr pix(pixCreate(image.width(), image.height(), 32));
  if (!pix) return nullptr;
  pixSetSpp(pix.get(), 4);
  const int wordsPerLine = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  const std::uint8_t* in = image.rgba().data();
  for (int y = 0; y < image.height(); ++y) {
    l_uint32* line = data + static_cast<std::size_t>(y) * wordsPerLine;
    for (int x = 0; x < image.width(); ++x, in += 4) {
      line[x] = (l_uint32{in[0]} << 24) | (l_uint32{in[1]} << 16) | (l_uint32{in[2]} << 8) | in[3];
    }
  }
  return pix;
}

std::optional<Image> imageFromPix(PIX* pix) {
  if (pix == nullptr || pixGetWidth(pix) <= 0 || pixGetHeight(pix) <= 0) return std::nullopt;
  PixPtr rgb;
  if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4) {
    // Flatten transparency onto white, the way a viewer shows such a file.
    rgb.reset(pixAlphaBlendUniform(pix, 0xffffff00));
  } else {
    rgb.reset(pixConvertTo32(pix));
  }
  if (!rgb) return std::nullopt;
  pixSetSpp(rgb.get(), 3);
  // The alpha byte of a 3-sample pixel is undefined; make every pixel opaque.
  if (pixSetComponentArbitrary(rgb.get(), L_ALPHA_CHANNEL, 255) != 0) return std::nullopt;
  return imageFromPix32(rgb.get());
}

std::optional<Image> readImageFile(const std::string& path) {
  silenceLeptonica();
  // The header tells the size before any pixel is decoded, so a huge file costs nothing.
  l_int32 width = 0, height = 0;
  if (pixReadHeader(path.c_str(), nullptr, &width, &height, nullptr, nullptr, nullptr) != 0 ||
      !isAllowedImageSize(width, height)) {
    return std::nullopt;
  }
  PixPtr pix(pixRead(path.c_str()));
  if (!pix) return std::nullopt;
  return imageFromPix(pix.get());
}

bool writePngFile(const Image& image, const std::string& path) {
  PixPtr pix = pixFromImage(image);
  if (!pix) return false;
  pixSetSpp(pix.get(), 3);
  return pixWritePng(path.c_str(), pix.get(), 0.0) == 0;
}

std::optional<Image> cutImage(const Image& image, int x, int y, int width, int height) {
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > image.width() - width ||
      y > image.height() - height) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t sourceRowBytes = static_cast<std::size_t>(image.width()) * 4;
  const std::uint8_t* source = image.rgba().data() + y * sourceRowBytes + std::size_t(x) * 4;
  for (int row = 0; row < height; ++row) {
    std::copy_n(source + row * sourceRowBytes, rowBytes, rgba.data() + row * rowBytes);
  }
  return Image(width, height, std::move(rgba));
}

std::optional<Image> scaleImage(const Image& image, int width, int height) {
  if (!isAllowedImageSize(width, height)) return std::nullopt;
  PixPtr source = pixFromImage(image);
  if (!source) return std::nullopt;
  pixSetSpp(source.get(), 3);
  const float xFactor = static_cast<float>(width) / image.width();
  const float yFactor = static_cast<float>(height) / image.height();
  // Plain bilinear reads best for recognition. Leptonica sizes its result by rounding
  // factor × size itself, so the result is cut or padded to exactly the size asked for.
  PixPtr scaled(pixScaleLI(source.get(), xFactor, yFactor));
  if (!scaled) return std::nullopt;
  if (pixGetWidth(scaled.get()) != width || pixGetHeight(scaled.get()) != height) {
    PixPtr exact(pixCreate(width, height, 32));
    if (!exact) return std::nullopt;
    pixRasterop(exact.get(), 0, 0, width, height, PIX_SRC, scaled.get(), 0, 0);
    // Pad by repeating the last row and column so no dark edge appears.
    for (int x = pixGetWidth(scaled.get()); x < width; ++x) {
      pixRasterop(exact.get(), x, 0, 1, height, PIX_SRC, exact.get(), x - 1, 0);
    }
    for (int y = pixGetHeight(scaled.get()); y < height; ++y) {
      pixRasterop(exact.get(), 0, y, width, 1, PIX_SRC, exact.get(), 0, y - 1);
    }
    scaled = std::move(exact);
  }
  pixSetSpp(scaled.get(), 3);
  if (pixSetComponentArbitrary(scaled.get(), L_ALPHA_CHANNEL, 255) != 0) return std::nullopt;
  return imageFromPix32(scaled.get());
}

}  // namespace wintext
