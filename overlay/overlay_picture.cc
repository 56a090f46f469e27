/*
 * Turns an image into the annotated picture by way of a cairo surface. The pixels are copied in,
 * painted at unit size, covered by the grid and, when region records are given, by the marks and a
 * legend, then copied out again. One cairo context runs through all the steps and the Labeller
 * borrows it, so steps that change its state save and restore it. Later drawing covers earlier
 * drawing, which makes the order of the calls part of the result. Records of the wrong shape are
 * passed over and do not fail the picture.
 */
#include "overlay/overlay_picture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace wintext {
namespace {

// Cairo's create functions return an error object instead of null, and that object has to be
// destroyed too, so failed surfaces and contexts are owned in the same way.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
// Fits the layout because it is a GObject. A font description is not one and needs its own free
// function.
struct ObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Layout = std::unique_ptr<PangoLayout, ObjectDeleter>;
using Font = std::unique_ptr<PangoFontDescription, FontDeleter>;

constexpr int kLabelPixelSize = 10;

// Splits 0xRRGGBB into fractions: 0xffd000 gives 1.0, 208/255 and 0. It replaces the context's
// current source, including a surface set as the source before.
void setColour(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                        (rgb & 0xff) / 255.0, alpha);
}

// Cairo keeps pixels premultiplied in native-endian 32-bit words; an Image keeps them straight, as
// R, G, B, A bytes.
Surface surfaceFromImage(const Image& image) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Cairo must finish any pending drawing before its pixels are touched directly.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::span<const std::uint8_t> rgba = image.rgba();
  for (int y = 0; y < image.height(); ++y) {
    // Rows are found by cairo's stride, which need not equal width times 4. The product is
    // computed in a wide type so that a large picture cannot overflow int.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width(); ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * image.width() + x) * 4];
      const std::uint32_t a = p[3];
      // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      // The result never exceeds the alpha, as cairo's format demands.
      auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (premultiplied(p[0]) << 16) | (premultiplied(p[1]) << 8) |
               premultiplied(p[2]);
    }
  }
  // Tells cairo that the pixels changed behind its back; otherwise it might use stale contents.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The picture is painted on an opaque background, so its pixels need no unpremultiplying.
Image imageFromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // Shifting the whole word gives the right channel on either byte order, as cairo's words are
      // native-endian.
      p[0] = (row[x] >> 16) & 0xff;
      p[1] = (row[x] >> 8) & 0xff;
      p[2] = row[x] & 0xff;
      p[3] = 0xff;
    }
  }
  return Image(width, height, std::move(rgba));
}

// Measures and draws short texts with one reused layout. The context is borrowed, so it has to be
// alive for each draw().
class Labeller {
 public:
  explicit Labeller(cairo_t* cr)
      : cr_(cr), layout_(pango_cairo_create_layout(cr)), font_(pango_font_description_new()) {
    pango_font_description_set_family(font_.get(), "DejaVu Sans,Sans");
    // An absolute size is in device units, so labels do not grow with the screen's font
    // resolution.
    pango_font_description_set_absolute_size(font_.get(), kLabelPixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout_.get(), font_.get());
  }

  /// The label's size in pixels.
  std::pair<int, int> size(const std::string& text) {
    // The text stays in the layout after measuring, and draw() relies on that.
    pango_layout_set_text(layout_.get(), text.c_str(), -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout_.get(), &width, &height);
    return {width, height};
  }

  /// Writes `text` with its top-left corner at (x, y) on a dark plate that keeps it legible on
  /// any picture.
  void draw(const std::string& text, double x, double y, std::uint32_t colour) {
    // Also loads the text into the layout; without this call the previous label would be shown
    // below.
    const auto [width, height] = size(text);
    cairo_save(cr_);
    setColour(cr_, 0x000000, 0.65);
    // The plate reaches one pixel beyond the text on the left and on the right, so it starts at x
    // - 1.
    cairo_rectangle(cr_, x - 1, y, width + 2, height);
    cairo_fill(cr_);
    setColour(cr_, colour);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout_.get());
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  Layout layout_;
  Font font_;
};

