#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "engine/core/timer.h"

namespace engine {

// How the process ends: always through the engine, never by exit() from inside App, so that the
// host leaves its event loop and tears down the engine, its window and the platform services (the
// tray icon with them) in order before the process returns its exit code.
//
// App asks for the end with `requestQuit`. The desktop's own requests (a session logout, Ctrl-C:
// SIGTERM, SIGHUP, SIGINT) reach the host, which hands them to `notifyQuitRequested`; that runs
// App's quit handler, which does what must happen before the end (store the state, remove the
// icon) and then calls `requestQuit(0)`. Without a handler the request quits with 0 at once.
// Everything runs on the UI thread. The engine's view controller owns one and hands it to App in
// the EngineContext; the host reaches it through the view controller.
class AppExit {
 public:
  using QuitHandler = std::function<void()>;
  using Quitter = std::function<void(int code)>;

  // How long App's quit handler may take before the engine ends the process without it.
  static constexpr Duration kQuitHandlerGrace = std::chrono::seconds(5);

  // App: ends the process with `code`, through the host. The first request counts; later ones
  // are ignored. Carried out at once when the host is running, else as soon as it is.
  void requestQuit(int code);
  // App: what runs when the desktop asks the application to end. It must end with
  // `requestQuit(0)`. Null removes it; whoever sets it removes it before it goes away.
  void setOnQuitRequested(QuitHandler handler);
  bool hasQuitHandler() const { return static_cast<bool>(_onQuitRequested); }

  // Host: carries out `requestQuit` (leaves its event loop with the code). A request made before
  // is carried out now.
  void setQuitter(Quitter quitter);
  // Host: the desktop asked the application to end. Runs App's quit handler once (a further
  // request while it works is ignored); a handler that throws is logged and the process quits
  // with 0, and so does one that has not quit after kQuitHandlerGrace on the current event
  // loop. Without a handler it quits with 0 at once.
  void notifyQuitRequested();

  // The code asked for, once a quit was requested.
  std::optional<int> requestedExitCode() const { return _code; }
  // Forgets the handler, the quitter and any request (the host at its end, and tests).
  void reset();

 private:
  void carryOut();

  QuitHandler _onQuitRequested;
  Quitter _quitter;
  std::optional<int> _code;
  bool _carriedOut = false;
  bool _handlerRunning = false;
  Timer _grace;
};

}  // namespace engine
