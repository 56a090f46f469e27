#pragma once

#include <string>

namespace wintext::testing {

/// Sends this process's standard error to a temporary file while it lives; text() tells what
/// was written, so tests can check that nothing was.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string text() const;

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace wintext::testing