void drawGrid(cairo_t* cr, Labeller& labels, int width, int height) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  // A light line with a dark one beside it shows on dark and light pictures alike.
  for (const auto& [shade, offset] : {std::pair{0x000000u, 1.5}, std::pair{0xffffffu, 0.5}}) {
    setColour(cr, shade, 0.3);
    for (int x = kGridSpacing; x < width; x += kGridSpacing) {
      cairo_move_to(cr, x + offset, 0);
      cairo_line_to(cr, x + offset, height);
    }
    for (int y = kGridSpacing; y < height; y += kGridSpacing) {
      cairo_move_to(cr, 0, y + offset);
      cairo_line_to(cr, width, y + offset);
    }
    // One stroke per shade covers both directions, so crossings are not blended twice with the
    // same shade.
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // One "0" at the corner serves both axes.
  labels.draw("0", 2, 1, 0xffffff);
  for (int x = kGridSpacing; x < width; x += kGridSpacing) {
    // The line pair fills columns x and x + 1, and the label's plate starts at x + 2, so the label
    // never hides its own line.
    labels.draw(std::to_string(x), x + 3, 1, 0xffffff);
  }
  for (int y = kGridSpacing; y < height; y += kGridSpacing) {
    labels.draw(std::to_string(y), 2, y + 3, 0xffffff);
  }
}

// NaN stands for "not a number" here, and outlineBox drops a box holding one, so callers need no
// type checks of their own.
double number(const nlohmann::json& value) {
  return value.is_number() ? value.get<double>() : std::nan("");
}

void outlineBox(cairo_t* cr, double x, double y, double w, double h, std::uint32_t colour) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  // Far-off boxes are clamped so that cairo's fixed-point coordinates never overflow.
  auto pixel = [](double v) { return std::clamp(std::round(v), -1e6, 1e6); };
  const double left = pixel(x);
  const double top = pixel(y);
  // A box of no width still gets one column: x = 10 and w = 0 give max(10, 10 - 1) = 10. The same
  // holds for the bottom row.
  const double right = std::max(left, pixel(x + w) - 1);
  const double bottom = std::max(top, pixel(y + h) - 1);
  setColour(cr, colour);
  // The outermost pixels, filled one row or column at a time: a stroked rectangle loses pixels
  // where a box is one pixel wide or high, as the box of a dash is.
  cairo_rectangle(cr, left, top, right - left + 1, 1);
  cairo_rectangle(cr, left, bottom, right - left + 1, 1);
  cairo_rectangle(cr, left, top, 1, bottom - top + 1);
  cairo_rectangle(cr, right, top, 1, bottom - top + 1);
  // The four strips overlap at the corners. Cairo's default winding rule still fills these, where
  // an even-odd rule could leave holes.
  cairo_fill(cr);
}

void outlineRecord(cairo_t* cr, const nlohmann::json& box, std::uint32_t colour) {
  if (!box.is_object()) return;
  // The key is checked first because reading a missing key from a const JSON object is undefined.
  // A missing side becomes NaN, and the whole box is then skipped.
  auto field = [&box](const char* key) { return box.contains(key) ? number(box[key]) : NAN; };
  outlineBox(cr, field("x"), field("y"), field("w"), field("h"), colour);
}

void drawMarks(cairo_t* cr, Labeller& labels, const nlohmann::json& regionRecords) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  // Visits the texts of each well-formed region and is run twice, so that all word boxes lie
  // beneath all line boxes, across regions as well.
  auto eachText = [&regionRecords](auto&& visit) {
    for (const nlohmann::json& region : regionRecords) {
      if (!region.is_object() || !region.contains("texts") || !region["texts"].is_array()) continue;
      for (const nlohmann::json& text : region["texts"]) visit(text);
    }
  };
  eachText([cr](const nlohmann::json& text) {
    if (!text.is_object() || !text.contains("words") || !text["words"].is_array()) return;
    for (const nlohmann::json& word : text["words"]) outlineRecord(cr, word, kWordColour);
  });
  eachText([cr](const nlohmann::json& text) { outlineRecord(cr, text, kLineColour); });
  // The numbers wait until all outlines are drawn, so no later outline runs through an earlier
  // number.
  std::vector<std::pair<double, double>> numberPlaces;
  for (const nlohmann::json& region : regionRecords) {
    if (!region.is_object() || !region.contains("rect") || !region["rect"].is_array() ||
        region["rect"].size() != 4) {
      // Keeps a place for a malformed record, so that the later ones keep their number in reply
      // order: after two good records and a bad one, the next is still 4.
      numberPlaces.emplace_back(NAN, NAN);
      continue;
    }
    const nlohmann::json& rect = region["rect"];
    outlineBox(cr, number(rect[0]), number(rect[1]), number(rect[2]), number(rect[3]),
               kRegionColour);
    numberPlaces.emplace_back(std::round(number(rect[0])), std::round(number(rect[1])));
  }
  cairo_restore(cr);
  // Numbers sit just above their region's top-left corner, inside it when there is no room above.
  for (std::size_t index = 0; index < numberPlaces.size(); ++index) {
    const auto [x, y] = numberPlaces[index];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const std::string label = std::to_string(index + 1);
    const int height = labels.size(label).second;
    // With a label 12 pixels high, a region at y = 40 gets its number at 27, leaving one free row
    // above the outline. At y = 5 the result would be -8, so the number goes to 7, just below the
    // top edge.
    const double top = y - height - 1 >= 0 ? y - height - 1 : y + 2;
    // At least 1, because the plate starts one pixel further left and would otherwise be cut off
    // at the picture's edge.
    labels.draw(label, std::max(1.0, x + 1), top, kRegionColour);
  }
}

