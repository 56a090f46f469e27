/*
 * Points descriptor 2 at a temporary file and back again.
 */
#include "tests/support/stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace wintext::testing {

StderrCapture::StderrCapture() {
  char path[] = "/tmp/wintext-stderr-XXXXXX";
  file_ = mkstemp(path);
  if (file_ < 0) return;
  // The open descriptor keeps the file alive without its name.
  unlink(path);
  // Text buffered earlier still goes to the old destination.
  std::fflush(stderr);
  saved_ = dup(2);
  dup2(file_, 2);
}

StderrCapture::~StderrCapture() {
  if (saved_ >= 0) {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  if (file_ >= 0) close(file_);
}

std::string StderrCapture::text() const {
  std::fflush(stderr);
  std::string text;
  if (file_ < 0) return text;
  char buffer[512];
  ssize_t got;
  off_t offset = 0;
  // Descriptor 2 shares its file offset with file_; pread leaves it alone, so later writes still
  // append.
  while ((got = pread(file_, buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, std::size_t(got));
    offset += got;
  }
  return text;
}

}  // namespace wintext::testing
