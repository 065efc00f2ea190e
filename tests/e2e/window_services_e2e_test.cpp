// The Qt/X11 platform services and the companion's window set-up on a real X desktop (Xvfb,
// openbox, xcompmgr, trayer), checked from outside with xprop, xwininfo and xdotool. Run through
// run_on_desktop.sh; the tests share one window and run in the order written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"
#include "app/tuvo_zizoz/tuvo_zizoz_tray.h"
#include "app/tuvo_zizoz/tuvo_zizoz_window.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/debug_log.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/platform/method_channel.h"
#include "engine/qt/qt_display_service.h"
#include "engine/qt/qt_event_loop.h"
#include "engine/qt/qt_tray_service.h"
#include "engine/qt/qt_window_service.h"
#include "engine/qt/x11_moves.h"
#include "tests/e2e/desktop_support.h"

using namespace engine;
using ::testing::HasSubstr;

namespace {

using e2e::openMenu;
using e2e::run;
using e2e::settle;
using e2e::waitUntil;
using e2e::xGeometry;

QString xprop(WId window, const QString& property) {
  return run("xprop", {"-id", QString::number(window), property}).trimmed();
}

// "Position: 200,150 (screen: 0)" and "Geometry: 300x300" from xdotool.
QPoint xdotoolPosition(WId window) {
  const QString out = run("xdotool", {"getwindowgeometry", QString::number(window)});
  const auto match = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(out);
  return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                          : QPoint(-99999, -99999);
}

bool isViewable(WId window) {
  return run("xwininfo", {"-id", QString::number(window)}).contains("IsViewable");
}

// The window manager has taken the window on: it says so with _NET_FRAME_EXTENTS.
bool isManaged(WId window) {
  return isViewable(window) && xprop(window, "_NET_FRAME_EXTENTS").contains("=");
}

// Returns once the window manager has handled all that was sent to it before, and Qt has read
// its answers: the manager takes on a window mapped now only after what came earlier.
void awaitWindowManager() {
  QWidget marker;
  marker.setAttribute(Qt::WA_ShowWithoutActivating);
  marker.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  marker.resize(8, 8);
  marker.show();
  EXPECT_TRUE(waitUntil([&] { return isManaged(marker.winId()); }))
      << "the window manager did not take on a new window";
  marker.hide();
  QCoreApplication::processEvents();
}

// Everything the tests share: the runtime, the host's window with its services and the host's
// end of the overlay channel.
struct Desktop {
  QtEventLoop loop;
  InProcessMessenger messenger;
  QWidget window;
  // The tray's icons are read from here.
  QTemporaryDir assets;
  std::shared_ptr<QtWindowService> windowService;
  std::shared_ptr<QtDisplayService> displayService = std::make_shared<QtDisplayService>();
  std::shared_ptr<QtTrayService> trayService =
      std::make_shared<QtTrayService>(AssetBundle(assets.path().toStdString()));
  std::unique_ptr<MethodChannel> overlay;
  DebugLogCapture log;

  Desktop() {
    EventLoop::setCurrent(&loop);
    BinaryMessenger::setCurrent(&messenger);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    windowService = std::make_shared<QtWindowService>(&window);
    overlay =
        std::make_unique<MethodChannel>(tuvo::TuvoZizozOverlayChannel::kChannelName, messenger);
    overlay->setMethodCallHandler(
        [this](const MethodCall& call, std::unique_ptr<MethodReply> reply) {
          if (call.method != "showInactive") return reply->notImplemented();
          window.show();
          reply->success();
        });
  }

  ~Desktop() {
    overlay->setMethodCallHandler(nullptr);
    BinaryMessenger::setCurrent(nullptr);
    EventLoop::setCurrent(nullptr);
  }

  WId id() { return window.winId(); }

  // What App's window functions are handed: the host's services and messenger.
  tuvo::AppServices services() {
    tuvo::AppServices services;
    services.window = windowService;
    services.displays = displayService;
    services.tray = trayService;
    services.messenger = &messenger;
    return services;
  }
};

// Counts the ConfigureNotify events of one window that reach the process, seen before the window
// service's own filter can drop them.
class ConfigureNotifyCounter : public QAbstractNativeEventFilter {
 public:
  explicit ConfigureNotifyCounter(WId window) : _window(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~ConfigureNotifyCounter() override {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == "xcb_generic_event_t" && x11::configuredPosition(message, _window)) ++count;
    return false;
  }
  int count = 0;

