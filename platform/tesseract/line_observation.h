#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/text_recognizer.h"

namespace wintext {

/// A pixel box: left and top inclusive, right and bottom exclusive, origin at the top left.
struct PixelBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

/// One recognised character of a line: its bytes in the line text and its box as the engine gave
/// it.
struct LineSymbol {
  std::size_t begin = 0;
  std::size_t end = 0;
  PixelBox box;
  /// Index of the word it belongs to, counted within the line.
  int word = 0;
  /// A wide (CJK) character, whose engine box is less trustworthy.
  bool wide = false;
};

/// A recognised line as the engine reported it, in the pixels of the image given to the recogniser.
struct RecognizedLine {
  std::string text;
  /// 0 to 1.
  float confidence = 0;
  PixelBox box;
  /// The characters that have a box, in text order.
  std::vector<LineSymbol> symbols;
};

/// The line as an observation of an image of `imageWidth` × `imageHeight` pixels, with one
/// candidate. Symbol boxes are cleaned first: every box spans the line's height; neighbours within
/// a word meet half-way between their centres; a wide character at either end of a word is kept to
/// about one character width around its centre, as the engine often stretches it towards the line's
/// end.
std::shared_ptr<const TextObservation> makeLineObservation(RecognizedLine line, int imageWidth,
                                                           int imageHeight);

}  // namespace wintext
