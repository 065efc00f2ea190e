#pragma once

#include <utility>

namespace engine {

// Runs `action` when the scope ends, however it ends: a return, an exception, or a coroutine
// frame destroyed where it waits. The action must not throw.
template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : _action(std::move(action)) {}
  ~ScopeExit() { _action(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action _action;
};

}  // namespace engine
