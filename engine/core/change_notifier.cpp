/*
 * Keeps listeners in registration order under increasing ids, so removal and the skip check during
 * notification go by id rather than by comparing callbacks.
 */
#include "engine/core/change_notifier.h"

#include <algorithm>

namespace engine {

ChangeNotifier::ListenerId ChangeNotifier::addListener(Listener listener) {
  const ListenerId id = _nextId++;
  _listeners.push_back({id, std::move(listener)});
  return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
  auto it = std::find_if(_listeners.begin(), _listeners.end(),
                         [id](const Entry& e) { return e.id == id; });
  if (it != _listeners.end()) _listeners.erase(it);
}

void ChangeNotifier::notifyListeners() {
  const auto snapshot = _listeners;
  for (const auto& entry : snapshot) {
    // A listener removed by one called earlier in this pass is skipped; one added during the pass
    // is not in the snapshot.
    const bool stillRegistered = std::any_of(_listeners.begin(), _listeners.end(),
                                             [&](const Entry& e) { return e.id == entry.id; });
    if (stillRegistered) entry.listener();
  }
}

}  // namespace engine
