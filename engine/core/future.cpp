/*
 * Keeps one process-wide unhandled-error handler; each report goes to it when one is set,
 * otherwise to one debug-log line.
 */
#include "engine/core/future.h"

#include "engine/core/debug_log.h"

namespace engine {
namespace {
UnhandledErrorHandler& handler() {
  static UnhandledErrorHandler h;
  return h;
}
}  // namespace

void setUnhandledErrorHandler(UnhandledErrorHandler h) {
  handler() = std::move(h);
}

void reportUnhandledError(std::exception_ptr error) {
  if (handler()) {
    handler()(error);
    return;
  }
  // Also reached after a handler is replaced by an empty one.
  debugLog("Unhandled error: " + describeException(error));
}

}  // namespace engine
