// The floor of the toolkit for bench/desktop_cost.sh: a bare Qt 6 window of the companion's
// kind (translucent, frameless, 300 × 300, on top, no task-bar entry) that paints one static
// shape once and then does nothing. Whatever this costs, no Qt program of the kind costs less.
#include <QApplication>
#include <QPainter>
#include <QWidget>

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
  }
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
