// The host program without App, for the click-through test (host_click_through_test.sh): it
// plays App's part on the overlay channel itself. It sends what App sends at start-up
// ("showInactive", then "enableClickThrough" and the companion's interactive rectangle), each
// after the previous reply, and writes to the debug log:
//   "overlay test: interactive rect <left>,<top> <width>x<height>"  the rectangle it sends
//   "overlay test: <method> -> <reply>"                             one per reply
//   "overlay test: mouse press at <x>,<y>"                          one per mouse press that
//                                                                   reaches the window, in the
//                                                                   view's coordinates
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>

#include "app/tuvo_zizoz/overlay_screen.h"
#include "engine/core/debug_log.h"
#include "engine/core/future.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/platform/method_channel.h"
#include "engine/qt/view_controller.h"
#include "runner/application_main.h"
#include "runner/main_overlay_window.h"

namespace {

// App's own rectangle, so that the test clicks where the companion takes clicks.
constexpr engine::Rect kInteractiveRect = tuvo::OverlayScreen::kInteractiveRect;

// Sees every press that reaches the content's top-level window, whichever child takes it.
class PressLogger : public QObject {
 public:
  explicit PressLogger(QWidget* content) : QObject(content), _content(content) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        watched == _content->window()->windowHandle()) {
      const QPointF p = _content->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition());
      engine::debugLog("overlay test: mouse press at " + std::to_string(int(p.x())) + "," +
                       std::to_string(int(p.y())));
    }
    return false;
  }

 private:
  QWidget* _content;
};

engine::Future<void> send(std::shared_ptr<engine::MethodChannel> channel, std::string method,
                          engine::EncodableValue arguments = {}) {
  std::string outcome;
  try {
    const engine::EncodableValue result = co_await channel->invokeMethod(method, arguments);
    outcome = "success " + engine::toDebugString(result);
  } catch (...) {
    outcome = engine::describeException(std::current_exception());
  }
  engine::debugLog("overlay test: " + method + " -> " + outcome);
}

std::string number(double value) {
  return std::to_string(static_cast<long long>(value));
}

engine::Future<void> sendStartUpCalls(std::shared_ptr<engine::MethodChannel> channel) {
  // Named values, not literals, in the awaited calls: GCC 12 cannot keep a string literal
  // argument alive across a suspension.
  const std::string show = "showInactive", enable = "enableClickThrough",
                    setRect = "setInteractiveRect";
  const engine::Rect& r = kInteractiveRect;
  const double width = r.right - r.left, height = r.bottom - r.top;
  engine::debugLog("overlay test: interactive rect " + number(r.left) + "," + number(r.top) + " " +
                   number(width) + "x" + number(height));
  engine::EncodableMap rect;
  rect.emplace(std::string("left"), r.left);
  rect.emplace(std::string("top"), r.top);
  rect.emplace(std::string("width"), width);
  rect.emplace(std::string("height"), height);
  co_await send(channel, show);
  co_await send(channel, enable);
  co_await send(channel, setRect, engine::EncodableValue(std::move(rect)));
}

void startOverlayTest(engine::ViewController& viewController) {
  new PressLogger(&viewController);  // owned by the view
  auto channel = std::make_shared<engine::MethodChannel>(tuvo::MainOverlayWindow::kChannelName,
                                                         viewController.messenger());
  sendStartUpCalls(channel).ignore();
}

}  // namespace

int main(int argc, char** argv) {
  tuvo::HostOptions options;
  options.loadApp = false;
  options.afterStart = startOverlayTest;
  return tuvo::applicationMain(argc, argv, options);
}
