/*
 * Stores the lifecycle state the platform reports and fans changes out through a ChangeNotifier;
 * each observer is wrapped in a listener that reads the stored state when it is notified.
 */
#include "engine/core/app_lifecycle.h"

namespace engine {

const char* toString(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      return "AppLifecycleState.resumed";
    case AppLifecycleState::inactive:
      return "AppLifecycleState.inactive";
    case AppLifecycleState::hidden:
      return "AppLifecycleState.hidden";
    case AppLifecycleState::paused:
      return "AppLifecycleState.paused";
    case AppLifecycleState::detached:
      return "AppLifecycleState.detached";
  }
  return "AppLifecycleState.unknown";
}

void AppLifecycle::setState(AppLifecycleState state) {
  // Reporting the current state again notifies nobody.
  if (_state == state) return;
  _state = state;
  _notifier.notifyListeners();
}

ChangeNotifier::ListenerId AppLifecycle::addObserver(Observer observer) {
  // The wrapper dereferences _state, which setState has already assigned before any notification
  // runs.
  return _notifier.addListener([this, observer = std::move(observer)] { observer(*_state); });
}

void AppLifecycle::removeObserver(ChangeNotifier::ListenerId id) {
  _notifier.removeListener(id);
}

}  // namespace engine
