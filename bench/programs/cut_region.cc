// cut_region IMAGE SCALE MIN_SCALE X Y W H OUT.png
// Writes the cut-out that the reading pipeline would hand to the recogniser for region (X, Y, W,
// H): cut at SCALE and enlarged by MIN_SCALE / SCALE (at most 4). The benchmarks feed these
// cut-outs to other recognisers so that every recogniser sees the same pixels.

#include <cstdio>
#include <cstdlib>

#include "platform/image_functions.h"
#include "reading/geometry.h"

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: cut_region IMAGE SCALE MIN_SCALE X Y W H OUT.png\n");
    return 2;
  }
  const std::optional<wintext::Image> image = wintext::readImageFile(argv[1]);
  if (!image) {
    std::fprintf(stderr, "cut_region: cannot read %s\n", argv[1]);
    return 1;
  }
  const double scale = std::strtod(argv[2], nullptr);
  const double minScale = std::strtod(argv[3], nullptr);
  const wintext::Rect region{std::strtod(argv[4], nullptr), std::strtod(argv[5], nullptr),
                             std::strtod(argv[6], nullptr), std::strtod(argv[7], nullptr)};
  const std::optional<wintext::Crop> cut = wintext::crop(*image, region, scale);
  if (!cut) {
    std::fprintf(stderr, "cut_region: the region holds no pixels\n");
    return 1;
  }
  double factor = minScale / scale;
  if (!(factor < 4)) factor = 4;
  if (!wintext::writePngFile(wintext::enlarge(cut->image, factor), argv[8])) {
    std::fprintf(stderr, "cut_region: cannot write %s\n", argv[8]);
    return 1;
  }
  return 0;
}
