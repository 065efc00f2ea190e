#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace engine {

// Brings POSIX signals to the UI thread. The signal handler only writes the signal's number
// into this object's pipe (nothing else is safe there); a QSocketNotifier reads the pipe on
// the UI thread and calls `onSignal` once per wake-up, with the first signal read (a burst of
// signals is one call).
//
// A signal is routed by one pipe at a time: routing it again while routed is a StateError.
// Destroying the pipe puts the signals' previous dispositions back and closes the pipe.
class SignalPipe : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(int signal)>;

  SignalPipe(std::vector<int> routed, Handler onSignal, QObject* parent = nullptr);
  ~SignalPipe() override;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Whether some pipe routes `signal` now.
  static bool isRouted(int signal);

  const std::vector<int>& routedSignals() const { return _signals; }

 private:
  void readPending();

  std::vector<int> _signals;
  Handler _onSignal;
  int _readFd = -1;
  int _writeFd = -1;
  std::unique_ptr<QSocketNotifier> _notifier;
  struct Previous;
  std::vector<Previous> _previous;
};

}  // namespace engine
