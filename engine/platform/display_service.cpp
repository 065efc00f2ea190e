/*
 * Passes listener registration and event dispatch on to the service's EventListeners list, which
 * calls every registered listener with each event.
 */
#include "engine/platform/display_service.h"

namespace engine {

DisplayService::ListenerId DisplayService::addListener(Listener listener) {
  return _listeners.add(std::move(listener));
}

void DisplayService::removeListener(ListenerId id) {
  _listeners.remove(id);
}

void DisplayService::dispatch(DisplayEvent event) {
  _listeners.dispatch(event);
}

}  // namespace engine
