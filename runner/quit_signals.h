#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace engine {
class AppExit;
class SignalPipe;
}  // namespace engine

namespace tuvo {

// Catches the desktop's requests to end the process (SIGTERM; SIGINT from Ctrl-C; SIGHUP when the
// session or terminal goes) from the first moment of main on, long before Qt and the engine
// exist, so that no such request kills the process with the default action.
//
// In `exitAtOnce` mode (the host's start-up checks, before the QApplication) a caught signal
// ends the process with exit code 0 right in the handler: nothing has been started yet that an
// orderly end would have to store or take down. In `record` mode the signal waits in an
// engine::SignalPipe for a QuitSignalRoute to hand it to the engine once its loop runs.
//
// SIGINT and SIGHUP stay ignored when the process started with them ignored (`nohup`, a
// background job of a shell without job control): whoever started it asked for that. SIGTERM is
// always caught. One catcher at a time per process; the previous dispositions are back once it is
// destroyed.
class QuitSignalCatcher {
 public:
  enum class Mode { exitAtOnce, record };

  explicit QuitSignalCatcher(Mode mode);
  ~QuitSignalCatcher();
  QuitSignalCatcher(const QuitSignalCatcher&) = delete;
  QuitSignalCatcher& operator=(const QuitSignalCatcher&) = delete;

  void setMode(Mode mode);
  // The signals this catcher handles.
  const std::vector<int>& caughtSignals() const;
  engine::SignalPipe& pipe() { return *_pipe; }

 private:
  std::unique_ptr<engine::SignalPipe> _pipe;
};

// Turns the caught quit signals into the engine's quit request, so that App can store its state
// and remove its icon before the engine ends the process with exit code 0: on the UI thread it
// calls `exit.notifyQuitRequested()` as a task of the current event loop. `exit` (the engine's,
// from its view controller) must outlive the route.
class QuitSignalRoute : public QObject {
  Q_OBJECT
 public:
  // With a catcher of its own.
  explicit QuitSignalRoute(engine::AppExit& exit, QObject* parent = nullptr);
  // Takes over a catcher installed earlier and switches it to `record`; a signal it recorded
  // before reaches the engine as soon as the loop runs.
  QuitSignalRoute(std::unique_ptr<QuitSignalCatcher> catcher, engine::AppExit& exit,
                  QObject* parent = nullptr);
  ~QuitSignalRoute() override;
  QuitSignalRoute(const QuitSignalRoute&) = delete;
  QuitSignalRoute& operator=(const QuitSignalRoute&) = delete;

  // The signals this route handles.
  const std::vector<int>& routedSignals() const { return _catcher->caughtSignals(); }

 private:
  std::unique_ptr<QuitSignalCatcher> _catcher;
};

}  // namespace tuvo
