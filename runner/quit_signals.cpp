#include "runner/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <string>

#include "engine/core/app_exit.h"
#include "engine/core/debug_log.h"
#include "engine/core/errors.h"
#include "engine/core/event_loop.h"

namespace tuvo {
namespace {

// The write end of the installed catcher's pipe, or -1, and whether a signal ends the process at
// once. Read by the signal handler, which may do no more than write and _exit.
std::atomic<int> gWriteFd{-1};
std::atomic<bool> gExitAtOnce{false};

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void writeText(int fd, const char* text) {
  [[maybe_unused]] const ssize_t written = ::write(fd, text, ::strlen(text));
}

void onQuitSignal(int signal) {
  if (gExitAtOnce.load()) {
    writeText(STDERR_FILENO, "Desktop Tuvo: ");
    writeText(STDERR_FILENO, signalName(signal));
    writeText(STDERR_FILENO, " while starting; quitting\n");
    ::_exit(0);
  }
  const int savedErrno = errno;
  const int fd = gWriteFd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

struct QuitSignalCatcher::Previous {
  int signal;
  struct sigaction action;
};

QuitSignalCatcher::QuitSignalCatcher(Mode mode) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw engine::StateError(std::string("Cannot route quit signals: pipe failed: ") +
                             ::strerror(errno));
  }
  _readFd = fds[0];
  _writeFd = fds[1];
  int expected = -1;
  if (!gWriteFd.compare_exchange_strong(expected, _writeFd)) {
    ::close(_readFd);
    ::close(_writeFd);
    throw engine::StateError("Quit signals are already routed");
  }
  setMode(mode);

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current;
    ::sigaction(signal, nullptr, &current);
    if (signal != SIGTERM && current.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    ::memset(&action, 0, sizeof action);
    action.sa_handler = onQuitSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    Previous previous{signal, {}};
    ::sigaction(signal, &action, &previous.action);
    _previous.push_back(previous);
    _caught.push_back(signal);
  }
}

QuitSignalCatcher::~QuitSignalCatcher() {
  for (const Previous& previous : _previous)
    ::sigaction(previous.signal, &previous.action, nullptr);
  gExitAtOnce.store(false);
  gWriteFd.store(-1);
  ::close(_readFd);
  ::close(_writeFd);
}

void QuitSignalCatcher::setMode(Mode mode) {
  gExitAtOnce.store(mode == Mode::exitAtOnce);
}

QuitSignalRoute::QuitSignalRoute(QObject* parent)
    : QuitSignalRoute(std::make_unique<QuitSignalCatcher>(QuitSignalCatcher::Mode::record),
                      parent) {}

QuitSignalRoute::QuitSignalRoute(std::unique_ptr<QuitSignalCatcher> catcher, QObject* parent)
    : QObject(parent), _catcher(std::move(catcher)) {
  _catcher->setMode(QuitSignalCatcher::Mode::record);
  // Level-triggered: bytes already in the pipe are reported once the loop polls it.
  _notifier = std::make_unique<QSocketNotifier>(_catcher->readFd(), QSocketNotifier::Read);
  connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { readPending(); });
}

QuitSignalRoute::~QuitSignalRoute() {
  _notifier.reset();
  _catcher.reset();
}

void QuitSignalRoute::readPending() {
  unsigned char bytes[64];
  int first = 0;
  ssize_t n;
  while ((n = ::read(_catcher->readFd(), bytes, sizeof bytes)) > 0) {
    if (first == 0) first = bytes[0];
  }
  if (first == 0) return;
  engine::debugLog(std::string("Desktop Tuvo: ") + signalName(first) +
                   " asks the application to quit");
  const engine::Task notify = [] { engine::AppExit::instance().notifyQuitRequested(); };
  // As a task of the engine's loop, so that what App's handler queues runs right after it.
  if (engine::EventLoop::hasCurrent()) {
    engine::EventLoop::current().runTask(notify);
  } else {
    notify();
  }
}

}  // namespace tuvo
