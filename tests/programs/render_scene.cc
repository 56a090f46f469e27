// render_scene SCENE.json OUT.png [--scale N]
// Draws a scene (see scene.h) into a PNG file, N times larger for a high-density screen.

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/programs/scene.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--scale")) {
    std::fprintf(stderr, "usage: render_scene SCENE.json OUT.png [--scale N]\n");
    return 2;
  }
  double scale = argc == 5 ? std::strtod(argv[4], nullptr) : 1.0;
  // Text that is no number parses as 0, and the negated test also catches NaN, so these and
  // negative factors all fall back to 1.
  if (!(scale > 0)) scale = 1.0;
  wintext::scene::Scene scene;
  try {
    scene = wintext::scene::loadScene(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "render_scene: %s\n", error.what());
    return 1;
  }
  // Adding 0.5 before the cast rounds to the nearest pixel: a 333 wide scene at scale 1.5 gives
  // 499.5, hence 500.
  int width = static_cast<int>(scene.width * scale + 0.5);
  int height = static_cast<int>(scene.height * scale + 0.5);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  wintext::scene::drawScene(cr, scene, scale);
  cairo_destroy(cr);
  // Cairo keeps an error in the surface, so a surface that could not be created also reports its
  // failure here.
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "render_scene: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
