#include "engine/qt/qt_tray_service.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include "engine/core/asset_bundle.h"
#include "engine/core/debug_log.h"

namespace engine {
namespace {

// Menu labels are plain text; '&' would otherwise mark a shortcut.
QString plainLabel(const std::string& label) {
  return QString::fromStdString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

QPoint trayMenuPosition(const QRect& icon, const QSize& menuSize, const QRect& screen) {
  int x = icon.left();
  if (x + menuSize.width() - 1 > screen.right()) x = icon.right() + 1 - menuSize.width();
  x = std::max(x, screen.left());
  int y = icon.bottom() + 1;
  if (y + menuSize.height() - 1 > screen.bottom()) y = icon.top() - menuSize.height();
  y = std::max(y, screen.top());
  return {x, y};
}

QtTrayService::QtTrayService(AssetBundle assets)
    : _assets(std::move(assets)),
      _menu(std::make_unique<QMenu>()),
      _icon(std::make_unique<QSystemTrayIcon>(this)) {
  _icon->setContextMenu(_menu.get());
  connect(_icon.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
              case QSystemTrayIcon::Trigger:
                dispatch({TrayEventKind::leftMouseDown});
                dispatch({TrayEventKind::leftMouseUp});
                break;
              case QSystemTrayIcon::Context:
                dispatch({TrayEventKind::rightMouseDown});
                dispatch({TrayEventKind::rightMouseUp});
                break;
              default:
                break;
            }
          });
}

QtTrayService::~QtTrayService() = default;

bool QtTrayService::trayAvailable() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) return true;
  if (!_reportedMissingTray) {
    _reportedMissingTray = true;
    debugLog("QtTrayService: no system tray on this desktop; the tray icon shows once one appears");
  }
  return false;
}

Future<void> QtTrayService::setIcon(const std::string& assetPath) {
  try {
    const Bytes bytes = _assets.readBytes(assetPath);
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) {
      throw FormatError("Tray icon \"" + assetPath + "\" is not an image");
    }
    // Shown even while there is no tray: Qt puts a shown icon into a tray that appears later
    // (a panel started after the companion, as at login).
    trayAvailable();
    if (!_destroyed) {
      _icon->setIcon(QIcon(QPixmap::fromImage(image)));
      _icon->show();
      // Handed over again now that the icon is registered with the tray host.
      _icon->setContextMenu(_menu.get());
    }
    return Future<void>::completed();
  } catch (...) {
    return Future<void>::error(std::current_exception());
  }
}

Future<void> QtTrayService::setToolTip(const std::string& toolTip) {
  _icon->setToolTip(QString::fromStdString(toolTip));
  return Future<void>::completed();
}

Future<void> QtTrayService::setContextMenu(const std::vector<MenuItem>& items) {
  _menu->clear();
  for (const MenuItem& item : items) {
    if (item.type == MenuItemType::separator) {
      _menu->addSeparator();
      continue;
    }
    QAction* action = _menu->addAction(plainLabel(item.label));
    action->setEnabled(!item.disabled);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] {
      dispatch({TrayEventKind::menuItemClick, id});
    });
  }
  // A StatusNotifier host follows the menu's changes; handing it over again also tells it that
  // the menu was replaced as a whole.
  if (!_destroyed) _icon->setContextMenu(_menu.get());
  return Future<void>::completed();
}

Future<void> QtTrayService::popUpContextMenu() {
  if (!trayAvailable() || _destroyed || _menu->isEmpty()) return Future<void>::completed();
  const QRect icon = _icon->geometry();
  if (icon.isValid() && !icon.isEmpty()) {
    // An XEmbed icon: next to it. Qt has already opened the menu at the pointer when this
    // answers a right press; it moves next to the icon like a menu opened by a left press.
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    _menu->ensurePolished();
    const QSize size = _menu->isVisible() ? _menu->size() : _menu->sizeHint();
    const QPoint at = screen ? trayMenuPosition(icon, size, screen->geometry()) : icon.bottomLeft();
    if (_menu->isVisible()) {
      _menu->move(at);
    } else {
      _menu->popup(at);
    }
  } else if (!_menu->isVisible()) {
    // A StatusNotifier icon, whose place only the host knows: at the pointer, which is on the
    // icon right after the click that asked for the menu.
    _menu->popup(QCursor::pos());
  }
  return Future<void>::completed();
}

Future<void> QtTrayService::destroy() {
  _destroyed = true;
  _icon->hide();
  return Future<void>::completed();
}

Future<bool> QtTrayService::isIconShown() {
  // Asked of the desktop each time (the tray manager's selection, or a StatusNotifier host on the
  // session bus): a panel may have started or gone since the icon was set.
  return Future<bool>::value(!_destroyed && _icon->isVisible() &&
                             QSystemTrayIcon::isSystemTrayAvailable());
}

}  // namespace engine
