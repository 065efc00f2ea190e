/*
 * Drives the tray icon and its context menu. init sets the icon and tooltip, then builds the menu
 * with syncMenu; setVisible rebuilds it so the toggle entry names the action that fits. The menu
 * last built is kept in _menu. A tray event names an item by id, menuItemWithId finds it there,
 * and handleMenuItemClick turns its key into the show, hide, character or quit callback.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_tray.h"

#include <exception>

#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "engine/core/debug_log.h"
#include "engine/core/stack_trace.h"

namespace tuvo {

std::string tuvoZizozCharacterLabel(TuvoCharacterType type) {
  switch (type) {
    case TuvoCharacterType::fennu:
      return "Fennu";
    case TuvoCharacterType::dravit:
      return "Dravit";
    case TuvoCharacterType::mirul:
      return "Mirul";
    case TuvoCharacterType::empty:
      break;
  }
  // The empty character is not among the selectable ones and falls back to its value name.
  return std::string(name(type));
}

TuvoZizozTrayController::TuvoZizozTrayController(std::shared_ptr<engine::TrayService> tray,
                                                 Action onShow, Action onHide,
                                                 CharacterAction onSelectCharacter, Action onQuit,
                                                 bool visible)
    : _tray(std::move(tray)),
      _onShow(std::move(onShow)),
      _onHide(std::move(onHide)),
      _onSelectCharacter(std::move(onSelectCharacter)),
      _onQuit(std::move(onQuit)),
      _visible(visible) {}

engine::Future<void> TuvoZizozTrayController::init() {
  std::exception_ptr failure;
  // Held by the work, which may outlive the controller.
  const std::shared_ptr<engine::TrayService> tray = _tray;
  try {
    co_await _lifetime.guard(tray->setIcon(kIconAsset));
    co_await _lifetime.guard(tray->setToolTip(kToolTip));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    engine::debugLog(engine::caughtErrorLine("TuvoZizozTray: failed to set tray icon: ", failure));
  }
  // Without an icon the menu still goes up: the icon may come with a tray that appears later.
  co_await syncMenu();
}

engine::Future<void> TuvoZizozTrayController::setVisible(bool visible) {
  _visible = visible;
  return syncMenu();
}

void TuvoZizozTrayController::handleMenuItemClick(const engine::MenuItem& item) {
  const std::string& key = item.key;
  if (key == kToggleVisibilityKey) {
    // The toggle acts on the flag the menu was last built with, so Hide hides and Show shows; the
    // futures the callbacks return are dropped.
    static_cast<void>(_visible ? _onHide() : _onShow());
  } else if (key == kQuitKey) {
    static_cast<void>(_onQuit());
  } else if (key.starts_with(kCharacterKeyPrefix)) {
    // The key was built in syncMenu from kCharacterKeyPrefix and name(type), so stripping the
    // prefix gives back the name that selectableCharacterNamed looks up; an unknown name is
    // ignored.
    const std::string_view valueName =
        std::string_view(key).substr(std::string_view(kCharacterKeyPrefix).size());
    if (const auto type = TuvoZizozBootstrap::selectableCharacterNamed(valueName)) {
      static_cast<void>(_onSelectCharacter(*type));
    }
  }
}

void TuvoZizozTrayController::handleTrayEvent(const engine::TrayEvent& event) {
  switch (event.kind) {
    case engine::TrayEventKind::leftMouseDown:
    case engine::TrayEventKind::rightMouseDown:
      // A press of either button opens the menu; releases do nothing.
      static_cast<void>(_tray->popUpContextMenu());
      break;
    case engine::TrayEventKind::leftMouseUp:
    case engine::TrayEventKind::rightMouseUp:
      break;
    case engine::TrayEventKind::menuItemClick:
      // An id that is not in the menu handed over last, such as one from a menu replaced since, is
      // ignored.
      if (const auto item = menuItemWithId(event.menuItemId)) handleMenuItemClick(*item);
      break;
  }
}

std::optional<engine::MenuItem> TuvoZizozTrayController::menuItemWithId(int id) const {
  for (const engine::MenuItem& item : _menu) {
    // Returns a copy, so the item stays valid if syncMenu replaces _menu while the click is
    // handled.
    if (item.id == id) return item;
  }
  return std::nullopt;
}

engine::Future<void> TuvoZizozTrayController::syncMenu() {
  const std::shared_ptr<engine::TrayService> tray = _tray;
  std::vector<engine::MenuItem> items;
  // Menu order: the toggle, a separator, one entry per selectable character, a separator, then
  // quit.
  items.push_back(tray->createMenuItem(kToggleVisibilityKey, _visible ? kHideLabel : kShowLabel));
  items.push_back(tray->createSeparator());
  for (TuvoCharacterType type : TuvoZizozBootstrap::selectableCharacters()) {
    items.push_back(tray->createMenuItem(kCharacterKeyPrefix + std::string(name(type)),
                                         tuvoZizozCharacterLabel(type)));
  }
  items.push_back(tray->createSeparator());
  items.push_back(tray->createMenuItem(kQuitKey, kQuitLabel));
  // Rebuilds are not queued: the menu handed over last is the one the icon shows, and the one
  // chosen entries are looked up in.
  _menu = items;
  co_await tray->setContextMenu(items);
}

}  // namespace tuvo
