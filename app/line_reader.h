#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wintext {

/// One line of input.
struct InputLine {
  /// The bytes up to and including the line feed (or the end of input); empty when `tooLong`.
  std::string bytes;
  /// The line was longer than the reader keeps; its bytes were read and dropped.
  bool tooLong = false;
};

/// Reads lines from a file descriptor with a buffer of its own, so that a line is handed out as
/// soon as its line feed arrives (a parent waits for each reply before it writes the next request).
class LineReader {
 public:
  /// Lines longer than `maxLength` bytes are read to their end but not kept, so that memory stays
  /// bounded whatever arrives.
  LineReader(int fd, std::size_t maxLength) : fd_(fd), maxLength_(maxLength) {}

  /// The next line. Nothing when not a single byte could be read: end of input, or a failed read.
  std::optional<InputLine> readLine();

 private:
  bool fill();

  int fd_;
  std::size_t maxLength_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace wintext
