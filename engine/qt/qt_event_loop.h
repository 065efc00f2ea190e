#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <unordered_map>

#include "engine/core/event_loop.h"

class QTimer;

namespace engine {

// The production loop: Qt's event loop on the UI thread. Timers are precise QTimers (the
// coarse default would smear frame pacing by up to 5 %). Microtasks are drained after every
// timer and before the loop goes to sleep, so work queued from any Qt event handler runs
// before the next task.
class QtEventLoop : public QObject, public EventLoop {
  Q_OBJECT
 public:
  explicit QtEventLoop(QObject* parent = nullptr);
  ~QtEventLoop() override;

  std::int64_t nowMicros() const override;
  TimerId addTimer(std::int64_t dueMicros, Task task) override;
  void cancelTimer(TimerId id) override;

  std::size_t pendingTimerCount() const { return _timers.size(); }

 private:
  QElapsedTimer _clock;
  TimerId _nextId = 1;
  std::unordered_map<TimerId, QTimer*> _timers;
};

}  // namespace engine
