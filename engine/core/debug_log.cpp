/*
 * Sends debug lines to a replaceable sink, which DebugLogCapture installs for tests and restores
 * when destroyed, or otherwise to a throttled stderr writer. The writer writes up to
 * kBytesPerSecond at once, then waits one second on a timer before the next batch; beyond
 * kMaxBacklogLines queued lines, new lines are dropped and counted.
 */
#include "engine/core/debug_log.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "engine/core/event_loop.h"
#include "engine/core/timer.h"

namespace engine {
namespace {

constexpr std::size_t kBytesPerSecond = 12 * 1024;
constexpr std::size_t kMaxBacklogLines = 2000;

DebugLogSink& sink() {
  static DebugLogSink s;
  return s;
}

// Writes to stderr, at most kBytesPerSecond per second; the remainder waits on a timer.
class ThrottledWriter {
 public:
  void add(const std::string& line) {
    if (_backlog.size() >= kMaxBacklogLines) {
      ++_dropped;
      return;
    }
    _backlog.push_back(line);
    drain();
  }

 private:
  void drain() {
    // While the timer waits, new lines only queue; its callback drains them.
    if (_timer.isActive()) return;
    if (_dropped > 0) {
      std::fprintf(stderr, "(debug log: %zu lines dropped)\n", _dropped);
      _dropped = 0;
    }
    std::size_t written = 0;
    // A batch may exceed kBytesPerSecond by one line, since the limit is checked before each
    // write.
    while (!_backlog.empty() && written < kBytesPerSecond) {
      const std::string& line = _backlog.front();
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
      written += line.size() + 1;
      _backlog.pop_front();
    }
    std::fflush(stderr);
    if (!_backlog.empty() && EventLoop::hasCurrent()) {
      _timer = Timer::oneShot(std::chrono::seconds(1), [this] { drain(); });
    } else if (!_backlog.empty()) {
      // No loop to pace the rest: write it now rather than lose it.
      for (const auto& rest : _backlog) std::fprintf(stderr, "%s\n", rest.c_str());
      _backlog.clear();
    }
  }

  std::deque<std::string> _backlog;
  std::size_t _dropped = 0;
  Timer _timer;
};

ThrottledWriter& writer() {
  static ThrottledWriter w;
  return w;
}

}  // namespace

void debugLog(const std::string& line) {
  if (sink()) {
    sink()(line);
    return;
  }
  writer().add(line);
}

DebugLogCapture::DebugLogCapture() : _previous(sink()) {
  // The sink points at this object until its destructor puts back the previous one, so nested
  // captures must end in reverse order.
  sink() = [this](const std::string& line) { _lines.push_back(line); };
}

DebugLogCapture::~DebugLogCapture() {
  sink() = std::move(_previous);
}

bool DebugLogCapture::contains(const std::string& line) const {
  return std::find(_lines.begin(), _lines.end(), line) != _lines.end();
}

}  // namespace engine
