#pragma once

#include <functional>
#include <optional>

#include "engine/core/change_notifier.h"

namespace engine {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

const char* toString(AppLifecycleState state);

// The application's lifecycle state as the platform reports it, with observers. The engine's
// view controller owns one and hands it to App in the EngineContext; it reports `detached` as
// it goes, before App's views are removed.
class AppLifecycle {
 public:
  using Observer = std::function<void(AppLifecycleState)>;

  // None until the platform reported a state.
  std::optional<AppLifecycleState> state() const { return _state; }
  // Sets the state and tells every observer, in registration order, when it changed.
  void setState(AppLifecycleState state);

  ChangeNotifier::ListenerId addObserver(Observer observer);
  void removeObserver(ChangeNotifier::ListenerId id);

 private:
  std::optional<AppLifecycleState> _state;
  ChangeNotifier _notifier;
};

}  // namespace engine
