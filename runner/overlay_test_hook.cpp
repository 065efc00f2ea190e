/*
 * Drives the overlay channel with a fixed start-up sequence and logs each reply and each mouse
 * press on the content's window. PressLogger filters every application event, keeps only presses
 * aimed at the content's top-level QWindow, and maps them into the content's coordinates. The
 * start-up calls run as one coroutine chain, each call awaiting the previous reply. A failed call
 * is logged as text and does not end the chain.
 */
#include "runner/overlay_test_hook.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "engine/core/debug_log.h"
#include "engine/core/future.h"
#include "engine/platform/method_channel.h"
#include "runner/main_overlay_window.h"

namespace tuvo {

namespace {

// Sees every press that reaches the content's top-level window, whichever child takes it.
class PressLogger : public QObject {
 public:
  explicit PressLogger(QWidget* content) : QObject(content), _content(content) {
    // The filter sits on the application rather than the widget, so that it sees events sent to
    // the QWindow, which is what the check below compares against.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        watched == _content->window()->windowHandle()) {
      // int() truncates toward zero, so a press at 12.7,-0.4 in the view's coordinates logs as
      // 12,0.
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
  // Any exception, including a failed reply, becomes the logged outcome. The coroutine therefore
  // never throws, and a failing call does not stop the calls after it.
  try {
    const engine::EncodableValue result = co_await channel->invokeMethod(method, arguments);
    outcome = "success " + engine::toDebugString(result);
  } catch (...) {
    outcome = engine::describeException(std::current_exception());
  }
  engine::debugLog("overlay test: " + method + " -> " + outcome);
}

engine::Future<void> sendStartUpCalls(std::shared_ptr<engine::MethodChannel> channel) {
  // Named values, not literals, in the awaited calls: GCC 12 cannot keep a string literal
  // argument alive across a suspension.
  const std::string show = "showInactive", enable = "enableClickThrough",
                    setRect = "setInteractiveRect";
  engine::EncodableMap rect;
  rect.emplace(std::string("left"), 101.0);
  rect.emplace(std::string("top"), 153.0);
  rect.emplace(std::string("width"), 98.0);
  rect.emplace(std::string("height"), 147.0);
  co_await send(channel, show);
  co_await send(channel, enable);
  co_await send(channel, setRect, engine::EncodableValue(std::move(rect)));
}

}  // namespace

void startOverlayTestHook(engine::BinaryMessenger& messenger, QWidget* content) {
  if (content) new PressLogger(content);  // owned by the content view
  auto channel =
      std::make_shared<engine::MethodChannel>(MainOverlayWindow::kChannelName, messenger);
  sendStartUpCalls(channel).ignore();
}

}  // namespace tuvo
