#pragma once

#include <nlohmann/json.hpp>

#include "base/rect.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// The text records of one recognition: for each observation that has a candidate, in list order,
/// {"x", "y", "w", "h", "t", "c"} with the line box mapped into `area` (the recognised image in
/// reply coordinates), the best candidate's text and confidence (two decimals), and "words" (word
/// text and box) for lines with at least two boxed words. Words are runs of grapheme clusters that
/// are not White_Space. Never fails: observations without candidates and words whose box query
/// fails or is empty leave no trace.
nlohmann::json describe(const ObservationList& observations, const Rect& area);

/// The box map {"x", "y", "w", "h"} of a normalised (bottom-left origin) rectangle of the
/// recognised image, in the reply coordinates of `area`, each number rounded to one decimal.
nlohmann::json box(const NormalizedRect& normalized, const Rect& area);

}  // namespace wintext
