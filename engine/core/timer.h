#pragma once

#include <chrono>
#include <memory>

#include "engine/core/event_loop.h"

namespace engine {

using Duration = std::chrono::microseconds;

// A one-shot or periodic timer on the current event loop. The handle owns the timer:
// destroying it cancels it. Cancelling from inside its own callback is allowed.
class Timer {
 public:
  Timer() = default;
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  static Timer oneShot(Duration delay, Task callback);
  // Fires every `interval`. After a stall (the loop was blocked past several intervals) it
  // fires once and then goes on from now: no burst of missed ticks.
  static Timer periodic(Duration interval, Task callback);

  void cancel();
  bool isActive() const;
  // Number of times the callback ran.
  int tick() const;

 private:
  struct State;
  explicit Timer(std::shared_ptr<State> state) : _state(std::move(state)) {}
  static void arm(const std::shared_ptr<State>& state, std::int64_t due);

  std::shared_ptr<State> _state;
};

}  // namespace engine
