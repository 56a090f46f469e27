#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace wintext {

/// What the recogniser's output classes stand for: class 0 is the CTC blank, classes 1..N the
/// characters of the list file in order, class N + 1 a space.
class CharacterSet {
 public:
  /// Reads the list file: one character per line, UTF-8.
  static Result<CharacterSet> load(const std::string& path);

  CharacterSet() = default;
  explicit CharacterSet(std::vector<std::string> characters) : characters_(std::move(characters)) {}

  /// The number of output classes the recognition model must have: the blank, the characters and
  /// the space.
  int classCount() const { return static_cast<int>(characters_.size()) + 2; }
  /// The text of a class; empty for the blank and for classes outside the set.
  const std::string& text(int classIndex) const;
  bool isSpace(int classIndex) const { return classIndex == classCount() - 1; }
  /// True when one of the set's characters is `text`.
  bool contains(const std::string& text) const;

 private:
  std::vector<std::string> characters_;
};

}  // namespace wintext
