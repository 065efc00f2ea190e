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

// The write end of the pipe that routes each signal, or -1. Read by the signal handler,
// which may do no more than write one byte.
struct WriteFd {
  std::atomic<int> fd{-1};
};
WriteFd gWriteFds[NSIG];

void writeSignalByte(int signal) {
  const int savedErrno = errno;
  const int fd = signal > 0 && signal < NSIG ? gWriteFds[signal].fd.load() : -1;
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
  return signal > 0 && signal < NSIG && gWriteFds[signal].fd.load() >= 0;
}

SignalPipe::SignalPipe(std::vector<int> routed, Handler onSignal, QObject* parent)
    : QObject(parent), _signals(std::move(routed)), _onSignal(std::move(onSignal)) {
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
  _notifier = std::make_unique<QSocketNotifier>(_readFd, QSocketNotifier::Read);
  connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { readPending(); });

  for (const int signal : _signals) {
    gWriteFds[signal].fd.store(_writeFd);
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
    gWriteFds[previous.signal].fd.store(-1);
  }
  _notifier.reset();
  ::close(_readFd);
  ::close(_writeFd);
}

void SignalPipe::readPending() {
  unsigned char bytes[64];
  int first = 0;
  ssize_t n;
  while ((n = ::read(_readFd, bytes, sizeof bytes)) > 0) {
    if (first == 0) first = bytes[0];
  }
  if (first != 0) _onSignal(first);
}

}  // namespace engine
