#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <unordered_map>

#include "engine/core/event_loop.h"

namespace engine {

// The production loop: Qt's event loop on the UI thread. Timers are precise Qt timers (the
// coarse default would smear frame pacing by up to 5 %) of this one object: an animation arms
// two timers per frame change, and a QTimer each would cost an object, a connection and a
// deferred deletion every time. Microtasks are drained after every timer and before the loop
// goes to sleep, so work queued from any Qt event handler runs before the next task.
class QtEventLoop : public QObject, public EventLoop {
  Q_OBJECT
 public:
  explicit QtEventLoop(QObject* parent = nullptr);
  ~QtEventLoop() override;

  std::int64_t nowMicros() const override;
  TimerId addTimer(std::int64_t dueMicros, Task task) override;
  void cancelTimer(TimerId id) override;

  std::size_t pendingTimerCount() const { return _timers.size(); }

 protected:
  void timerEvent(QTimerEvent* event) override;
  bool dropTimers() override;

 private:
  struct Pending {
    int qtTimerId;
    Task task;
  };

  QElapsedTimer _clock;
  TimerId _nextId = 1;
  std::unordered_map<TimerId, Pending> _timers;
  std::unordered_map<int, TimerId> _byQtTimerId;
};

}  // namespace engine
