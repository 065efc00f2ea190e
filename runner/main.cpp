// Desktop_Tuvo: the host program. It makes the one overlay window and starts the engine in
// it; everything the companion does comes from App, which the engine loads.
//
// --exit-after-start   quit with 0 as soon as App's entry point returned (start-up checks).
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "engine/qt/view_controller.h"

int main(int argc, char** argv) {
  // Window positioning needs X11, also under XWayland; tests may still choose offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  // Closing the window only hides the companion; it keeps running with its tray icon.
  QApplication::setQuitOnLastWindowClosed(false);
  const bool exitAfterStart = QApplication::arguments().contains("--exit-after-start");

  QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  window.setAttribute(Qt::WA_TranslucentBackground);
  window.setAttribute(Qt::WA_ShowWithoutActivating);
  window.resize(300, 300);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* view = new engine::ViewController(&window);
  layout->addWidget(view);
  if (view->startError()) {
    std::fprintf(stderr, "%s\n", view->startError()->c_str());
    return 1;
  }
  QObject::connect(view, &engine::ViewController::appFailed, &app, [](const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    QApplication::exit(1);
  });
  if (exitAfterStart) {
    QObject::connect(view, &engine::ViewController::appStarted, &app,
                     [] { QApplication::exit(0); });
  }
  // App shows the window itself ("showInactive") once it has placed it.
  return QApplication::exec();
}
