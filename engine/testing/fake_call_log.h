#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/future.h"

namespace engine::test {

// What a fake service shares: the text of every call in order, failures by call prefix, and
// replies that can be held back to model a slow platform.
class FakeCallLog {
 public:
  std::vector<std::string> calls;

  // Every later call whose text starts with `prefix` fails with `error` (by default a
  // StateError "<call> failed") and has no effect. The most recent matching rule wins.
  void failOn(std::string prefix, std::exception_ptr error = nullptr) {
    _failures.emplace_back(std::move(prefix), std::move(error));
  }
  void clearFailures() { _failures.clear(); }

  // While held, replies wait until `releaseReplies`; the effect of a call still happens at once.
  void holdReplies(bool hold) { _hold = hold; }
  // Completes the held replies in call order; returns how many.
  std::size_t releaseReplies() {
    auto held = std::move(_held);
    _held.clear();
    for (auto& complete : held) complete();
    return held.size();
  }
  std::size_t heldReplyCount() const { return _held.size(); }

  // The calls whose text starts with `prefix`.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& c : calls) {
      if (c.rfind(prefix, 0) == 0) found.push_back(c);
    }
    return found;
  }

  // Records `call`, then fails it or runs `effect` and answers with its result.
  template <typename T, typename Effect>
  Future<T> record(std::string call, Effect effect) {
    calls.push_back(call);
    for (auto it = _failures.rbegin(); it != _failures.rend(); ++it) {
      if (call.rfind(it->first, 0) != 0) continue;
      auto error = it->second ? it->second : std::make_exception_ptr(StateError(call + " failed"));
      return Future<T>::error(error);
    }
    if constexpr (std::is_void_v<T>) {
      effect();
      if (!_hold) return Future<void>::completed();
      Completer<void> completer;
      _held.push_back([completer]() mutable { completer.complete(); });
      return completer.future();
    } else {
      T value = effect();
      if (!_hold) return Future<T>::value(std::move(value));
      Completer<T> completer;
      _held.push_back([completer, value]() mutable { completer.complete(value); });
      return completer.future();
    }
  }

 private:
  std::vector<std::pair<std::string, std::exception_ptr>> _failures;
  bool _hold = false;
  std::vector<std::function<void()>> _held;
};

}  // namespace engine::test
