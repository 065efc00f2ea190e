#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace engine {

// "SIGTERM", "SIGINT", …, or "signal <number>".
std::string signalName(int signal);

// Brings POSIX signals to the UI thread. The signal handler only writes the signal's number
// into this object's pipe (nothing else is safe there); a QSocketNotifier reads the pipe on
// the UI thread and calls `onSignal` once per wake-up, with the first signal read (a burst of
// signals is one call).
//
// A pipe made before the application's event loop exists (the first moment of main) records
// what arrives until `watch` hands it to a handler; or, while `exitAtOnce` is set, the signal
// handler writes a line to stderr and ends the process with exit code 0 right there.
//
// A signal is routed by one pipe at a time: routing it again while routed is a StateError.
// Destroying the pipe puts the signals' previous dispositions back and closes the pipe.
class SignalPipe : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(int signal)>;

  // Routes the signals and calls `onSignal` for them on the UI thread.
  SignalPipe(std::vector<int> routed, Handler onSignal, QObject* parent = nullptr);
  // Routes the signals and records them until `watch` is called.
  explicit SignalPipe(std::vector<int> routed, QObject* parent = nullptr);
  ~SignalPipe() override;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Whether some pipe routes `signal` now.
  static bool isRouted(int signal);

  const std::vector<int>& routedSignals() const { return _signals; }

  // From now on the signals go to `onSignal` on the UI thread, those recorded before too (as
  // soon as the loop polls the pipe). Needs the application object.
  void watch(Handler onSignal);

  // With a line, a routed signal writes `line` and the signal's name (SIGTERM: "<line>SIGTERM
  // <suffix>") to stderr and ends the process with exit code 0 in the handler, for the time
  // before anything was started that an orderly end would have to store or take down. Without
  // one, signals are routed again.
  void setExitAtOnce(std::optional<std::pair<std::string, std::string>> prefixAndSuffix);

 private:
  void readPending();

  std::vector<int> _signals;
  Handler _onSignal;
  int _readFd = -1;
  int _writeFd = -1;
  std::unique_ptr<QSocketNotifier> _notifier;
  struct Previous;
  std::vector<Previous> _previous;
  // One complete line per routed signal while the handler exits at once.
  std::vector<std::string> _exitLines;
};

}  // namespace engine
