#pragma once

#include <string>
#include <utility>
#include <variant>

namespace fgx01 {

// Why an operation failed, as a person reads it: what it was about (a file, a device) and the
// cause, usually the system's text.
struct Failure {
  std::string reason;
};

// What a fallible operation returns: its value, or the Failure that kept it from one. True when
// it succeeded.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : content_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : content_(std::in_place_index<1>, std::move(failure)) {}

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

 private:
  std::variant<T, Failure> content_;
};

// An operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), reason_(std::move(failure.reason)) {}

  explicit operator bool() const { return !failed_; }
  const std::string& reason() const { return reason_; }

 private:
  bool failed_ = false;
  std::string reason_;
};

}  // namespace fgx01
