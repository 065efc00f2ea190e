// Floors of a frame change for bench/desktop_floor.sh: a translucent frameless 300 × 300 Qt 6
// window of the companion's kind that changes a rectangle of itself N times a second, each
// variant one more step of what the companion's direct path does per change. Run side by side
// with oneko, they show what each step costs on the machine at hand.
//
//   bench_qt_put_floor MODE [--hz N] [--rect WxH]
//
//   wake       a precise Qt timer wakes the loop; nothing is drawn (the toolkit's wake-up)
//   put        + one xcb_put_image of the rectangle straight to the window, flushed
//   put-store  + the same pixels copied into Qt's backing store between beginPaint/endPaint,
//              as the companion keeps it coherent
//   update     the rectangle repainted through Qt instead: QWidget::update and a paintEvent
//              that draws it (the widget path the direct put replaces)
//   step       nothing drawn; the window moves 3 pixels sideways (to and fro) with one
//              xcb_configure_window, not selecting structure events, as a walk's step does
//              (run it at 25 changes a second, the walk's 40 ms steps)
//
// The toolkit is set up as the companion sets it up (Qt's own event dispatcher, no shared
// memory for the backing store). The rectangle alternates between two pictures (default 100 × 98 at
// 5 changes a second, the companion's usual change while it stands). Needs a compositing manager (a
// 32-bit window).
#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Last: xcb's names stay out of Qt's way.
#include <xcb/xcb.h>

namespace {

enum class Mode { wake, put, putStore, update, step };

class FloorWindow : public QWidget {
 public:
  FloorWindow(Mode mode, QSize rect) : _mode(mode) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(300, 300);
    _area = QRect(QPoint((300 - rect.width()) / 2, 300 - rect.height()), rect);
    for (int i = 0; i < 2; ++i) {
      _pictures[i] = QImage(rect, QImage::Format_ARGB32_Premultiplied);
      _pictures[i].fill(Qt::transparent);
      QPainter painter(&_pictures[i]);
      painter.fillRect(QRect(QPoint(0, 0), rect).adjusted(8, i * 4, -8, 0), QColor(79, 154, 106));
    }
  }

  void change() {
    _shown ^= 1;
    switch (_mode) {
      case Mode::wake:
        return;
      case Mode::update:
        update(_area);
        return;
      case Mode::put:
      case Mode::putStore:
        put();
        return;
      case Mode::step:
        step();
        return;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(_area.topLeft(), _pictures[_shown]);
  }

 private:
  void step() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !windowHandle() || !isVisible()) return;
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    if (!_quiet) {
      // The window manager answers every move with a configure event; the companion does not
      // listen for them while it steps.
      const xcb_get_window_attributes_cookie_t cookie =
          xcb_get_window_attributes(connection, window);
      xcb_get_window_attributes_reply_t* reply =
          xcb_get_window_attributes_reply(connection, cookie, nullptr);
      if (!reply) return;
      const std::uint32_t events = reply->your_event_mask & ~XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      std::free(reply);
      xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
      _quiet = true;
    }
    _x += _direction * 3;
    if (_x < 200 || _x > 800) _direction = -_direction;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(_x), 200};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
  }

  void put() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !windowHandle()) return;
    const auto window = static_cast<xcb_window_t>(windowHandle()->winId());
    if (!_gc) {
      _gc = xcb_generate_id(connection);
      const std::uint32_t noExposures = 0;
      xcb_create_gc(connection, _gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    const QImage& picture = _pictures[_shown];
    if (_mode == Mode::putStore) {
      QBackingStore* store = backingStore();
      store->beginPaint(QRegion(_area));
      if (auto* image = dynamic_cast<QImage*>(store->paintDevice())) {
        for (int y = 0; y < _area.height(); ++y) {
          std::memcpy(image->scanLine(_area.y() + y) + _area.x() * 4, picture.constScanLine(y),
                      static_cast<std::size_t>(_area.width()) * 4);
        }
      }
      store->endPaint();
    }
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, _gc,
                  static_cast<std::uint16_t>(_area.width()),
                  static_cast<std::uint16_t>(_area.height()), static_cast<std::int16_t>(_area.x()),
                  static_cast<std::int16_t>(_area.y()), 0, 32,
                  static_cast<std::uint32_t>(picture.sizeInBytes()), picture.constBits());
    xcb_flush(connection);
  }

  Mode _mode;
  QRect _area;
  QImage _pictures[2];
  int _shown = 0;
  std::uint32_t _gc = 0;
  bool _quiet = false;
  int _x = 200;
  int _direction = 1;
};

int usage() {
  std::fprintf(stderr,
               "usage: bench_qt_put_floor wake|put|put-store|update|step [--hz N] [--rect WxH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string name = argv[1];
  Mode mode;
  if (name == "wake") {
    mode = Mode::wake;
  } else if (name == "put") {
    mode = Mode::put;
  } else if (name == "put-store") {
    mode = Mode::putStore;
  } else if (name == "update") {
    mode = Mode::update;
  } else if (name == "step") {
    mode = Mode::step;
  } else {
    return usage();
  }
  double hz = 5;
  QSize rect(100, 98);
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--hz") {
      hz = std::stod(argv[i + 1]);
    } else if (option == "--rect") {
      int w = 0, h = 0;
      if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 300 ||
          h > 300) {
        return usage();
      }
      rect = QSize(w, h);
    } else {
      return usage();
    }
  }
  if (hz <= 0) return usage();
  // The toolkit set up as Desktop_Tuvo sets it up: X11, Qt's own event dispatcher, and a
  // backing store without shared memory.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  QApplication application(argc, argv);
  FloorWindow window(mode, rect);
  window.move(200, 200);
  window.show();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &window, [&window] { window.change(); });
  timer.start(static_cast<int>(1000.0 / hz));
  return QApplication::exec();
}
