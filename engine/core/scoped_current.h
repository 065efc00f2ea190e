#pragma once

#include <string>

#include "engine/core/errors.h"

namespace engine {

// The process-wide current object of one kind: the event loop, the frame scheduler, the
// messenger, the clock. T derives from CurrentSlot<T> and names itself in `kCurrentName`
// ("event loop": "No event loop is installed"). An object destroyed while current takes
// itself out. Host and test fixtures install one with ScopedCurrent.
//
// The slot lives in the engine library: each T's source file instantiates CurrentSlot<T>
// explicitly and its header declares that instantiation extern, so App, loaded as a library
// of its own, reads the same slot as the host.
template <typename T>
class CurrentSlot {
 public:
  static T& current() {
    if (!_current) throw StateError(std::string("No ") + T::kCurrentName + " is installed");
    return static_cast<T&>(*_current);
  }
  static bool hasCurrent() { return _current != nullptr; }
  static void setCurrent(T* value) { _current = value; }

 protected:
  CurrentSlot() = default;
  ~CurrentSlot() { leaveCurrent(); }
  CurrentSlot(const CurrentSlot&) = default;
  CurrentSlot& operator=(const CurrentSlot&) = default;

  // Takes this object out of the slot when it is the current one. For a destructor that must
  // do so before its members go.
  void leaveCurrent() {
    if (_current == this) _current = nullptr;
  }

 private:
  static CurrentSlot* _current;
};

template <typename T>
CurrentSlot<T>* CurrentSlot<T>::_current = nullptr;

// Makes an object the current one of its kind (any T with static current(), hasCurrent() and
// setCurrent(), as CurrentSlot gives) while this guard lives, and then puts back the one that
// was current before. When another object was installed meanwhile, that one keeps its place;
// when the installed object took itself out (destroyed), the previous one comes back all the
// same.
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
