#pragma once

#include "engine/core/future.h"

namespace engine {
struct EngineContext;
}

namespace tuvo {

class TuvoZizozApp;

// App's start-up: checks that the engine's runtime is in place, takes App's services out of
// `context` (AppServices::fromContext), reads the stored companion state, sets the window up
// (restored or centred, kept on screen, shown without activating the application), then makes
// the root view, which hands the services down, a child of the context's view (the engine's
// view, the content of the host's window) that fills it. Each step waits for the one before;
// nothing is caught, so a failure ends the start-up before the root view exists. Completes with
// the root view. `context` is the engine's and outlives App.
engine::Future<TuvoZizozApp*> tuvoZizozMain(const engine::EngineContext& context);

}  // namespace tuvo
