#pragma once

#include "engine/core/future.h"

class QWidget;

namespace tuvo {

class TuvoZizozApp;

// App's start-up: checks that the engine's runtime is in place, reads the stored companion
// state, sets the window up (restored or centred, kept on screen, shown without activating the
// application), then makes the root view a child of `view` (the engine's view, the content of
// the host's window) that fills it. Each step waits for the one before; nothing is caught, so a
// failure ends the start-up before the root view exists. Completes with the root view.
engine::Future<TuvoZizozApp*> tuvoZizozMain(QWidget* view);

}  // namespace tuvo
