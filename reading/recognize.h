#pragma once

#include <string>
#include <vector>

#include "base/image.h"
#include "base/result.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// Runs `recognizer` once on `image`: at the fast level (`fast` true) with the recogniser's default
/// languages, `languages` ignored; at the accurate level with `languages` in order of preference.
/// The observations come back unfiltered and in the recogniser's order; its failure unchanged.
Result<ObservationList> recognize(TextRecognizer& recognizer, const Image& image, bool fast,
                                  const std::vector<std::string>& languages);

}  // namespace wintext
