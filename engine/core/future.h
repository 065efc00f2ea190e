#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/event_loop.h"
#include "engine/core/lifetime.h"

namespace engine {

// Receives every failed future that nobody listened to and that was not `ignore()`d.
// The default handler writes one debug-log line.
using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;
void setUnhandledErrorHandler(UnhandledErrorHandler handler);
void reportUnhandledError(std::exception_ptr error);

template <typename T>
class Future;
template <typename T>
class Completer;

namespace detail {

template <typename T>
struct Slot {
  std::optional<T> value;
  const T& get() const { return *value; }
};
template <>
struct Slot<void> {
  void get() const {}
};

inline std::exception_ptr abandonedError() {
  return std::make_exception_ptr(StateError("Future abandoned: its producer was destroyed"));
}

// Shared state of one future. Listeners always run as microtasks, never inside the call
// that settled the state.
template <typename T>
class FutureState : public std::enable_shared_from_this<FutureState<T>> {
 public:
  bool completed() const { return _completed; }
  bool failed() const { return _completed && _error != nullptr; }
  const std::exception_ptr& error() const { return _error; }
  Slot<T>& slot() { return _slot; }

  template <typename... V>
  void succeed(V&&... value) {
    if (_completed) throw StateError("Future already completed");
    if constexpr (!std::is_void_v<T>) _slot.value.emplace(std::forward<V>(value)...);
    settle();
  }

  void fail(std::exception_ptr error, bool reportIfUnheard = true) {
    if (_completed) throw StateError("Future already completed");
    _error = std::move(error);
    if (!reportIfUnheard) _handled = true;
    settle();
  }

  void listen(Task listener) {
    _handled = true;
    if (_completed) {
      scheduleMicrotask(std::move(listener));
    } else {
      _listeners.push_back(std::move(listener));
    }
  }

  void markHandled() { _handled = true; }

  // The producer went away without settling: fail with a StateError nobody has to hear.
  // Called from destructors, so it never throws. Once the event loop is shut down or gone
  // the waiters can never run: they are dropped, and a coroutine waiting here ends where it
  // waits (see SuspendedFrame).
  void abandon() noexcept {
    if (_completed) return;
    if (EventLoop::hasCurrent() && !EventLoop::current().isShutDown()) {
      fail(abandonedError(), false);
      return;
    }
    _completed = true;
    _handled = true;
    _error = abandonedError();
    auto listeners = std::move(_listeners);
    _listeners.clear();
  }

 private:
  void settle() {
    _completed = true;
    auto listeners = std::move(_listeners);
    _listeners.clear();
    for (auto& l : listeners) scheduleMicrotask(std::move(l));
    if (_error && !_handled) {
      // Listeners attached later in this same task still count as handling the error.
      scheduleMicrotask([self = this->shared_from_this()] {
        if (!self->_handled) reportUnhandledError(self->_error);
      });
    }
  }

  bool _completed = false;
  bool _handled = false;
  std::exception_ptr _error;
  Slot<T> _slot;
  std::vector<Task> _listeners;
};

// Owns a coroutine frame suspended at a `co_await` until it is resumed. Dropped unresumed
// (its future abandoned after the loop was shut down, or the loop's queue destroyed with the
// loop), it destroys the frame: the frame's locals run their destructors, and its own future
// is abandoned in turn, which ends the coroutines waiting on that one.
class SuspendedFrame {
 public:
  explicit SuspendedFrame(std::coroutine_handle<> handle) : _handle(handle) {}
  ~SuspendedFrame() { destroy(); }
  SuspendedFrame(const SuspendedFrame&) = delete;
  SuspendedFrame& operator=(const SuspendedFrame&) = delete;

  void resume() { std::exchange(_handle, nullptr).resume(); }
  void destroy() {
    if (_handle) std::exchange(_handle, nullptr).destroy();
  }

 private:
  std::coroutine_handle<> _handle;
};

// The listener a `co_await` registers: it owns the waiting frame and resumes it, or, when
// the awaiting coroutine's owner is gone by then, ends it instead.
inline Task resumeLater(std::coroutine_handle<> handle, std::optional<Lifetime::Token> owner) {
  return [frame = std::make_shared<SuspendedFrame>(handle), owner = std::move(owner)] {
    if (owner && owner->expired()) {
      frame->destroy();
    } else {
      frame->resume();
    }
  };
}

template <typename T>
struct PromiseBase {
  std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();

  // Async functions start synchronously and run until their first suspension.
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->fail(std::current_exception()); }

  ~PromiseBase() { state->abandon(); }
};

template <typename T>
struct Promise : PromiseBase<T> {
  Future<T> get_return_object();
  template <typename V>
  void return_value(V&& value) {
    this->state->succeed(std::forward<V>(value));
  }
};

template <>
struct Promise<void> : PromiseBase<void> {
  Future<void> get_return_object();
  void return_void() { this->state->succeed(); }
};

}  // namespace detail