 private:
  WId _window;
};

// One desktop for the whole suite, gone before the QApplication is.
class WindowServicesE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { _desktop = std::make_unique<Desktop>(); }
  static void TearDownTestSuite() { _desktop.reset(); }
  static Desktop& desktop() { return *_desktop; }

 private:
  static std::unique_ptr<Desktop> _desktop;
};
std::unique_ptr<Desktop> WindowServicesE2E::_desktop;

void expectCompanionHints(WId id) {
  const QString state = xprop(id, "_NET_WM_STATE");
  EXPECT_THAT(state.toStdString(), HasSubstr("_NET_WM_STATE_ABOVE"));
  EXPECT_THAT(state.toStdString(), HasSubstr("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_EQ(xprop(id, "_NET_WM_DESKTOP").toStdString(), "_NET_WM_DESKTOP(CARDINAL) = 4294967295");
  // No decorations asked for, and none drawn by the window manager.
  // flags: decorations given; functions; decorations: none.
  EXPECT_THAT(xprop(id, "_MOTIF_WM_HINTS").toStdString(),
              ::testing::ContainsRegex("= 0x2, 0x[0-9a-f]+, 0x0,"));
  EXPECT_EQ(xprop(id, "_NET_FRAME_EXTENTS").toStdString(),
            "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0");
}

TEST_F(WindowServicesE2E, SetUpMakesAFramelessWindowAboveOthersOffTheTaskBarOnEveryDesktop) {
  Desktop& d = desktop();
  settle(tuvo::initTuvoZizozWindow(d.services(), 200.0, 150.0));
  ASSERT_TRUE(waitUntil([&] { return isManaged(d.id()); }));
  expectCompanionHints(d.id());
  ASSERT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == QPoint(200, 150); }))
      << "at " << xdotoolPosition(d.id()).x() << "," << xdotoolPosition(d.id()).y();
  EXPECT_THAT(run("xdotool", {"getwindowgeometry", QString::number(d.id())}).toStdString(),
              HasSubstr("Geometry: 300x300"));
  // xcompmgr runs, so nobody is told that transparency shows black.
  for (const auto& line : d.log.lines())
    EXPECT_THAT(line, ::testing::Not(HasSubstr("compositing")));
}

TEST_F(WindowServicesE2E, TheHintsAreBackAfterTheWindowWasHiddenAndShownAgain) {
  Desktop& d = desktop();
  settle(tuvo::setTuvoZizozWindowVisible(d.services(), false));
  ASSERT_TRUE(waitUntil([&] { return !isViewable(d.id()); }));
  settle(tuvo::setTuvoZizozWindowVisible(d.services(), true));
  ASSERT_TRUE(waitUntil([&] { return isManaged(d.id()); }));
  expectCompanionHints(d.id());
}

TEST_F(WindowServicesE2E, PositionsSetThroughTheServiceAreWhereTheWindowEndsUp) {
  Desktop& d = desktop();
  for (const QPoint target : {QPoint(0, 0), QPoint(517, 333), QPoint(-120, 40)}) {
    settle(d.windowService->setPosition({double(target.x()), double(target.y())}));
    EXPECT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == target; }))
        << "asked for " << target.x() << "," << target.y() << ", got "
        << xdotoolPosition(d.id()).x() << "," << xdotoolPosition(d.id()).y();
  }
  // Fractions are kept for the one who asked; the window sits on the nearest pixel.
  settle(d.windowService->setPosition({12.8, 20.2}));
  EXPECT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == QPoint(13, 20); }));
  EXPECT_EQ(settle(d.windowService->getPosition()), (Point{12.8, 20.2}));
}

