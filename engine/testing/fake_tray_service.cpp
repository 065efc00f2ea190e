/*
 * Applies tray requests to public fields through the call log. Every request is recorded and,
 * unless failed, changes the kept icon, tooltip, menu, pop-up count or destroyed flag.
 */
#include "engine/testing/fake_tray_service.h"

namespace engine::test {

// Returns a copy of the first entry whose key matches, so with duplicate keys the earliest entry
// wins.
std::optional<MenuItem> FakeTrayService::itemWithKey(const std::string& key) const {
  for (const auto& item : menu) {
    if (item.key == key) return item;
  }
  return std::nullopt;
}

Future<void> FakeTrayService::setIcon(const std::string& assetPath) {
  return record<void>("setIcon(" + assetPath + ")",
                      [this, assetPath] { iconAssetPath = assetPath; });
}

Future<void> FakeTrayService::setToolTip(const std::string& text) {
  return record<void>("setToolTip(" + text + ")", [this, text] { toolTip = text; });
}

Future<void> FakeTrayService::setContextMenu(const std::vector<MenuItem>& items) {
  std::string text = "setContextMenu(";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    // Separators log as "-" and other items by label; e.g. Open, a separator and Quit log as
    // "setContextMenu(Open, -, Quit)".
    text += items[i].type == MenuItemType::separator ? "-" : items[i].label;
  }
  text += ")";
  return record<void>(text, [this, items] { menu = items; });
}

Future<void> FakeTrayService::popUpContextMenu() {
  return record<void>("popUpContextMenu", [this] { ++popUpCount; });
}

Future<void> FakeTrayService::destroy() {
  return record<void>("destroy", [this] { destroyed = true; });
}

Future<bool> FakeTrayService::isIconShown() {
  // The answer is computed when the call is made; a held reply keeps it even if the fields change
  // before release.
  return record<bool>("isIconShown",
                      [this] { return trayAvailable && iconAssetPath.has_value() && !destroyed; });
}

}  // namespace engine::test
