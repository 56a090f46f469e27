// Writes one image in every file format the image reader takes, as seeds for fuzzing the reader:
//   image_formats IN.png OUT_DIR

#include <leptonica/allheaders.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: image_formats IN.png OUT_DIR\n");
    return 2;
  }
  PIX* pix = pixRead(argv[1]);
  if (!pix) {
    std::fprintf(stderr, "image_formats: cannot read %s\n", argv[1]);
    return 1;
  }
  const struct {
    const char* name;
    int format;
  } formats[] = {{"png", IFF_PNG},      {"jpg", IFF_JFIF_JPEG}, {"bmp", IFF_BMP},
                 {"tif", IFF_TIFF_ZIP}, {"pnm", IFF_PNM},       {"gif", IFF_GIF},
                 {"webp", IFF_WEBP},    {"jp2", IFF_JP2}};
  int failures = 0;
  for (const auto& format : formats) {
    std::string path = std::string(argv[2]) + "/seed." + format.name;
    if (pixWrite(path.c_str(), pix, format.format) != 0) {
      std::fprintf(stderr, "image_formats: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  pixDestroy(&pix);
  return failures ? 1 : 0;
}
