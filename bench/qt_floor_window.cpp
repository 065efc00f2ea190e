// The floor of the toolkit for bench/desktop_cost.sh: a bare Qt 6 window of the companion's
// kind (translucent, frameless, 300 × 300, on top, no task-bar entry) that paints one static
// shape once and then does nothing. Whatever this costs, no Qt program of the kind costs less.
//
// With BENCH_FIRST_PAINT_FILE set, the CLOCK_MONOTONIC instant (ns) after its first paint
// was flushed is written there, for the cold-start figure.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

class FloorWindow : public QWidget {
 public:
  FloorWindow() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(300, 300);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // As large as the character: 140 × 210 at the bottom centre.
    QPainter painter(this);
    painter.fillRect(QRect(80, 90, 140, 210), QColor(0x4f, 0x9a, 0x6a));
    if (!_stamped) {
      _stamped = true;
      // Runs once the update that holds this paint has been flushed.
      QMetaObject::invokeMethod(this, &FloorWindow::stampFirstPaint, Qt::QueuedConnection);
    }
  }

 private:
  void stampFirstPaint() {
    const QByteArray path = qgetenv("BENCH_FIRST_PAINT_FILE");
    if (path.isEmpty()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (std::FILE* file = std::fopen(path.constData(), "w")) {
      std::fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      std::fclose(file);
    }
  }

  bool _stamped = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  FloorWindow window;
  window.move(200, 200);
  window.show();
  return QApplication::exec();
}
