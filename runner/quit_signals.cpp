/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit request for the application. QuitSignalCatcher
 * routes the signals into an engine::SignalPipe, which in exitAtOnce mode ends the process with a
 * message. QuitSignalRoute takes the catcher out of that mode and watches the pipe, passing each
 * signal to AppExit through onQuitSignal. Only one catcher may route these signals at a time.
 */
#include "runner/quit_signals.h"

#include <signal.h>

#include <string>

#include "engine/core/app_exit.h"
#include "engine/core/debug_log.h"
#include "engine/core/errors.h"
#include "engine/core/event_loop.h"
#include "engine/qt/signal_pipe.h"

namespace tuvo {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// SIGTERM always; the others unless the process started with them ignored.
std::vector<int> signalsToCatch() {
  std::vector<int> caught;
  for (const int signal : kQuitSignals) {
    struct sigaction current;
    ::sigaction(signal, nullptr, &current);
    // A process started under nohup has SIGHUP ignored, and a shell's background job has SIGINT
    // ignored. Catching either signal here would undo that choice.
    if (signal != SIGTERM && current.sa_handler == SIG_IGN) continue;
    caught.push_back(signal);
  }
  return caught;
}

void onQuitSignal(engine::AppExit& exit, int signal) {
  engine::debugLog("Desktop Tuvo: " + engine::signalName(signal) + " asks the application to quit");
  const engine::Task notify = [&exit] { exit.notifyQuitRequested(); };
  // As a task of the engine's loop, so that what App's handler queues runs right after it.
  if (engine::EventLoop::hasCurrent()) {
    engine::EventLoop::current().runTask(notify);
  } else {
    notify();
  }
}

}  // namespace

QuitSignalCatcher::QuitSignalCatcher(Mode mode) {
  for (const int signal : kQuitSignals) {
    // This check runs before the pipe exists, so a second catcher throws without disturbing the
    // first one's routing.
    if (engine::SignalPipe::isRouted(signal)) {
      throw engine::StateError("Quit signals are already routed");
    }
  }
  _pipe = std::make_unique<engine::SignalPipe>(signalsToCatch());
  setMode(mode);
}

QuitSignalCatcher::~QuitSignalCatcher() = default;

void QuitSignalCatcher::setMode(Mode mode) {
  if (mode == Mode::exitAtOnce) {
    _pipe->setExitAtOnce(
        std::pair<std::string, std::string>{"Desktop Tuvo: ", " while starting; quitting"});
  } else {
    _pipe->setExitAtOnce(std::nullopt);
  }
}

const std::vector<int>& QuitSignalCatcher::caughtSignals() const {
  return _pipe->routedSignals();
}

QuitSignalRoute::QuitSignalRoute(engine::AppExit& exit, QObject* parent)
    : QuitSignalRoute(std::make_unique<QuitSignalCatcher>(QuitSignalCatcher::Mode::record), exit,
                      parent) {}

QuitSignalRoute::QuitSignalRoute(std::unique_ptr<QuitSignalCatcher> catcher, engine::AppExit& exit,
                                 QObject* parent)
    : QObject(parent), _catcher(std::move(catcher)) {
  // A catcher handed over in exitAtOnce mode stops exiting at once here. This is set before the
  // watch is added, so that any later signal reaches the application through onQuitSignal instead.
  _catcher->setMode(QuitSignalCatcher::Mode::record);
  _catcher->pipe().watch([&exit](int signal) { onQuitSignal(exit, signal); });
}

QuitSignalRoute::~QuitSignalRoute() = default;

}  // namespace tuvo
