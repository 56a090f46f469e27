#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/result.h"

namespace wintext {

/// The cell through which an asynchronous operation's outcome passes from the thread that
/// finishes the operation to the thread that waits for it. Shared by both sides of one wait.
template <class T>
struct ResultBox {
  /// Absent until the operation finishes; set once.
  std::optional<Result<T>> result;
  /// Signalled once, after `result` is stored.
  std::binary_semaphore done{0};
  /// Guards against a second completion, which would otherwise overwrite a result being read.
  std::atomic<bool> completed{false};
};

/// A completion callback: the operation hands it its value or its error exactly once.
template <class T>
using Completion = std::function<void(Result<T>)>;

/// An asynchronous operation: it starts its work, returns, and later calls the completion.
template <class T>
using AsyncOperation = std::function<void(Completion<T>)>;

/// Runs `operation` on a worker thread of its own and blocks the calling thread until the
/// operation completes; returns its value, or its error unchanged. No time limit: an operation
/// that never completes keeps the caller blocked. The caller is never needed by the operation,
/// so blocking it cannot deadlock. A later completion after the first is ignored; an exception
/// thrown by the operation before it completes becomes its error.
template <class T>
Result<T> wait(AsyncOperation<T> operation) {
  auto box = std::make_shared<ResultBox<T>>();
  Completion<T> complete = [box](Result<T> outcome) {
    if (box->completed.exchange(true)) return;
    box->result.emplace(std::move(outcome));
    box->done.release();  // the store above happens before this signal
  };
  try {
    std::thread([operation = std::move(operation), complete = std::move(complete)]() mutable {
      // An exception must not end the process from a worker thread: it becomes the outcome.
      try {
        operation(complete);
      } catch (const std::exception& exception) {
        complete(Error::failure(std::string("wait: ") + exception.what()));
      } catch (...) {
        complete(Error::failure("wait: the operation failed"));
      }
    }).detach();
  } catch (const std::system_error&) {
    return Error::failure("wait: cannot start a worker thread");
  }
  box->done.acquire();
  return std::move(*box->result);
}

}  // namespace wintext
