#include "app/tuvo_zizoz/main.h"

#include <QPointer>
#include <QWidget>

#include "app/tuvo_zizoz/tuvo_zizoz_app.h"
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "app/tuvo_zizoz/tuvo_zizoz_window.h"
#include "engine/core/errors.h"
#include "engine/core/event_loop.h"
#include "engine/core/frame_scheduler.h"
#include "engine/platform/binary_messenger.h"
#include "engine/platform/engine_context.h"

namespace tuvo {
namespace {

// The platform services are called before any view exists: the loop, the frame scheduler and
// the messenger must be there already.
void ensureBindings() {
  if (!engine::EventLoop::hasCurrent() || !engine::FrameScheduler::hasCurrent() ||
      !engine::BinaryMessenger::hasCurrent()) {
    throw engine::StateError("The engine's runtime is not running: App cannot start");
  }
}

}  // namespace

engine::Future<TuvoZizozApp*> tuvoZizozMain(const engine::EngineContext& context) {
  ensureBindings();
  if (!context.view) throw engine::ArgumentError("App needs the engine's view to show itself in");
  QPointer<QWidget> target = context.view;
  const AppServices services = AppServices::fromContext(context);
  const TuvoZizozState state = co_await TuvoZizozBootstrap::init(services.preferences);
  co_await initTuvoZizozWindow(services, state.windowX(), state.windowY());
  if (!target) throw engine::StateError("The engine's view went away while App was starting");
  auto* app = new TuvoZizozApp({state}, services, target);  // owned by the view
  app->setFillsParent(true);
  app->show();
  co_return app;
}

}  // namespace tuvo
