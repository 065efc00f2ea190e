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

std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

// SIGTERM always; the others unless the process started with them ignored.
std::vector<int> signalsToRoute() {
  std::vector<int> routed;
  for (const int signal : kQuitSignals) {
    struct sigaction current;
    ::sigaction(signal, nullptr, &current);
    if (signal != SIGTERM && current.sa_handler == SIG_IGN) continue;
    routed.push_back(signal);
  }
  return routed;
}

void onQuitSignal(int signal) {
  engine::debugLog("Desktop Tuvo: " + signalName(signal) + " asks the application to quit");
  const engine::Task notify = [] { engine::AppExit::instance().notifyQuitRequested(); };
  // As a task of the engine's loop, so that what App's handler queues runs right after it.
  if (engine::EventLoop::hasCurrent()) {
    engine::EventLoop::current().runTask(notify);
  } else {
    notify();
  }
}

}  // namespace

QuitSignalRoute::QuitSignalRoute(QObject* parent) : QObject(parent) {
  for (const int signal : kQuitSignals) {
    if (engine::SignalPipe::isRouted(signal)) {
      throw engine::StateError("Quit signals are already routed");
    }
  }
  _pipe = std::make_unique<engine::SignalPipe>(signalsToRoute(), onQuitSignal);
}

QuitSignalRoute::~QuitSignalRoute() = default;

const std::vector<int>& QuitSignalRoute::routedSignals() const {
  return _pipe->routedSignals();
}

}  // namespace tuvo
