#pragma once

namespace engine {

// Makes an object the process-wide current one of its kind (an EventLoop, FrameScheduler or
// BinaryMessenger: any T with static current(), hasCurrent() and setCurrent()) while this
// guard lives, and then puts back the one that was current before. When another object was
// installed meanwhile, that one keeps its place; when the installed object took itself out
// (a loop does so when destroyed), the previous one comes back all the same.
template <typename T>
class ScopedCurrent {
 public:
  ScopedCurrent() = default;
  explicit ScopedCurrent(T* value) { install(value); }
  ~ScopedCurrent() { restore(); }
  ScopedCurrent(const ScopedCurrent&) = delete;
  ScopedCurrent& operator=(const ScopedCurrent&) = delete;

  void install(T* value) {
    restore();
    _previous = T::hasCurrent() ? &T::current() : nullptr;
    _value = value;
    T::setCurrent(value);
  }

  void restore() {
    if (!_value) return;
    if (!T::hasCurrent() || &T::current() == _value) T::setCurrent(_previous);
    _value = nullptr;
  }

 private:
  T* _value = nullptr;
  T* _previous = nullptr;
};

}  // namespace engine
