/*
 * Builds text stack traces with execinfo's backtrace. It pairs a trace with an exception's
 * description to make one log line.
 */
#include "engine/core/stack_trace.h"

#include <execinfo.h>

#include <cstdlib>

#include "engine/core/errors.h"

namespace engine {

std::string currentStackTrace() {
  constexpr int kMaxFrames = 48;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  char** symbols = backtrace_symbols(frames, count);
  std::string text;
  // Index 0 is currentStackTrace itself. With count 3, frames 1 and 2 print as #0 and #1,
  // separated by a newline with none at the end.
  for (int i = 1; i < count; ++i) {
    text += "#" + std::to_string(i - 1) + "  ";
    text += symbols ? symbols[i] : "?";
    if (i + 1 < count) text += "\n";
  }
  std::free(symbols);
  return text;
}

std::string caughtErrorLine(const std::string& prefix, const std::exception_ptr& error) {
  return prefix + describeException(error) + "\n" + currentStackTrace();
}

}  // namespace engine
