/*
 * Splits a byte stream into lines over one fixed buffer. readLine() consumes the unread range
 * begin_..end_ and calls fill() once that range is empty, because fill() overwrites the buffer
 * from its start. Bytes after a line feed wait in the range for the next call.
 */
#include "app/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wintext {

bool LineReader::fill() {
  if (ended_) return false;
  begin_ = 0;
  end_ = 0;
  for (;;) {
    ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ended_ = true;
      return false;
    }
    end_ = static_cast<std::size_t>(count);
    return true;
  }
}

std::optional<InputLine> LineReader::readLine() {
  InputLine line;
  bool readAny = false;
  auto keep = [&](const char* start, std::size_t length) {
    if (line.tooLong) return;
    // The line feed counts towards the limit: with maxLength_ 4, "abc\n" is kept and "abcd\n" is
    // too long.
    if (line.bytes.size() + length > maxLength_) {
      line.tooLong = true;
      // Swapping with an empty string releases the memory, which clear() would keep.
      std::string().swap(line.bytes);
      return;
    }
    line.bytes.append(start, length);
  };
  for (;;) {
    if (begin_ == end_ && !fill()) break;
    readAny = true;
    const char* start = buffer_.data() + begin_;
    const void* feed = std::memchr(start, '\n', end_ - begin_);
    if (feed) {
      std::size_t length = static_cast<const char*>(feed) - start + 1;
      keep(start, length);
      begin_ += length;
      return line;
    }
    keep(start, end_ - begin_);
    begin_ = end_;
  }
  if (!readAny) return std::nullopt;
  return line;
}

}  // namespace wintext
