#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/tuvo_character.h"
#include "engine/core/future.h"
#include "engine/core/lifetime.h"
#include "engine/platform/tray_service.h"

namespace tuvo {

// The companion's icon in the tray and its menu: hide or show the companion, choose one of the
// characters, quit. Keeps the first entry in step with the window and turns a chosen entry into
// a call of the screen's actions. Talks to the tray service it is given.
class TuvoZizozTrayController {
 public:
  using Action = std::function<engine::Future<void>()>;
  using CharacterAction = std::function<engine::Future<void>(TuvoCharacterType)>;

  static constexpr const char* kIconAsset = "assets/icon/tray_dravit_squint.png";
  static constexpr const char* kToolTip = "Desktop Tuvo";
  static constexpr const char* kToggleVisibilityKey = "toggle_visibility";
  static constexpr const char* kCharacterKeyPrefix = "character_";
  static constexpr const char* kQuitKey = "quit";
  static constexpr const char* kHideLabel = "Hide Desktop Tuvo";
  static constexpr const char* kShowLabel = "Show Desktop Tuvo";
  static constexpr const char* kQuitLabel = "Quit";

  // The screen's actions; all four are required. They are started, never awaited.
  TuvoZizozTrayController(std::shared_ptr<engine::TrayService> tray, Action onShow, Action onHide,
                          CharacterAction onSelectCharacter, Action onQuit, bool visible = true);
  ~TuvoZizozTrayController() = default;
  TuvoZizozTrayController(const TuvoZizozTrayController&) = delete;
  TuvoZizozTrayController& operator=(const TuvoZizozTrayController&) = delete;

  // Puts up the icon and its tool tip, then the menu. A failing icon or tool tip is logged and
  // the menu is still set; a failing menu fails the future.
  engine::Future<void> init();
  // Follows the window (false when hidden, true when shown) and rebuilds the menu, whose first
  // entry names the action now possible. A failing menu fails the future.
  engine::Future<void> setVisible(bool visible);
  // Sets the menu afresh: the same entries under new ids, so that a choice made in a menu shown
  // before (another character's) matches nothing. A failing menu fails the future.
  engine::Future<void> syncMenu();

  // Carries out a chosen entry by its key: the visibility toggle, a character, quit. Other keys
  // do nothing.
  void handleMenuItemClick(const engine::MenuItem& item);
  // The screen's answer to the icon's events: a left or right press pops the menu up at the
  // icon, the releases do nothing, a chosen entry is looked up in the menu set last and carried
  // out (an id of an earlier menu matches nothing).
  void handleTrayEvent(const engine::TrayEvent& event);

  // The first top-level entry with `id` in the menu set last, or none.
  std::optional<engine::MenuItem> menuItemWithId(int id) const;
  // The menu set last (empty before the first).
  const std::vector<engine::MenuItem>& menu() const { return _menu; }
  bool visible() const { return _visible; }

 private:
  std::shared_ptr<engine::TrayService> _tray;
  Action _onShow;
  Action _onHide;
  CharacterAction _onSelectCharacter;
  Action _onQuit;
  bool _visible;
  std::vector<engine::MenuItem> _menu;
  // Ends with the controller: its asynchronous work ends where it waits once it has gone.
  engine::Lifetime _lifetime;
};

// The menu label of a character ("Mirul", "Fennu", "Dravit").
std::string tuvoZizozCharacterLabel(TuvoCharacterType type);

}  // namespace tuvo
