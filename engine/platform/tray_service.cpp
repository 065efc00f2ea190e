/*
 * Hands out menu entry ids from one counter per service and passes listener registration and event
 * dispatch to the service's EventListeners, which subclasses feed through dispatch.
 */
#include "engine/platform/tray_service.h"

namespace engine {

MenuItem TrayService::createMenuItem(std::string key, std::string label, bool disabled) {
  return MenuItem{_nextItemId++, std::move(key), MenuItemType::normal, std::move(label), disabled};
}

MenuItem TrayService::createSeparator() {
  // Separators draw from the same counter, so no two entries of one service share an id.
  return MenuItem{_nextItemId++, "", MenuItemType::separator, "", true};
}

TrayService::ListenerId TrayService::addListener(Listener listener) {
  return _listeners.add(std::move(listener));
}

void TrayService::removeListener(ListenerId id) {
  _listeners.remove(id);
}

void TrayService::dispatch(const TrayEvent& event) {
  _listeners.dispatch(event);
}

}  // namespace engine