TEST_F(WindowServicesE2E, CentringPutsTheWindowInTheMiddleOfTheDisplay) {
  Desktop& d = desktop();
  const auto primary = settle(d.displayService->getPrimaryDisplay());
  ASSERT_TRUE(primary.visiblePosition && primary.visibleSize);
  EXPECT_EQ(primary.size, (Size{1280, 800}));
  settle(d.windowService->center());
  const QPoint expected(int(primary.visiblePosition->x + (primary.visibleSize->width - 300) / 2),
                        int(primary.visiblePosition->y + (primary.visibleSize->height - 300) / 2));
  EXPECT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == expected; }))
      << "got " << xdotoolPosition(d.id()).x() << "," << xdotoolPosition(d.id()).y();
}

// A walk's steps go to X alone: the size hints never change while the window steps, it gets where
// each step asked as it goes, reads give the stepped place at once, and the answers of the
// window manager (also those that come after the end) are no moves. After the end Qt's own
// geometry is the true one, and a later move starts from there.
TEST_F(WindowServicesE2E, WalkStepsMoveTheWindowWithoutHintsOrMovesAndQtKnowsTheEnd) {
  Desktop& d = desktop();
  settle(d.windowService->setPosition({100, 200}));
  ASSERT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == QPoint(100, 200); }));
  int moves = 0;
  const auto listener = d.windowService->addListener([&](WindowEvent event) {
    if (event == WindowEvent::moved) ++moves;
  });
  QProcess spy;
  spy.start("xprop", {"-spy", "-id", QString::number(d.id()), "WM_NORMAL_HINTS"});
  ASSERT_TRUE(spy.waitForStarted());
  QByteArray hints;
  auto hintChanges = [&] {
    hints += spy.readAllStandardOutput();
    return hints.count("WM_NORMAL_HINTS(") - 1;  // xprop prints the property once at its start
  };
  ASSERT_TRUE(waitUntil([&] { return hintChanges() >= 0; }));
  awaitWindowManager();  // what the set-up sent is over
  moves = 0;
  const int hintsBefore = hintChanges();
  const ConfigureNotifyCounter configures(d.id());

  constexpr double kStep = 2.8;  // a walk's step at 70 pixels a second
  for (int i = 1; i <= 50; ++i) {
    const Point to{100 + kStep * i, 200};
    settle(d.windowService->stepTo(to));
    EXPECT_EQ(settle(d.windowService->getPosition()), to);
    EXPECT_EQ(settle(d.windowService->getBounds()), Rect::fromOriginAndSize(to, {300, 300}));
    // Each step is on the screen before the next, as a walk's steps 40 ms apart are.
    const QPoint expected(int(std::lround(to.x)), 200);
    EXPECT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == expected; }))
        << "step " << i << " at " << xdotoolPosition(d.id()).x();
  }
  EXPECT_EQ(hintChanges(), hintsBefore) << "the steps changed the size hints";
  // The window manager's answers to the steps were not even sent to the process.
  EXPECT_EQ(configures.count, 0);
  settle(d.windowService->endSteps());
  EXPECT_EQ(d.window.pos(), QPoint(240, 200));
  EXPECT_EQ(d.window.frameGeometry().topLeft(), QPoint(240, 200));
  // The answers still on their way change nothing.
  awaitWindowManager();
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(d.window.pos(), QPoint(240, 200));
  EXPECT_EQ(settle(d.windowService->getPosition()), (Point{240, 200}));
  EXPECT_EQ(xdotoolPosition(d.id()), QPoint(240, 200));

  // A move back to where the walk began is a move: Qt starts from the true place.
  settle(d.windowService->setPosition({100, 200}));
  EXPECT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == QPoint(100, 200); }))
      << "at " << xdotoolPosition(d.id()).x();
  EXPECT_EQ(moves, 1);
  d.windowService->removeListener(listener);
  spy.kill();
  spy.waitForFinished();
}

