// How a failure travels above the emulated PC: a value, or one sentence saying what went wrong.
//
// Every fallible call in host/ and app/ answers with a Result (or a Status when it has nothing to
// give back), so a reader never wonders whether an empty string, a false or a null means failure.
// The sentence names the thing and the reason ("cannot write x.gif: read-only file system") and is
// shown to the user as it is. The emulated interface keeps its own small integer codes (the
// overlay manager's -1/-2/-4); they are the old programs' convention, not ours.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumo {

// What went wrong, as one sentence for the user.
struct Error {
  std::string message;
};

// Makes an Error, for `return Fail("...")` in any function that answers with a Result or Status.
inline Error Fail(std::string message) {
  return Error{std::move(message)};
}

// A value of T, or the Error that stopped it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T given) : state_(std::move(given)) {}          // NOLINT(google-explicit-constructor)
  Result(Error failure) : state_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure's sentence; empty when the call succeeded.
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_).message;
  }

 private:
  std::variant<T, Error> state_;
};

// Success, or the Error that stopped it, for calls with nothing to give back.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error failure) : error_(std::move(failure.message)), failed_(true) {}  // NOLINT

  static Status Ok() { return Status(); }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // The failure's sentence; empty when the call succeeded.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace lumo
