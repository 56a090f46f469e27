/*
 * Loads the character list, refusing the whole file at its first bad line, and looks characters up
 * by class or text.
 */
#include "platform/ppocr/character_set.h"

#include <algorithm>
#include <fstream>

#include "platform/ppocr/model_files.h"

namespace wintext {
namespace {

/// The list is a few thousand lines; anything much larger is not a character list.
constexpr std::size_t kMaxCharacters = 100000;

}  // namespace

Result<CharacterSet> CharacterSet::load(const std::string& path) {
  if (Result<void> present = checkModelFile(path); !present) return present.error();
  std::ifstream file(path, std::ios::binary);
  CharacterSet set;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skipping an empty line would shift the class of each character after it.
    if (line.empty() || line.size() > 8) return unusableModelFile(path, "not a character list");
    set.characters_.push_back(line);
    if (set.characters_.size() > kMaxCharacters) {
      return unusableModelFile(path, "not a character list");
    }
  }
  // The loop also ends when the file did not open or a read failed.
  if (file.bad() || set.characters_.empty()) return unusableModelFile(path, "no characters read");
  return set;
}

bool CharacterSet::contains(const std::string& text) const {
  return std::find(characters_.begin(), characters_.end(), text) != characters_.end();
}

const std::string& CharacterSet::text(int classIndex) const {
  static const std::string kSpace = " ";
  static const std::string kNothing;
  // With 3 characters, classes 1 to 3 read entries 0 to 2, class 4 is the space, and 0 or 5 gives
  // empty text.
  if (classIndex >= 1 && classIndex <= static_cast<int>(characters_.size())) {
    return characters_[classIndex - 1];
  }
  return isSpace(classIndex) ? kSpace : kNothing;
}

}  // namespace wintext
