// The tray icon on a desktop whose panel hosts StatusNotifier items (Xvfb without an XEmbed tray,
// a private session bus and a fake watcher with a host; see fake_status_notifier_watcher.cpp).
// The test plays the panel: it reads the icon's menu over D-Bus, clicks its entries and the icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "app/tuvo_zizoz/tuvo_zizoz_tray.h"
#include "engine/core/asset_bundle.h"
#include "engine/qt/qt_event_loop.h"
#include "engine/qt/qt_tray_service.h"
#include "tests/e2e/desktop_support.h"

using namespace engine;
using e2e::openMenu;
using e2e::run;
using e2e::settle;
using e2e::waitUntil;
using e2e::xGeometry;

namespace {

// One entry of a dbusmenu layout.
struct PanelEntry {
  int id = 0;
  QString label;
  bool separator = false;
};

// Calls the icon's side as the panel does. Asynchronously: the icon is served by this thread.
QDBusMessage callIcon(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
  EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
  EXPECT_FALSE(pending.isError()) << method.toStdString() << ": "
                                  << pending.error().message().toStdString();
  return pending.reply();
}

// The top-level entries of the menu at `path`, as the panel reads them to show the menu.
std::vector<PanelEntry> panelMenu(const QString& service, const QString& path) {
  const QDBusMessage reply =
      callIcon(service, path, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
  std::vector<PanelEntry> entries;
  if (reply.arguments().size() < 2) return entries;
  const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
  int rootId = 0;
  QVariantMap rootProperties;
  root.beginStructure();
  root >> rootId >> rootProperties;
  root.beginArray();
  while (!root.atEnd()) {
    QDBusVariant child;
    root >> child;
    const QDBusArgument item = child.variant().value<QDBusArgument>();
    PanelEntry entry;
    QVariantMap properties;
    item.beginStructure();
    item >> entry.id >> properties;
    item.endStructure();
    entry.label = properties.value("label").toString();
    entry.separator = properties.value("type").toString() == "separator";
    entries.push_back(entry);
  }
  root.endArray();
  root.endStructure();
  return entries;
}

std::string labels(const std::vector<PanelEntry>& entries) {
  QStringList texts;
  for (const PanelEntry& e : entries) texts << (e.separator ? QStringLiteral("-") : e.label);
  return texts.join(", ").toStdString();
}

TEST(TrayStatusNotifierE2E, ThePanelShowsTheCompanionsMenuAndAClickOnTheIconOpensItAtThePointer) {
  // The panel comes first: Qt chooses StatusNotifier over XEmbed when the icon is made.
  QProcess watcher;
  watcher.start(FAKE_STATUS_NOTIFIER_WATCHER, {});
  QString watcherOutput;
  auto watcherSaid = [&](const QString& text) {
    return waitUntil([&] {
      watcherOutput += QString::fromUtf8(watcher.readAllStandardOutput());
      return watcherOutput.contains(text);
    });
  };
  ASSERT_TRUE(watcherSaid("ready")) << watcher.readAllStandardError().toStdString();

  QtEventLoop loop;
  EventLoop::setCurrent(&loop);
  QTemporaryDir assets;
  ASSERT_TRUE(QDir(assets.path()).mkpath("assets/icon"));
  QImage image(18, 18, QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(assets.path() + "/assets/icon/tray_dravit_squint.png"));
  auto tray = std::make_shared<QtTrayService>(AssetBundle(assets.path().toStdString()));

  std::vector<std::string> actions;
  auto record = [&](std::string what) {
    return [&actions, what] {
      actions.push_back(what);
      return Future<void>::completed();
    };
  };
  tuvo::TuvoZizozTrayController controller(
      tray, record("show"), record("hide"),
      [&](tuvo::TuvoCharacterType type) {
        actions.push_back("select " + std::string(tuvo::name(type)));
        return Future<void>::completed();
      },
      record("quit"));
  tray->addListener([&](const TrayEvent& event) { controller.handleTrayEvent(event); });
  settle(controller.init());

  ASSERT_TRUE(watcherSaid("registered ")) << "the icon did not register with the panel";
  EXPECT_TRUE(settle(tray->isIconShown())) << "the panel's host shows it";
  const QString service = watcherOutput.section("registered ", 1, 1).section('\n', 0, 0).trimmed();
  const QDBusMessage menuProperty =
      callIcon(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
               {"org.kde.StatusNotifierItem", "Menu"});
  ASSERT_EQ(menuProperty.arguments().size(), 1);
  const QString menuPath = menuProperty.arguments()
                               .at(0)
                               .value<QDBusVariant>()
                               .variant()
                               .value<QDBusObjectPath>()
                               .path();
  ASSERT_FALSE(menuPath.isEmpty()) << "the icon has no menu for the panel to show";

  // The panel shows the menu itself at the icon (a right click); the user picks an entry.
  std::vector<PanelEntry> entries = panelMenu(service, menuPath);
  EXPECT_EQ(labels(entries), "Hide Desktop Tuvo, -, Mirul, Fennu, Dravit, -, Quit");
  for (const PanelEntry& entry : entries) {
    if (entry.label != "Fennu") continue;
    callIcon(service, menuPath, "com.canonical.dbusmenu", "Event",
             {entry.id, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
  }
  EXPECT_TRUE(waitUntil([&] { return !actions.empty(); }));
  EXPECT_EQ(actions, std::vector<std::string>{"select fennu"});

  // A left click: the panel activates the icon, and the application opens its menu where the
  // pointer is, on the icon.
  run("xdotool", {"mousemove", "400", "300"});
  callIcon(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {400, 300});
  ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; })) << "no menu on a left click";
  QRect shown;
  ASSERT_TRUE(waitUntil([&] {
    shown = xGeometry(openMenu()->winId());
    return shown.width() > 1;
  }));
  EXPECT_LE(std::abs(shown.left() - 400), 2) << shown.left();
  EXPECT_LE(std::abs(shown.top() - 300), 2) << shown.top();
  run("xdotool", {"key", "Escape"});
  EXPECT_TRUE(waitUntil([] { return openMenu() == nullptr; }));

  // The menu the panel reads follows the window.
  settle(controller.setVisible(false));
  EXPECT_TRUE(waitUntil([&] {
    entries = panelMenu(service, menuPath);
    return !entries.empty() && entries.front().label == "Show Desktop Tuvo";
  })) << labels(entries);

  settle(tray->destroy());
  tray.reset();
  EventLoop::setCurrent(nullptr);
  watcher.kill();
  watcher.waitForFinished();
}

}  // namespace