void drawLegend(cairo_t* cr, Labeller& labels, int top, int width) {
  cairo_save(cr);
  setColour(cr, 0x202020);
  cairo_rectangle(cr, 0, top, width, kLegendHeight);
  cairo_fill(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  double x = 6;
  // Centres a swatch 10 pixels high in the strip: (24 - 10) / 2 = 7 rows below its top.
  const double swatchTop = top + (kLegendHeight - 10) / 2;
  for (const auto& [name, colour] :
       {std::pair{"region", kRegionColour}, std::pair{"line", kLineColour},
        std::pair{"word", kWordColour}}) {
    outlineBox(cr, x, swatchTop, 14, 10, colour);
    const int textWidth = labels.size(name).first;
    labels.draw(name, x + 18, top + (kLegendHeight - kLabelPixelSize - 3) / 2, 0xe0e0e0);
    // Moves past the swatch of 14 pixels and its gap of 4, the measured name, and a gap of 14
    // before the next entry.
    x += 18 + textWidth + 14;
  }
  labels.draw("grid every 100 units", x, top + (kLegendHeight - kLabelPixelSize - 3) / 2, 0xa0a0a0);
  cairo_restore(cr);
}

}  // namespace

int unitLength(int length, double scale) {
  // Halves round away from zero: 501 pixels at scale 2 are 250.5 units and become 251. The scale
  // must have been checked, as it is divided by here.
  return std::max(1, static_cast<int>(std::lround(length / scale)));
}

std::optional<Image> drawOverlayPicture(const Image& image, double scale,
                                        const nlohmann::json& regionRecords) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  const int width = unitLength(image.width(), scale);
  const int height = unitLength(image.height(), scale);
  // An empty array still counts as marks and adds the legend strip.
  const bool withMarks = regionRecords.is_array();
  Surface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width,
                                             height + (withMarks ? kLegendHeight : 0)));
  Surface source = surfaceFromImage(image);
  if (!source || cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  Context cr(cairo_create(picture.get()));

  // The opaque black base matters: imageFromSurface sets each alpha to 255 and does not undo
  // premultiplication, so see-through parts of the image must already be blended.
  setColour(cr.get(), 0x000000);
  cairo_paint(cr.get());
  cairo_save(cr.get());
  // Uses the rounded size and not 1 / scale, so the image fills the picture exactly: 501 pixels
  // are drawn onto 251 columns with a factor of 251/501.
  cairo_scale(cr.get(), static_cast<double>(width) / image.width(),
              static_cast<double>(height) / image.height());
  cairo_set_source_surface(cr.get(), source.get(), 0, 0);
  // The filter belongs to the source pattern, so it has to be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr.get(), 0, 0, image.width(), image.height());
  cairo_fill(cr.get());
  cairo_restore(cr.get());

  // Made after the scaling is undone, since a new layout takes over the context's current
  // transformation.
  Labeller labels(cr.get());
  drawGrid(cr.get(), labels, width, height);
  if (withMarks) {
    drawMarks(cr.get(), labels, regionRecords);
    drawLegend(cr.get(), labels, height, width);
  }
  // A cairo context keeps its first error, so this one check covers all the drawing above.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  // Ends the drawing before the pixels are read; the surface itself is still owned by `picture`.
  cr.reset();
  return imageFromSurface(picture.get());
}

}  // namespace wintext
