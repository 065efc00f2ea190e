#include "engine/qt/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "engine/core/errors.h"

namespace engine {
namespace {

// The write end of the pipe that routes each signal, or -1, and the line to end the process
// with, or null. Read by the signal handler, which may do no more than write and _exit.
struct Route {
  std::atomic<int> fd{-1};
  std::atomic<const char*> exitLine{nullptr};
};
Route gRoutes[NSIG];

void writeSignalByte(int signal) {
  const bool known = signal > 0 && signal < NSIG;
  if (const char* line = known ? gRoutes[signal].exitLine.load() : nullptr) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, ::strlen(line));
    ::_exit(0);
  }
  const int savedErrno = errno;
  const int fd = known ? gRoutes[signal].fd.load() : -1;
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; nothing is lost by dropping this byte.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

struct SignalPipe::Previous {
  int signal;
  struct sigaction action;
};

bool SignalPipe::isRouted(int signal) {
  return signal > 0 && signal < NSIG && gRoutes[signal].fd.load() >= 0;
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    default:
      return "signal " + std::to_string(signal);
  }
}

SignalPipe::SignalPipe(std::vector<int> routed, Handler onSignal, QObject* parent)
    : SignalPipe(std::move(routed), parent) {
  watch(std::move(onSignal));
}

SignalPipe::SignalPipe(std::vector<int> routed, QObject* parent)
    : QObject(parent), _signals(std::move(routed)) {
  for (const int signal : _signals) {
    if (signal <= 0 || signal >= NSIG) {
      throw ArgumentError("Cannot route signal " + std::to_string(signal) + ": no such signal");
    }
    if (std::count(_signals.begin(), _signals.end(), signal) > 1) {
      throw ArgumentError("Cannot route signal " + std::to_string(signal) + " twice");
    }
    if (isRouted(signal)) {
      throw StateError("Signal " + std::to_string(signal) + " is already routed");
    }
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw StateError(std::string("Cannot route signals: pipe failed: ") + ::strerror(errno));
  }
  _readFd = fds[0];
  _writeFd = fds[1];

  for (const int signal : _signals) {
    gRoutes[signal].fd.store(_writeFd);
    struct sigaction action;
    ::memset(&action, 0, sizeof action);
    action.sa_handler = writeSignalByte;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    Previous previous{signal, {}};
    ::sigaction(signal, &action, &previous.action);
    _previous.push_back(previous);
  }
}

SignalPipe::~SignalPipe() {
  for (const Previous& previous : _previous) {
    ::sigaction(previous.signal, &previous.action, nullptr);
  }
  for (const int signal : _signals) {
    gRoutes[signal].fd.store(-1);
    gRoutes[signal].exitLine.store(nullptr);
  }
  _notifier.reset();
  ::close(_readFd);
  ::close(_writeFd);
}

void SignalPipe::watch(Handler onSignal) {
  _onSignal = std::move(onSignal);
  if (_notifier) return;
  // Level-triggered: bytes already in the pipe are reported once the loop polls it.
  _notifier = std::make_unique<QSocketNotifier>(_readFd, QSocketNotifier::Read);
  connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { readPending(); });
}

void SignalPipe::setExitAtOnce(std::optional<std::pair<std::string, std::string>> prefixAndSuffix) {
  // The handler may read a line at any moment: the old lines stay alive until none is published.
  for (const int signal : _signals) gRoutes[signal].exitLine.store(nullptr);
  if (!prefixAndSuffix) return;
  std::vector<std::string> lines;
  for (const int signal : _signals) {
    lines.push_back(prefixAndSuffix->first + signalName(signal) + prefixAndSuffix->second + "\n");
  }
  _exitLines = std::move(lines);
  for (std::size_t i = 0; i < _signals.size(); ++i) {
    gRoutes[_signals[i]].exitLine.store(_exitLines[i].c_str());
  }
}

void SignalPipe::readPending() {
  unsigned char bytes[64];
  int first = 0;
  ssize_t n;
  while ((n = ::read(_readFd, bytes, sizeof bytes)) > 0) {
    if (first == 0) first = bytes[0];
  }
  if (first != 0 && _onSignal) _onSignal(first);
}

}  // namespace engine
