#include "engine/qt/qt_tray_service.h"

#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPixmap>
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

QtTrayService::QtTrayService()
    : _icon(std::make_unique<QSystemTrayIcon>(this)), _menu(std::make_unique<QMenu>()) {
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
    const Bytes bytes = AssetBundle::root().readBytes(assetPath);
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
  return Future<void>::completed();
}

Future<void> QtTrayService::popUpContextMenu() {
  if (!trayAvailable() || _destroyed || _menu->isEmpty()) return Future<void>::completed();
  // At the pointer when it is over the icon (it is, right after a click), else at the icon.
  const QRect icon = _icon->geometry();
  QPoint at = QCursor::pos();
  if (icon.isValid() && !icon.contains(at)) at = icon.center();
  _menu->popup(at);
  return Future<void>::completed();
}

Future<void> QtTrayService::destroy() {
  _destroyed = true;
  _icon->hide();
  return Future<void>::completed();
}

}  // namespace engine
