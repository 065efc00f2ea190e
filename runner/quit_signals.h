#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace engine {
class SignalPipe;
}

namespace tuvo {

// Turns the desktop's requests to end the process (SIGTERM; SIGINT from Ctrl-C; SIGHUP when the
// session or terminal goes) into the engine's quit request, so that App can store its state and
// remove its icon before the engine ends the process with exit code 0.
//
// The signals reach the UI thread through an engine::SignalPipe; there the route calls
// engine::AppExit::instance().notifyQuitRequested() as a task of the current event loop.
//
// SIGINT and SIGHUP stay ignored when the process started with them ignored (`nohup`, a
// background job of a shell without job control): whoever started it asked for that. SIGTERM is
// always routed. One route at a time per process; the previous dispositions are back once it is
// destroyed.
class QuitSignalRoute : public QObject {
  Q_OBJECT
 public:
  explicit QuitSignalRoute(QObject* parent = nullptr);
  ~QuitSignalRoute() override;
  QuitSignalRoute(const QuitSignalRoute&) = delete;
  QuitSignalRoute& operator=(const QuitSignalRoute&) = delete;

  // The signals this route handles.
  const std::vector<int>& routedSignals() const;

 private:
  std::unique_ptr<engine::SignalPipe> _pipe;
};

}  // namespace tuvo
