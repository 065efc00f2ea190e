#include "engine/core/app_exit.h"

#include <exception>
#include <string>

#include "engine/core/debug_log.h"
#include "engine/core/event_loop.h"
#include "engine/core/stack_trace.h"

namespace engine {

void AppExit::requestQuit(int code) {
  if (_code) return;
  _code = code;
  _grace.cancel();
  carryOut();
}

void AppExit::setOnQuitRequested(QuitHandler handler) {
  _onQuitRequested = std::move(handler);
}

void AppExit::setQuitter(Quitter quitter) {
  _quitter = std::move(quitter);
  if (_code) carryOut();
}

void AppExit::notifyQuitRequested() {
  if (_code) return;
  if (!_onQuitRequested) {
    requestQuit(0);
    return;
  }
  // A logout often sends more than one signal; the handler is already storing what it must.
  if (_handlerRunning) return;
  _handlerRunning = true;
  if (EventLoop::hasCurrent()) {
    // The desktop wants the process gone; a handler that hangs must not keep it alive.
    _grace = Timer::oneShot(kQuitHandlerGrace, [this] {
      debugLog("AppExit: the quit handler did not quit within " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(kQuitHandlerGrace).count()) +
               " s; quitting");
      requestQuit(0);
    });
  }
  // A copy: the handler may replace or remove itself.
  const QuitHandler handler = _onQuitRequested;
  try {
    handler();
  } catch (...) {
    debugLog(caughtErrorLine("AppExit: the quit handler failed: ", std::current_exception()));
    requestQuit(0);
  }
}

void AppExit::reset() {
  _grace.cancel();
  _onQuitRequested = nullptr;
  _quitter = nullptr;
  _code.reset();
  _carriedOut = false;
  _handlerRunning = false;
}

void AppExit::carryOut() {
  if (!_quitter || _carriedOut) return;
  _carriedOut = true;
  // A copy: the host may reset the exit from inside.
  const Quitter quitter = _quitter;
  quitter(*_code);
}

}  // namespace engine
