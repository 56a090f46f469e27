/*
 * Loads a test image by name from the source tree's fixture folder, turning a failed read into an
 * exception.
 */
#include "tests/support/fixture_image.h"

#include <optional>
#include <stdexcept>

#include "platform/image_functions.h"

namespace wintext::testing {

Image fixtureImage(const std::string& name) {
  std::optional<Image> image = readImageFile(WINTEXT_SOURCE_DIR "/tests/fixtures/" + name);
  if (!image) throw std::runtime_error("missing fixture " + name);
  return *image;
}

}  // namespace wintext::testing
