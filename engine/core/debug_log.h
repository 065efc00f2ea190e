#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// One line per event to stderr. Output is throttled: a burst is written at most
// `kBytesPerSecond` at a time, the rest follows on a timer, and a backlog beyond
// `kMaxBacklogLines` is cut with one line saying how many lines were dropped.
void debugLog(const std::string& line);

// Where lines go instead of the throttled stderr writer while installed (tests).
using DebugLogSink = std::function<void(const std::string&)>;

// Captures every debug-log line while alive; nests.
class DebugLogCapture {
 public:
  DebugLogCapture();
  ~DebugLogCapture();
  DebugLogCapture(const DebugLogCapture&) = delete;
  DebugLogCapture& operator=(const DebugLogCapture&) = delete;

  const std::vector<std::string>& lines() const { return _lines; }
  void clear() { _lines.clear(); }
  bool contains(const std::string& line) const;

 private:
  std::vector<std::string> _lines;
  DebugLogSink _previous;
};

}  // namespace engine
