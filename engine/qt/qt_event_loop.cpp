#include "engine/qt/qt_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace engine {

QtEventLoop::QtEventLoop(QObject* parent) : QObject(parent) {
  _clock.start();
  if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { drainMicrotasks(); });
  }
}

QtEventLoop::~QtEventLoop() = default;  // the timers are our Qt children

std::int64_t QtEventLoop::nowMicros() const {
  return _clock.nsecsElapsed() / 1000;
}

EventLoop::TimerId QtEventLoop::addTimer(std::int64_t dueMicros, Task task) {
  const TimerId id = _nextId++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)] {
    auto it = _timers.find(id);
    if (it == _timers.end()) return;
    it->second->deleteLater();
    _timers.erase(it);
    runTask(task);
  });
  _timers.emplace(id, timer);
  // QTimer counts milliseconds: round up so a timer never fires before its instant.
  const std::int64_t delay = std::max<std::int64_t>(0, dueMicros - nowMicros());
  timer->start(int((delay + 999) / 1000));
  return id;
}

void QtEventLoop::cancelTimer(TimerId id) {
  auto it = _timers.find(id);
  if (it == _timers.end()) return;
  it->second->stop();
  it->second->deleteLater();
  _timers.erase(it);
}

}  // namespace engine
