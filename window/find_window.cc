/*
 * Picks one window for an owner name out of the JSON window list. Each entry goes through a chain
 * of checks that either yields a complete target or drops the entry, and the largest survivor is
 * returned. Field readers report a missing or mistyped value as empty instead of throwing, so a
 * malformed field costs only its own entry, whereas a list element that is no object voids the
 * whole list.
 */
#include "window/find_window.h"

#include <limits>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace wintext {

namespace {

using nlohmann::json;

bool isInteger(const json& value) {
  return value.is_number_integer();
}

/// The integer under `key` when present, an integer and within [min, max].
template <class T>
std::optional<T> integerField(const json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end() || !isInteger(*found)) return std::nullopt;
  // Unsigned and signed values are stored differently by the JSON library, so each is
  // range-checked in its own 64-bit type. Reading a huge unsigned value as signed could turn it
  // negative and defeat the check.
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(value);
  }
  auto value = found->get<std::int64_t>();
  // For an unsigned 32-bit field the minimum is 0, so -1 is refused here instead of wrapping to
  // 4294967295.
  if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

/// A rectangle dictionary: an object whose "x", "y", "width" and "height" are all numbers.
std::optional<Rect> rectFromDictionary(const json& entry) {
  auto bounds = entry.find(window_key::kBounds);
  if (bounds == entry.end() || !bounds->is_object()) return std::nullopt;
  double parts[4];
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto part = bounds->find(names[i]);
    if (part == bounds->end() || !part->is_number()) return std::nullopt;
    parts[i] = part->get<double>();
  }
  return Rect{parts[0], parts[1], parts[2], parts[3]};
}

bool ownerMatches(const json& entry, const std::string& owner) {
  auto name = entry.find(window_key::kOwnerName);
  return name != entry.end() && name->is_string() &&
         sameNameIgnoringCase(name->get_ref<const std::string&>(), owner);
}

// A missing or mistyped flag reads as false and does not disqualify the window, unlike the other
// keys.
bool onScreenFlag(const json& entry) {
  auto flag = entry.find(window_key::kOnScreen);
  return flag != entry.end() && flag->is_boolean() && flag->get<bool>();
}

std::optional<Target> candidate(const json& entry, const std::string& owner) {
  if (!ownerMatches(entry, owner)) return std::nullopt;
  auto layer = integerField<std::int64_t>(entry, window_key::kLayer);
  if (!layer || *layer != 0) return std::nullopt;
  auto number = integerField<std::uint32_t>(entry, window_key::kNumber);
  if (!number) return std::nullopt;
  auto pid = integerField<std::int32_t>(entry, window_key::kOwnerPid);
  if (!pid) return std::nullopt;
  auto bounds = rectFromDictionary(entry);
  if (!bounds) return std::nullopt;
  // Written as a negated >= so that a NaN extent, for which every comparison is false, is rejected
  // too.
  if (!(widthOf(*bounds) >= 300.0) || !(heightOf(*bounds) >= 200.0)) return std::nullopt;
  return Target{*number, *pid, *bounds, onScreenFlag(entry)};
}

double area(const Rect& r) {
  return widthOf(r) * heightOf(r);
}

}  // namespace

// Full case folding can change the length, so "Straße" equals "STRASSE"; comparing byte by byte or
// by length would miss that. The strings are converted with their stored length, so an embedded
// NUL takes part in the comparison.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  icu::UnicodeString left = icu::UnicodeString::fromUTF8(a);
  icu::UnicodeString right = icu::UnicodeString::fromUTF8(b);
  return left.caseCompare(right, U_FOLD_CASE_DEFAULT) == 0;
}

std::optional<Target> findWindow(WindowList& windowList, const std::string& owner) {
  std::optional<json> list = windowList.copyWindowInfo();
  if (!list || !list->is_array()) return std::nullopt;
  // The list is taken as a whole: one entry that is not an object makes it a list of another
  // shape, which reads as no list.
  for (const json& entry : *list) {
    if (!entry.is_object()) return std::nullopt;
  }
  std::optional<Target> best;
  for (const json& entry : *list) {
    std::optional<Target> found = candidate(entry, owner);
    if (!found) continue;
    // The strict comparison keeps the earlier entry on a tie: with 1000 × 800 listed before 1600 ×
    // 500, both 800000, the first stays.
    if (!best || area(found->bounds) > area(best->bounds)) best = found;
  }
  return best;
}

}  // namespace wintext
