#include "engine/qt/qt_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>
#include <chrono>

namespace engine {

QtEventLoop::QtEventLoop(QObject* parent) : QObject(parent) {
  _clock.start();
  if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { drainMicrotasks(); });
  }
}

QtEventLoop::~QtEventLoop() {
  while (dropTimers()) {
  }
}

std::int64_t QtEventLoop::nowMicros() const {
  return _clock.nsecsElapsed() / 1000;
}

EventLoop::TimerId QtEventLoop::addTimer(std::int64_t dueMicros, Task task) {
  const TimerId id = _nextId++;
  // Qt counts milliseconds: round up so a timer never fires before its instant.
  const std::int64_t delay = std::max<std::int64_t>(0, dueMicros - nowMicros());
  const int qtTimerId =
      startTimer(std::chrono::milliseconds((delay + 999) / 1000), Qt::PreciseTimer);
  _timers.emplace(id, Pending{qtTimerId, std::move(task)});
  _byQtTimerId.emplace(qtTimerId, id);
  return id;
}

void QtEventLoop::cancelTimer(TimerId id) {
  auto it = _timers.find(id);
  if (it == _timers.end()) return;
  killTimer(it->second.qtTimerId);
  _byQtTimerId.erase(it->second.qtTimerId);
  _timers.erase(it);
}

bool QtEventLoop::dropTimers() {
  if (_timers.empty()) return false;
  // Destroying a task may add or cancel timers: take them all out first.
  auto pending = std::move(_timers);
  _timers.clear();
  _byQtTimerId.clear();
  for (const auto& [id, timer] : pending) killTimer(timer.qtTimerId);
  return true;
}

void QtEventLoop::timerEvent(QTimerEvent* event) {
  // Qt timers repeat: each of ours fires once and is stopped before its task runs, so a task
  // that arms a new timer may get the same Qt id back.
  const int qtTimerId = event->timerId();
  killTimer(qtTimerId);
  auto byQt = _byQtTimerId.find(qtTimerId);
  if (byQt == _byQtTimerId.end()) return;
  auto it = _timers.find(byQt->second);
  _byQtTimerId.erase(byQt);
  if (it == _timers.end()) return;
  const Task task = std::move(it->second.task);
  _timers.erase(it);
  runTask(task);
}

}  // namespace engine
