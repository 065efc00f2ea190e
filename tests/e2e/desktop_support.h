#pragma once

// What the end-to-end tests on the private X desktop share: waiting on the Qt loop for what the
// X server, the window manager or a tray host do in their own time, and asking the X tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "engine/core/errors.h"
#include "engine/core/future.h"

namespace e2e {

// Runs the Qt loop until `done` holds or `timeoutMs` passed.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  bool ok = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) {
      ok = true;
      loop.quit();
    }
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start(10);
  loop.exec();
  return ok || done();
}

// Waits for `future`, expects it to succeed and gives its value.
template <typename T>
T settle(engine::Future<T> future) {
  EXPECT_TRUE(waitUntil([&] { return future.isCompleted(); })) << "did not settle";
  if (!future.isCompleted() || future.isFailed()) {
    ADD_FAILURE() << engine::describeException(future.errorOrNull());
    future.ignore();
    if constexpr (!std::is_void_v<T>) return T{};
  } else if constexpr (!std::is_void_v<T>) {
    return future.state()->slot().get();
  }
}

// Runs a command to its end and gives its standard output.
inline QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(5000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The window's place on the screen as the X server has it.
inline QRect xGeometry(WId window) {
  const QString out = run("xwininfo", {"-id", QString::number(window)});
  auto number = [&](const char* label) {
    const auto match = QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -99999;
  };
  return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
               number("Height"));
}

// The menu that is open on the screen (the tray service's), or null.
inline QMenu* openMenu() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(w);
    if (menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

}  // namespace e2e
