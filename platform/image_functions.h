#pragma once

#include <optional>
#include <string>

#include "base/image.h"

// Image files, cutting and scaling, as the image backend provides them (Leptonica on Linux).

namespace wintext {

/// Reads the first image of a file (PNG, JPEG, TIFF, BMP, PNM, GIF, WebP, JPEG 2000 as the backend
/// supports them), flattened to opaque pixels. Nothing when the file is missing, unreadable, not
/// an image or larger than isAllowedImageSize allows. Never prints.
std::optional<Image> readImageFile(const std::string& path);

/// Writes `image` as a PNG file. False when the file cannot be written.
bool writePngFile(const Image& image, const std::string& path);

/// The pixels of the rectangle (x, y, width, height), which must lie inside `image` and have a
/// positive size. Nothing when the backend cannot cut.
std::optional<Image> cutImage(const Image& image, int x, int y, int width, int height);

/// The whole image drawn stretched into width × height pixels with smooth (bilinear)
/// interpolation. Nothing when the backend cannot scale or the size is not allowed.
std::optional<Image> scaleImage(const Image& image, int width, int height);

}  // namespace wintext