// While the window steps Qt hears nothing of its structure; however the steps end, it hears
// again: a hide reaches Qt as an unmap, a show as a map, and a move by another client (here
// xdotool, as the window manager's own would) as a ConfigureNotify that Qt follows.
TEST_F(WindowServicesE2E, HoweverTheStepsEndQtHearsOfTheWindowAgain) {
  Desktop& d = desktop();
  struct Ending {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Ending> endings = {
      {"endSteps", [&] { settle(d.windowService->endSteps()); }},
      {"setPosition",
       [&] {
         settle(d.windowService->setPosition({150, 250}));
       }},
      {"center", [&] { settle(d.windowService->center()); }},
      {"hide through the service", [&] { settle(d.windowService->hide()); }},
      {"hide by Qt", [&] { d.window.hide(); }},
      {"move by Qt", [&] { d.window.move(160, 260); }},
      {"another service's end",
       [&] {
         // A window has one service; here a second one takes over the walk and goes away in
         // the middle of it.
         settle(d.windowService->endSteps());
         auto other = std::make_shared<QtWindowService>(&d.window);
         for (int i = 1; i <= 5; ++i) settle(other->stepTo({115.0 + 3 * i, 200}));
         other.reset();
       }},
  };
  QPoint outside(400, 300);
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    if (!d.window.isVisible()) {
      d.window.show();
      ASSERT_TRUE(waitUntil([&] { return isManaged(d.id()); }));
    }
    settle(d.windowService->setPosition({100, 200}));
    ASSERT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == QPoint(100, 200); }));
    const std::optional<std::uint32_t> qtEvents = x11::selectedEvents(d.id());
    for (int i = 1; i <= 5; ++i) settle(d.windowService->stepTo({100.0 + 3 * i, 200}));
    ASSERT_TRUE(waitUntil([&] { return xdotoolPosition(d.id()) == QPoint(115, 200); }));
    EXPECT_NE(x11::selectedEvents(d.id()), qtEvents) << "the steps did not mute the window";
    ending.end();
    if (!d.window.isVisible()) {
      EXPECT_TRUE(waitUntil([&] { return !d.window.windowHandle()->isExposed(); }))
          << "Qt did not hear the unmap";
      d.window.show();
      EXPECT_TRUE(waitUntil([&] { return d.window.windowHandle()->isExposed(); }))
          << "Qt did not hear the map";
      ASSERT_TRUE(waitUntil([&] { return isManaged(d.id()); }));
    }
    awaitWindowManager();  // the answers to the end are in
    EXPECT_EQ(x11::selectedEvents(d.id()), qtEvents) << "Qt's event selection is not back";
    outside += QPoint(7, 0);
    run("xdotool", {"windowmove", QString::number(d.id()), QString::number(outside.x()),
                    QString::number(outside.y())});
    EXPECT_TRUE(waitUntil([&] { return d.window.frameGeometry().topLeft() == outside; }))
        << "Qt has the window at " << d.window.frameGeometry().x() << ","
        << d.window.frameGeometry().y() << ", X at " << xdotoolPosition(d.id()).x();
  }
}

TEST_F(WindowServicesE2E, AScreenSwitchedToAnotherSizeIsReportedToTheDisplayListeners) {
  Desktop& d = desktop();
  int changes = 0;
  const auto listener = d.displayService->addListener([&](DisplayEvent event) {
    if (event == DisplayEvent::screensChanged) ++changes;
  });
  run("xrandr",
      {"--newmode", "1024x768", "0", "1024", "1024", "1024", "1024", "768", "768", "768", "768"});
  run("xrandr", {"--addmode", "screen", "1024x768"});
  // There and back again: the tests after this one want the screen as it was.
  for (const auto& [mode, size] : {std::pair{QString("1024x768"), Size{1024, 768}},
                                   std::pair{QString("1280x800"), Size{1280, 800}}}) {
    SCOPED_TRACE(mode.toStdString());
    changes = 0;
    run("xrandr", {"--output", "screen", "--mode", mode, "--fb", mode});
    EXPECT_TRUE(waitUntil([&] { return changes > 0; })) << "no listener was told";
    EXPECT_EQ(settle(d.displayService->getPrimaryDisplay()).size, size);
    // The visible area follows the window manager's work area, which comes a moment later.
    std::vector<engine::Display> all;
    const Size wanted = size;  // clang 14 cannot capture a structured binding
    EXPECT_TRUE(waitUntil([&] {
      all = settle(d.displayService->getAllDisplays());
      return all.size() == 1 && all.front().visibleSize == wanted;
    }));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().visibleSize, size);
  }
  d.displayService->removeListener(listener);
}

