#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace fgx01 {

// Why an operation failed, as a person reads it: what it was about (a file, a device) and the
// cause, usually the system's text.
struct Failure {
  std::string reason;
};

// What a fallible operation returns: its value, or the failure that kept it from one. True when
// it succeeded. A caller that acts on the kind of failure gets a failure type of its own (F), which
// has the reason as well.
template <typename T, typename F = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : content_(std::in_place_index<0>, std::move(value)) {}
  Result(F failure) : content_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return content_.index() == 0; }
  T& operator*() { return std::get<0>(content_); }
  const T& operator*() const { return std::get<0>(content_); }
  T* operator->() { return &std::get<0>(content_); }
  const T* operator->() const { return &std::get<0>(content_); }
  // Empty when the operation succeeded.
  const std::string& reason() const {
    static const std::string none;
    return content_.index() == 1 ? std::get<1>(content_).reason : none;
  }
  // Only for a Result that failed.
  const F& failure() const { return std::get<1>(content_); }

 private:
  std::variant<T, F> content_;
};

// An operation that gives nothing back but may fail.
template <typename F>
class [[nodiscard]] Result<void, F> {
 public:
  Result() = default;
  Result(F failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return !failure_; }
  // Empty when the operation succeeded.
  const std::string& reason() const {
    static const std::string none;
    return failure_ ? failure_->reason : none;
  }
  // Only for a Result that failed.
  const F& failure() const { return *failure_; }

 private:
  std::optional<F> failure_;
};

}  // namespace fgx01
