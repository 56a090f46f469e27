#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace wintext {

/// What kind of failure an Error is.
enum class ErrorCode {
  /// A component failed; the error's description says which one and why.
  kFailed,
  /// The process may not capture the screen.
  kScreenRecordingPermission,
  /// The window is not among the windows the capture service can capture.
  kWindowNotShareable,
  /// The older capture entry point is missing or gave no image.
  kCaptureFailed,
  /// A request named a command the helper does not have.
  kUnknownCommand,
  /// An image file given to image mode cannot be read as an image.
  kImageUnreadable,
  /// A reply could not be written as JSON.
  kEncodingFailed,
};

/// A failure on its way to the one place that turns failures into replies (in app/, which alone
/// knows their wire form).
class Error {
 public:
  /// A component's failure, with a description that says which component failed and why
  /// ("recognizer: no installed model for 'xx'").
  static Error failure(std::string description) {
    return Error(ErrorCode::kFailed, std::move(description));
  }
  static Error screenRecordingPermission() { return Error(ErrorCode::kScreenRecordingPermission); }
  static Error windowNotShareable() { return Error(ErrorCode::kWindowNotShareable); }
  static Error captureFailed() { return Error(ErrorCode::kCaptureFailed); }
  static Error unknownCommand() { return Error(ErrorCode::kUnknownCommand); }
  static Error imageUnreadable() { return Error(ErrorCode::kImageUnreadable); }
  static Error encodingFailed() { return Error(ErrorCode::kEncodingFailed); }

  ErrorCode code() const { return code_; }
  /// The description of a kFailed error; empty for the other codes, which say it all.
  const std::string& text() const { return text_; }

  bool operator==(const Error&) const = default;

 private:
  explicit Error(ErrorCode code, std::string description = {})
      : code_(code), text_(std::move(description)) {}

  ErrorCode code_;
  std::string text_;
};

/// A value or the Error that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

/// Success without a value, or the Error that prevented it.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    assert(failed_);
    return error_;
  }

 private:
  Error error_ = Error::failure("");
  bool failed_ = false;
};

}  // namespace wintext