// The tray's icons live in a tray at the top right of the screen (trayer). The tests below share
// one icon; the last one takes it off the tray.
class TrayE2E : public WindowServicesE2E {
 protected:
  // The icon's own window, embedded by the tray, once it is there.
  static QWidget* iconWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "QSystemTrayIconSys" && w->isVisible()) return w;
    }
    return nullptr;
  }
  // Clicks the icon with `button` (1 left, 3 right) through the X server.
  static void clickIcon(const char* button) {
    run("xdotool", {"mousemove", "--window", QString::number(iconWindow()->winId()), "9", "9"});
    run("xdotool", {"click", button});
  }
  // Clicks the open menu's entry labelled `label` through the X server.
  static void clickMenuEntry(const QString& label) {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QRect menuOnScreen = xGeometry(menu->winId());
    for (QAction* action : menu->actions()) {
      if (action->text() != label) continue;
      const QPoint at = menuOnScreen.topLeft() + menu->actionGeometry(action).center();
      run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
      // The menu highlights the entry under the pointer before it takes a click on it.
      EXPECT_TRUE(waitUntil([&] { return menu->activeAction() == action; }));
      run("xdotool", {"click", "1"});
      return;
    }
    FAIL() << "no entry " << label.toStdString();
  }
  // The menu as the X server shows it lies next to the icon: touching its top or bottom edge,
  // overlapping it horizontally, and not covering it.
  static void expectMenuNextToIcon() {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QRect icon = xGeometry(iconWindow()->winId());
    QRect shown;
    ASSERT_TRUE(waitUntil([&] {
      shown = xGeometry(menu->winId());
      return shown.width() > 1;
    }));
    EXPECT_FALSE(shown.intersects(icon));
    EXPECT_TRUE(std::abs(shown.top() - (icon.bottom() + 1)) <= 2 ||
                std::abs(shown.bottom() + 1 - icon.top()) <= 2)
        << "menu at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
        << shown.height() << ", icon at " << icon.x() << "," << icon.y();
    EXPECT_TRUE(shown.left() <= icon.right() && icon.left() <= shown.right())
        << "menu at x " << shown.x() << ".." << shown.right() << ", icon at x " << icon.x();
  }
  // Closes the open menu with Escape (it has the keyboard while open).
  static void closeMenu() {
    run("xdotool", {"key", "Escape"});
    EXPECT_TRUE(waitUntil([] { return openMenu() == nullptr; }));
  }
};

TEST_F(TrayE2E, TheTrayIconSitsInTheTrayShowsItsToolTipAndReportsClicks) {
  Desktop& d = desktop();
  ASSERT_TRUE(QDir(d.assets.path()).mkpath("assets/icon"));
  QImage icon(18, 18, QImage::Format_ARGB32);
  icon.fill(Qt::darkGreen);
  ASSERT_TRUE(icon.save(d.assets.path() + "/assets/icon/tray.png"));
  ASSERT_TRUE(icon.save(d.assets.path() + "/assets/icon/tray_dravit_squint.png"));

  std::vector<TrayEventKind> events;
  const auto listener =
      d.trayService->addListener([&](const TrayEvent& e) { events.push_back(e.kind); });
  settle(d.trayService->setIcon("assets/icon/tray.png"));
  settle(d.trayService->setToolTip("Desktop Tuvo"));
  settle(d.trayService->setContextMenu({d.trayService->createMenuItem("quit", "Quit")}));

  // The icon's own window, embedded by trayer (its parent is no longer the root window).
  ASSERT_TRUE(waitUntil([] { return iconWindow() != nullptr; }));
  const QString root = run("xwininfo", {"-root"});
  const auto rootId = QRegularExpression("Window id: (0x[0-9a-f]+)").match(root).captured(1);
  ASSERT_TRUE(waitUntil([&] {
    const QString tree = run("xwininfo", {"-id", QString::number(iconWindow()->winId()), "-tree"});
    const auto parent = QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(tree);
    return parent.hasMatch() && parent.captured(1) != rootId;
  })) << "the icon was not embedded in the tray";
  EXPECT_TRUE(settle(d.trayService->isIconShown()));

  // Hovering shows the tool tip.
  const QString iconId = QString::number(iconWindow()->winId());
  run("xdotool", {"mousemove", "--window", iconId, "9", "9"});
  EXPECT_TRUE(waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* label = qobject_cast<QLabel*>(w);
      if (label && label->isVisible() && label->text() == "Desktop Tuvo") return true;
    }
    return false;
  })) << "no tool tip";

  run("xdotool", {"click", "1"});
  EXPECT_TRUE(waitUntil([&] { return events.size() >= 2; }));
  EXPECT_EQ(openMenu(), nullptr) << "a left click alone opens nothing; the application decides";
  // A right click opens the icon's menu at once, next to the icon.
  run("xdotool", {"click", "3"});
  EXPECT_TRUE(waitUntil([&] { return events.size() >= 4; }));
  EXPECT_EQ(events, (std::vector<TrayEventKind>{
                        TrayEventKind::leftMouseDown, TrayEventKind::leftMouseUp,
                        TrayEventKind::rightMouseDown, TrayEventKind::rightMouseUp}));
  ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; })) << "no menu on a right click";
  // The application's answer to the press moves that menu next to the icon; no second one opens.
  settle(d.trayService->popUpContextMenu());
  expectMenuNextToIcon();
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    open += qobject_cast<QMenu*>(w) && w->isVisible();
  EXPECT_EQ(open, 1);
  closeMenu();
  d.trayService->removeListener(listener);
}

