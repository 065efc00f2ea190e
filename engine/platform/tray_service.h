#pragma once

#include "engine/core/event_listeners.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/change_notifier.h"
#include "engine/core/future.h"

namespace engine {

// Name under which the host registers its tray-icon service in the PluginRegistry.
inline constexpr const char* kTrayServiceName = "tray_icon";

enum class MenuItemType { normal, separator };

// One entry of the tray icon's flat menu. Ids come from the service (`createMenuItem`,
// `createSeparator`) and are never reused, so an id of an earlier menu matches no entry of a
// rebuilt one.
struct MenuItem {
  int id = 0;
  std::string key;
  MenuItemType type = MenuItemType::normal;
  std::string label;
  bool disabled = false;
};

enum class TrayEventKind {
  leftMouseDown,
  leftMouseUp,
  rightMouseDown,
  rightMouseUp,
  menuItemClick
};

struct TrayEvent {
  TrayEventKind kind;
  int menuItemId = 0;  // for menuItemClick
};

// The application's icon in the desktop's system tray, with a context menu. Where the desktop has
// no tray every request succeeds (one log line says so); the icon appears once a tray does.
class TrayService {
 public:
  using Listener = std::function<void(const TrayEvent&)>;
  using ListenerId = ChangeNotifier::ListenerId;

  virtual ~TrayService() = default;

  // The icon image, an asset path ("assets/…"); fails when the asset is missing or not an image.
  virtual Future<void> setIcon(const std::string& assetPath) = 0;
  virtual Future<void> setToolTip(const std::string& toolTip) = 0;
  // Replaces the icon's menu.
  virtual Future<void> setContextMenu(const std::vector<MenuItem>& items) = 0;
  // Shows the menu at the icon without making the application active.
  virtual Future<void> popUpContextMenu() = 0;
  // Takes the icon off the tray.
  virtual Future<void> destroy() = 0;
  // Whether the icon is in a tray now, where the user can reach its menu: false before it has an
  // image, after `destroy`, and while the desktop has no tray to show it in.
  virtual Future<bool> isIconShown() = 0;

  // A new entry with the next id of this service's counter.
  MenuItem createMenuItem(std::string key, std::string label, bool disabled = false);
  // A separator: no key, no label, disabled.
  MenuItem createSeparator();

  ListenerId addListener(Listener listener);
  void removeListener(ListenerId id);

 protected:
  void dispatch(const TrayEvent& event);

 private:
  int _nextItemId = 1;
  EventListeners<TrayEvent> _listeners;
};

}  // namespace engine
