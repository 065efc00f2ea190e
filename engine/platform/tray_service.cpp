#include "engine/platform/tray_service.h"

namespace engine {

MenuItem TrayService::createMenuItem(std::string key, std::string label, bool disabled) {
  return MenuItem{_nextItemId++, std::move(key), MenuItemType::normal, std::move(label), disabled};
}

MenuItem TrayService::createSeparator() {
  return MenuItem{_nextItemId++, "", MenuItemType::separator, "", true};
}

TrayService::ListenerId TrayService::addListener(Listener listener) {
  const ListenerId id = _nextListenerId++;
  _listeners.emplace(id, std::move(listener));
  return id;
}

void TrayService::removeListener(ListenerId id) {
  _listeners.erase(id);
}

void TrayService::dispatch(const TrayEvent& event) {
  std::vector<ListenerId> ids;
  for (const auto& [id, listener] : _listeners) ids.push_back(id);
  for (ListenerId id : ids) {
    auto it = _listeners.find(id);
    if (it == _listeners.end()) continue;
    Listener listener = it->second;
    listener(event);
  }
}

}  // namespace engine
