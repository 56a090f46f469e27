#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wintext {

/// Reads lines from a file descriptor with a buffer of its own, so that a line is handed out as
/// soon as its line feed arrives (a parent waits for each reply before it writes the next request).
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  /// The bytes up to and including the next line feed, or the bytes left at the end of input.
  /// Nothing when not a single byte could be read: end of input, or a failed read.
  std::optional<std::string> readLine();

 private:
  bool fill();

  int fd_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace wintext
