#pragma once

// A small description of a user-interface-like picture (filled rectangles and text lines) and the
// code that draws it with cairo and pango. The scene renderer writes scenes to PNG files for the
// reading tests and benchmarks; the X11 test window draws the same scenes into a real window, so
// both see identical pixels.
//
// Scene JSON:
//   {"width": 640, "height": 360, "background": "#1e1e1e",
//    "items": [{"rect": [x, y, w, h], "fill": "#2d2d30"},
//              {"x": 20, "y": 30, "text": "Open Recent", "size": 13, "color": "#e0e0e0",
//               "font": "Sans", "weight": "bold"}]}
// Positions and sizes are in scene pixels; a text's (x, y) is the top-left corner of its layout
// box and "size" its font size in pixels. "font" defaults to "Sans", "weight" to normal, "color"
// to white and "fill" to black.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wintext::scene {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct FilledRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  Color fill;
};

struct TextItem {
  double x = 0;
  double y = 0;
  std::string text;
  double size = 13;
  Color color{1, 1, 1};
  std::string font = "Sans";
  bool bold = false;
};

struct Item {
  std::optional<FilledRect> rect;
  std::optional<TextItem> text;
};

struct Scene {
  int width = 0;
  int height = 0;
  Color background;
  std::vector<Item> items;
};

/// "#rrggbb" (or "rrggbb") to a colour; black when malformed.
inline Color parseColor(const std::string& text) {
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6) return {};
  char* end = nullptr;
  unsigned long value = std::strtoul(hex.c_str(), &end, 16);
  if (end != hex.c_str() + 6) return {};
  return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

/// The scene of a parsed JSON document. Throws nlohmann::json::exception on a malformed scene.
inline Scene parseScene(const nlohmann::json& document) {
  Scene scene;
  scene.width = document.at("width").get<int>();
  scene.height = document.at("height").get<int>();
  scene.background = parseColor(document.value("background", std::string("#000000")));
  for (const auto& entry : document.value("items", nlohmann::json::array())) {
    Item item;
    if (entry.contains("rect")) {
      const auto& r = entry.at("rect");
      item.rect = FilledRect{r.at(0).get<double>(), r.at(1).get<double>(), r.at(2).get<double>(),
                             r.at(3).get<double>(),
                             parseColor(entry.value("fill", std::string("#000000")))};
    } else {
      TextItem text;
      text.x = entry.at("x").get<double>();
      text.y = entry.at("y").get<double>();
      text.text = entry.at("text").get<std::string>();
      text.size = entry.value("size", 13.0);
      text.color = parseColor(entry.value("color", std::string("#ffffff")));
      text.font = entry.value("font", std::string("Sans"));
      text.bold = entry.value("weight", std::string("normal")) == "bold";
      item.text = text;
    }
    scene.items.push_back(std::move(item));
  }
  return scene;
}

/// The scene in a JSON file. Throws on an unreadable file or malformed scene.
inline Scene loadScene(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open scene " + path);
  return parseScene(nlohmann::json::parse(file));
}

/// The test windows' scene when none is given: one line of `text` in 20 px type on a dark
/// 640x360 background.
inline Scene textScene(const std::string& text) {
  Scene scene;
  scene.width = 640;
  scene.height = 360;
  scene.background = parseColor("#1e1e1e");
  TextItem item;
  item.x = 20;
  item.y = 20;
  item.text = text;
  item.size = 20;
  scene.items.push_back({std::nullopt, item});
  return scene;
}

/// Runs the test windows' command "text N TEXT" (the words after "text" are read from `arguments`):
/// the scene's item N, a text, shows TEXT from now on. False when item N is no text.
inline bool showText(Scene& scene, std::istream& arguments) {
  std::size_t index = 0;
  arguments >> index;
  std::string text;
  std::getline(arguments >> std::ws, text);
  if (index >= scene.items.size() || !scene.items[index].text) return false;
  scene.items[index].text->text = text;
  return true;
}

inline void drawText(cairo_t* cr, const TextItem& text, double scale) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(text.font.c_str());
  pango_font_description_set_absolute_size(font, text.size * scale * PANGO_SCALE);
  pango_font_description_set_weight(font, text.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.text.c_str(), -1);
  cairo_set_source_rgb(cr, text.color.red, text.color.green, text.color.blue);
  cairo_move_to(cr, text.x * scale, text.y * scale);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

/// Draws the whole scene, `scale` times larger, with its top-left corner at the context's origin.
/// Text is antialiased in grey, as a desktop application shows it.
inline void drawScene(cairo_t* cr, const Scene& scene, double scale) {
  cairo_save(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Layouts made from the context take these options over.
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);

  cairo_set_source_rgb(cr, scene.background.red, scene.background.green, scene.background.blue);
  cairo_rectangle(cr, 0, 0, scene.width * scale, scene.height * scale);
  cairo_fill(cr);
  for (const Item& item : scene.items) {
    if (item.rect) {
      const FilledRect& r = *item.rect;
      cairo_set_source_rgb(cr, r.fill.red, r.fill.green, r.fill.blue);
      cairo_rectangle(cr, r.x * scale, r.y * scale, r.width * scale, r.height * scale);
      cairo_fill(cr);
    }
    if (item.text) drawText(cr, *item.text, scale);
  }
  cairo_restore(cr);
}

}  // namespace wintext::scene
