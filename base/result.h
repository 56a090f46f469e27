#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace wintext {

/// A failure on its way to the one place that turns failures into replies.
///
/// Two kinds exist. The helper's own failure (a "helper error") carries a message that reaches the
/// parent unchanged, such as "CAPTURE_FAILED". Every other failure carries a description that says
/// which component failed and why ("recognizer: no installed model for 'xx'"); it reaches the
/// parent behind the prefix "FAILED: ".
class Error {
 public:
  static Error helper(std::string message) { return Error(true, std::move(message)); }
  static Error failure(std::string description) { return Error(false, std::move(description)); }

  bool isHelperError() const { return helper_; }
  /// The helper error's message, or the failure's description.
  const std::string& text() const { return text_; }
  /// The value of "error" in a reply.
  std::string replyText() const { return helper_ ? text_ : "FAILED: " + text_; }

  bool operator==(const Error&) const = default;

 private:
  Error(bool helper, std::string text) : helper_(helper), text_(std::move(text)) {}

  bool helper_;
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
