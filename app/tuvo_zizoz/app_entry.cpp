// The one entry point the engine calls after loading libApp.so.
#include <exception>

#include "app/tuvo_zizoz/main.h"
#include "engine/core/app_exit.h"
#include "engine/core/debug_log.h"
#include "engine/core/stack_trace.h"
#include "engine/platform/engine_context.h"

// Starts App's start-up and returns at once; the start-up goes on on the event loop. A start-up
// that fails leaves nothing on the screen and no icon to quit from, so the process ends then,
// through the engine, with exit code 1.
extern "C" __attribute__((visibility("default"))) int tuvo_app_main(void* engine) {
  auto* context = static_cast<engine::EngineContext*>(engine);
  if (!context || !context->view || !context->exit) return 1;
  engine::AppExit* exit = context->exit;
  tuvo::tuvoZizozMain(*context).then(
      [](tuvo::TuvoZizozApp*) {},
      [exit](std::exception_ptr error) {
        engine::debugLog(engine::caughtErrorLine("Desktop Tuvo could not start: ", error));
        exit->requestQuit(1);
      });
  return 0;
}