// The companion's own menu, from App's tray controller, driven with the pointer.
TEST_F(TrayE2E, ClickingTheIconOpensTheCompanionsMenuNextToItAndItsEntriesReachTheActions) {
  Desktop& d = desktop();
  ASSERT_NE(iconWindow(), nullptr) << "runs after the test that puts the icon up";
  std::vector<std::string> actions;
  std::unique_ptr<tuvo::TuvoZizozTrayController> controller;
  controller = std::make_unique<tuvo::TuvoZizozTrayController>(
      d.trayService,
      [&] {
        actions.push_back("show");
        return controller->setVisible(true);
      },
      [&] {
        actions.push_back("hide");
        return controller->setVisible(false);
      },
      [&](tuvo::TuvoCharacterType type) {
        actions.push_back("select " + std::string(tuvo::name(type)));
        return Future<void>::completed();
      },
      [&] {
        actions.push_back("quit");
        return Future<void>::completed();
      });
  const auto listener = d.trayService->addListener(
      [&](const TrayEvent& event) { controller->handleTrayEvent(event); });
  settle(controller->init());
  ASSERT_TRUE(waitUntil([] { return iconWindow() != nullptr; }));

  auto labels = [] {
    QStringList texts;
    for (QAction* action : openMenu()->actions()) {
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts.join(", ").toStdString();
  };

  for (const char* button : {"1", "3"}) {
    SCOPED_TRACE(std::string("button ") + button);
    clickIcon(button);
    ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; })) << "the menu did not open";
    expectMenuNextToIcon();
    EXPECT_EQ(labels(), "Hide Desktop Tuvo, -, Mirul, Fennu, Dravit, -, Quit");
    closeMenu();
  }

  clickIcon("1");
  ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; }));
  clickMenuEntry("Hide Desktop Tuvo");
  ASSERT_TRUE(waitUntil([&] { return !actions.empty(); }));
  EXPECT_TRUE(waitUntil([] { return openMenu() == nullptr; }));

  clickIcon("1");
  ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; }));
  EXPECT_EQ(labels(), "Show Desktop Tuvo, -, Mirul, Fennu, Dravit, -, Quit");
  clickMenuEntry("Fennu");
  ASSERT_TRUE(waitUntil([&] { return actions.size() >= 2; }));

  clickIcon("3");
  ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; }));
  clickMenuEntry("Quit");
  ASSERT_TRUE(waitUntil([&] { return actions.size() >= 3; }));
  EXPECT_EQ(actions, (std::vector<std::string>{"hide", "select fennu", "quit"}));

  d.trayService->removeListener(listener);
  QPointer<QWidget> icon = iconWindow();
  settle(d.trayService->destroy());
  // Qt deletes the icon's window when the icon goes.
  EXPECT_TRUE(waitUntil([&] { return !icon || !icon->isVisible(); }));
  EXPECT_FALSE(settle(d.trayService->isIconShown())) << "the tray is still there, the icon not";
}

}  // namespace
