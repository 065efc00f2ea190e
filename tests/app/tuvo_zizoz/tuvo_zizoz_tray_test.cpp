/*
 * Tests the tray controller on the fake tray. init sets the icon, the tool tip and a seven-entry
 * context menu, in that order. A menu click is resolved by item id to an entry, and the entry's
 * key picks one of the four injected actions. setVisible rebuilds the menu with the toggle label
 * flipped. Each rebuild hands out new ids, so ids from an earlier menu match nothing. A failing
 * icon is only logged, a failing menu request fails the returned future, and a controller
 * destroyed during init sets no menu.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_tray.h"

#include <gmock/gmock.h>

#include "engine/core/debug_log.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;

namespace {

using Strings = std::vector<std::string>;

// How the fake tray records the visible-state menu: labels in order, with "-" for each separator.
const char* kFullMenu = "setContextMenu(Hide Desktop Tuvo, -, Mirul, Fennu, Dravit, -, Quit)";

// The controller on the fake tray; each action the menu starts is recorded by name.
class TuvoZizozTrayControllerTest : public fixtures::ShellFixture {
 protected:
  // The controller takes the tray and then the show, hide, select-character and quit callbacks, in
  // that order. Each callback records a label, and select records "select " followed by the
  // character's name.
  TuvoZizozTrayControllerTest()
      : controller(
            tray, action("show"), action("hide"),
            [this](TuvoCharacterType type) {
              actions.push_back("select " + std::string(name(type)));
              return Future<void>::completed();
            },
            action("quit")) {}

  // The label is captured by value, so the returned action keeps its own copy after this call
  // returns.
  TuvoZizozTrayController::Action action(std::string label) {
    return [this, label] {
      actions.push_back(label);
      return Future<void>::completed();
    };
  }

  // Chooses the entry with `key` in the menu the tray holds, as the tray reports it.
  void choose(const std::string& key) {
    // The id comes from the menu the tray currently holds. The click then goes through
    // handleTrayEvent, the same route a real tray click takes.
    const auto item = tray->itemWithKey(key);
    ASSERT_TRUE(item) << "no entry " << key;
    controller.handleTrayEvent({TrayEventKind::menuItemClick, item->id});
  }

  // Declared before controller, so it is constructed first and destroyed last.
  Strings actions;
  TuvoZizozTrayController controller;
};

TEST_F(TuvoZizozTrayControllerTest, InitPutsUpTheIconTheToolTipAndTheSevenEntries) {
  run(controller.init());
  // The icon comes first, then the tool tip, then the menu.
  EXPECT_EQ(tray->calls, (Strings{"setIcon(assets/icon/tray_dravit_squint.png)",
                                  "setToolTip(Desktop Tuvo)", kFullMenu}));
  struct Expected {
    std::string key;
    MenuItemType type;
    std::string label;
    bool disabled;
  };
  const std::vector<Expected> expected = {
      {"toggle_visibility", MenuItemType::normal, "Hide Desktop Tuvo", false},
      {"", MenuItemType::separator, "", true},
      {"character_mirul", MenuItemType::normal, "Mirul", false},
      {"character_fennu", MenuItemType::normal, "Fennu", false},
      {"character_dravit", MenuItemType::normal, "Dravit", false},
      {"", MenuItemType::separator, "", true},
      {"quit", MenuItemType::normal, "Quit", false},
  };
  ASSERT_EQ(tray->menu.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const MenuItem& item = tray->menu[i];
    EXPECT_EQ(item.key, expected[i].key);
    EXPECT_EQ(item.type, expected[i].type);
    EXPECT_EQ(item.label, expected[i].label);
    EXPECT_EQ(item.disabled, expected[i].disabled);
    // Ids must strictly increase down the menu.
    if (i > 0) {
      EXPECT_GT(item.id, tray->menu[i - 1].id) << "ids follow menu order";
    }
  }
}

TEST_F(TuvoZizozTrayControllerTest, EachEntryStartsItsActionAndTheToggleFollowsTheWindow) {
  run(controller.init());
  // While the window is shown, the toggle entry hides it.
  choose("toggle_visibility");
  choose("character_fennu");
  choose("character_dravit");
  choose("character_mirul");
  choose("quit");
  EXPECT_EQ(actions, (Strings{"hide", "select fennu", "select dravit", "select mirul", "quit"}));

  // The screen hid the window (from the menu or by closing it): the entry now shows it.
  actions.clear();
  // Rebuilds the menu with the "Show" label, and the next toggle then calls show.
  run(controller.setVisible(false));
  EXPECT_EQ(tray->calls.back(),
            "setContextMenu(Show Desktop Tuvo, -, Mirul, Fennu, Dravit, -, Quit)");
  choose("toggle_visibility");
  run(controller.setVisible(true));
  EXPECT_EQ(tray->calls.back(), kFullMenu);
  choose("toggle_visibility");
  EXPECT_EQ(actions, (Strings{"show", "hide"}));
}

// Only exact keys dispatch. A different case, a trailing space, an extra prefix or suffix, or an
// unknown character name does nothing.
TEST_F(TuvoZizozTrayControllerTest, KeysThatNameNoSelectableCharacterDoNothing) {
  for (const std::string key : {"character_empty", "character_", "character_Fennu",
                                "character_fennu ", "characters_fennu", "quit_", "", "other"}) {
    // Called without init and with id 1, so only the key decides what runs.
    controller.handleMenuItemClick(MenuItem{1, key, MenuItemType::normal, "x", false});
  }
  EXPECT_TRUE(actions.empty());
}

TEST_F(TuvoZizozTrayControllerTest, AnIdOfAnEarlierMenuMatchesNoEntryOfTheRebuiltOne) {
  run(controller.init());
  const int oldQuit = tray->itemWithKey("quit")->id;
  // syncMenu sets the same labels again but under new ids.
  run(controller.syncMenu());
  EXPECT_EQ(tray->calls.back(), kFullMenu);
  const int newQuit = tray->itemWithKey("quit")->id;
  EXPECT_NE(newQuit, oldQuit);
  EXPECT_FALSE(controller.menuItemWithId(oldQuit));
  EXPECT_EQ(controller.menuItemWithId(newQuit)->key, "quit");

  // A stale id and an id never handed out (9999) are both ignored.
  controller.handleTrayEvent({TrayEventKind::menuItemClick, oldQuit});
  controller.handleTrayEvent({TrayEventKind::menuItemClick, 9999});
  EXPECT_TRUE(actions.empty());
  controller.handleTrayEvent({TrayEventKind::menuItemClick, newQuit});
  EXPECT_EQ(actions, Strings{"quit"});
}

// A left or right press pops the menu up, and a release does nothing. That gives a count of 2 for
// the two presses.
TEST_F(TuvoZizozTrayControllerTest, APressOnTheIconPopsTheMenuUpAndAReleaseDoesNothing) {
  run(controller.init());
  controller.handleTrayEvent({TrayEventKind::leftMouseDown});
  controller.handleTrayEvent({TrayEventKind::leftMouseUp});
  controller.handleTrayEvent({TrayEventKind::rightMouseDown});
  controller.handleTrayEvent({TrayEventKind::rightMouseUp});
  // Microtasks are flushed so any queued pop-up has run before the count is read.
  rt.loop().flushMicrotasks();
  EXPECT_EQ(tray->popUpCount, 2);
  EXPECT_TRUE(actions.empty());
}

TEST_F(TuvoZizozTrayControllerTest, AMissingIconIsLoggedOnceAndTheMenuStillWorks) {
  // setIcon throws a FormatError, which appears in the log as a FormatException.
  tray->failOn("setIcon", std::make_exception_ptr(engine::FormatError(
                              "Tray icon \"assets/icon/tray_dravit_squint.png\" is not an image")));
  DebugLogCapture log;
  run(controller.init());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0],
              ::testing::StartsWith("TuvoZizozTray: failed to set tray icon: FormatException: "
                                    "Tray icon \"assets/icon/tray_dravit_squint.png\" is not an "
                                    "image\n"));
  // Once the icon fails, no tool tip is set, but the menu is still set and clicks still work.
  EXPECT_TRUE(tray->callsStartingWith("setToolTip").empty());
  EXPECT_EQ(tray->calls.back(), kFullMenu);
  choose("quit");
  EXPECT_EQ(actions, Strings{"quit"});
}

TEST_F(TuvoZizozTrayControllerTest, AControllerThatGoesWhileItsIconIsPutUpSetsNoMenu) {
  // Held replies keep init waiting on its first tray request while the controller is destroyed.
  tray->holdReplies(true);
  auto shortLived = std::make_unique<TuvoZizozTrayController>(
      tray, action("show"), action("hide"),
      [](TuvoCharacterType) { return Future<void>::completed(); }, action("quit"));
  const auto init = shortLived->init();
  shortLived.reset();
  // Replies are released and microtasks flushed until nothing is left pending.
  tray->holdReplies(false);
  while (tray->releaseReplies() > 0) rt.loop().flushMicrotasks();
  // The set-up ends where it waited, without touching the controller that has gone.
  settle(init).ignore();
  EXPECT_TRUE(tray->callsStartingWith("setContextMenu").empty());
  EXPECT_TRUE(actions.empty());
}

TEST_F(TuvoZizozTrayControllerTest, AFailingMenuRequestFailsInitAndTheVisibilityChange) {
  // A failing setContextMenu fails both init and setVisible(false) with a "Bad state" error. The
  // icon and tool tip calls still succeed, so nothing is logged.
  tray->failOn("setContextMenu");
  DebugLogCapture log;
  const std::vector<std::function<Future<void>()>> requests = {
      [this] { return controller.init(); }, [this] { return controller.setVisible(false); }};
  for (const auto& request : requests) {
    auto future = request();
    future.ignore();
    future = settle(future);
    ASSERT_TRUE(future.isFailed());
    EXPECT_THAT(describeException(future.errorOrNull()),
                ::testing::StartsWith("Bad state: setContextMenu("));
  }
  EXPECT_TRUE(log.lines().empty()) << "the icon and tool tip were set";
}

}  // namespace