// The result of an asynchronous operation: a value of T (or nothing, for void) or a failure
// carrying an exception. Copies share one state. Functions returning Future<T> may be
// coroutines and `co_await` other futures; awaiting a failed future rethrows its error.
// A move-only T (an owning handle) has one taker: the first `co_await` or `then` callback
// receives the value by move; until then it stays in the shared state, and is destroyed
// with it when nobody takes it.
template <typename T>
class [[nodiscard]] Future {
 public:
  using promise_type = detail::Promise<T>;
  using State = detail::FutureState<T>;

  Future() : _state(std::make_shared<State>()) { _state->fail(detail::abandonedError(), false); }
  explicit Future(std::shared_ptr<State> state) : _state(std::move(state)) {}

  template <typename V = T>
  requires(!std::is_void_v<V>) static Future value(V value) {
    auto state = std::make_shared<State>();
    state->succeed(std::move(value));
    return Future(state);
  }
  static Future completed() requires std::is_void_v<T> {
    auto state = std::make_shared<State>();
    state->succeed();
    return Future(state);
  }
  static Future error(std::exception_ptr error) {
    auto state = std::make_shared<State>();
    state->fail(std::move(error));
    return Future(state);
  }
  template <typename E>
  static Future error(E error) {
    return Future::error(std::make_exception_ptr(std::move(error)));
  }

  bool isCompleted() const { return _state->completed(); }
  bool isFailed() const { return _state->failed(); }
  // The failure, or null. For tests and diagnostics.
  std::exception_ptr errorOrNull() const { return _state->failed() ? _state->error() : nullptr; }

  // Marks a failure that nobody waits for as not reported.
  const Future& ignore() const {
    _state->markHandled();
    return *this;
  }

  // Calls exactly one of the two, later, as a microtask. Without `onError` a failure is
  // reported as unhandled.
  template <typename OnValue>
  void then(OnValue onValue, std::function<void(std::exception_ptr)> onError = nullptr) const {
    auto state = _state;
    _state->listen([state, onValue = std::move(onValue), onError = std::move(onError)]() mutable {
      if (state->failed()) {
        if (onError) {
          onError(state->error());
        } else {
          reportUnhandledError(state->error());
        }
        return;
      }
      if constexpr (std::is_void_v<T>) {
        onValue();
      } else if constexpr (std::is_copy_constructible_v<T>) {
        onValue(state->slot().get());
      } else {
        onValue(std::move(*state->slot().value));
      }
    });
  }

  // Runs `callback` later, as a microtask, whatever the outcome; counts as handling a failure.
  void whenComplete(Task callback) const { _state->listen(std::move(callback)); }

  struct Awaiter {
    std::shared_ptr<State> state;
    // Set through Lifetime::guard: the coroutine resumes only while that owner lives.
    std::optional<Lifetime::Token> owner;
    // Always suspend and resume from the microtask queue, as awaiting a settled future
    // yields too: a long chain of settled awaits never grows the stack.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      state->listen(detail::resumeLater(handle, std::move(owner)));
    }
    decltype(auto) await_resume() const {
      if (state->failed()) std::rethrow_exception(state->error());
      if constexpr (std::is_void_v<T>) {
        return;
      } else if constexpr (std::is_copy_constructible_v<T>) {
        return T(state->slot().get());
      } else {
        return T(std::move(*state->slot().value));
      }
    }
  };
  Awaiter operator co_await() const { return Awaiter{_state, std::nullopt}; }

  const std::shared_ptr<State>& state() const { return _state; }

 private:
  std::shared_ptr<State> _state;
};

namespace detail {
template <typename T>
Future<T> Promise<T>::get_return_object() {
  return Future<T>(this->state);
}
inline Future<void> Promise<void>::get_return_object() {
  return Future<void>(this->state);
}
}  // namespace detail

template <typename T>
auto Lifetime::Token::guard(Future<T> future) const {
  return typename Future<T>::Awaiter{future.state(), *this};
}

// Settles one future. Copies share the producer; when the last copy goes away without
// settling, the future fails with a StateError instead of leaving its waiters hanging.
template <typename T>
class Completer {
 public:
  Completer() : _core(std::make_shared<Core>()) {}

  Future<T> future() const { return Future<T>(_core->state); }
  bool isCompleted() const { return _core->state->completed(); }

  template <typename... V>
  void complete(V&&... value) {
    _core->state->succeed(std::forward<V>(value)...);
  }
  void completeError(std::exception_ptr error) { _core->state->fail(std::move(error)); }
  template <typename E>
  requires std::is_base_of_v<std::exception, E>
  void completeError(E error) { completeError(std::make_exception_ptr(std::move(error))); }

 private:
  struct Core {
    std::shared_ptr<detail::FutureState<T>> state = std::make_shared<detail::FutureState<T>>();
    ~Core() { state->abandon(); }
  };
  std::shared_ptr<Core> _core;
};

}  // namespace engine
