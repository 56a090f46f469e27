#pragma once

#include <string>

#include "base/image.h"

namespace wintext::testing {

/// The committed test image tests/fixtures/`name`; throws when it is missing or unreadable, so that
/// a test without its picture fails loudly instead of reading nothing.
Image fixtureImage(const std::string& name);

}  // namespace wintext::testing
