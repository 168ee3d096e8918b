#pragma once
// A value and the mutex that guards it, for state shared between threads.

#include <mutex>
#include <utility>

template <class T> struct Locked {
  std::mutex lock;
  T value;

  Locked() = default;
  explicit Locked(T initial) : value(std::move(initial)) {}

  // Runs `f` on the value with the lock held and returns what it returns.
  template <class F> decltype(auto) withLock(F &&f) {
    std::lock_guard guard(lock);
    return std::forward<F>(f)(value);
  }
};
