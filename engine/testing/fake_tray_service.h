#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/tray_service.h"
#include "engine/testing/fake_call_log.h"

namespace engine::test {

// A tray that keeps what it was given and lets the test press the icon and choose entries.
class FakeTrayService : public TrayService, public FakeCallLog {
 public:
  std::optional<std::string> iconAssetPath;
  std::optional<std::string> toolTip;
  std::vector<MenuItem> menu;
  bool destroyed = false;
  int popUpCount = 0;
  // Whether the desktop has a tray: without one the icon is kept but not shown.
  bool trayAvailable = true;

  void simulate(TrayEvent event) { dispatch(event); }
  void simulateMenuItemClick(int id) { dispatch({TrayEventKind::menuItemClick, id}); }
  // The entry of the current menu with that key, or none.
  std::optional<MenuItem> itemWithKey(const std::string& key) const;

  Future<void> setIcon(const std::string& assetPath) override;
  Future<void> setToolTip(const std::string& toolTip) override;
  Future<void> setContextMenu(const std::vector<MenuItem>& items) override;
  Future<void> popUpContextMenu() override;
  Future<void> destroy() override;
  // Shown once it has an image, until `destroy`, while `trayAvailable`.
  Future<bool> isIconShown() override;
};

}  // namespace engine::test
