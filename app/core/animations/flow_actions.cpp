// The seven flow actions. Each keeps what its continuations need in the closures and
// coroutine frames it creates, never the action object itself, so an action may be a
// temporary (a LazyAction's product).
#include "app/core/animations/flow_machine.h"

#include "engine/core/errors.h"
#include "engine/core/frame_scheduler.h"

namespace tuvo {
namespace {

using Controller = std::shared_ptr<SpriteController>;
using Cancelled = std::shared_ptr<bool>;

// Waits for `loops` wraps of the playing clip, as one wait for the last of them: the wraps
// before it need no wake-up where they show no new frame. True when they all came or the wait
// ended with a state error (the clip was replaced, stopped or disposed: the wait is over either
// way); false when cancelled before the wait. Other errors propagate.
engine::Future<bool> awaitLoops(Controller controller, int loops, Cancelled cancelled) {
  if (loops <= 0) co_return true;
  if (*cancelled) co_return false;
  try {
    co_await controller->animator().nextLoop(loops);
  } catch (const engine::StateError&) {
  }
  co_return true;
}

engine::Future<void> runUntilLoops(Controller controller, int loops, Cancelled cancelled,
                                   engine::Completer<void> done) {
  try {
    const bool finished = co_await awaitLoops(controller, loops, cancelled);
    if (finished && !*cancelled) done.complete();
  } catch (...) {
    if (!*cancelled) done.completeError(std::current_exception());
  }
}

engine::Future<void> runLoopsThenOutro(Controller controller, int loops, bool hasLoop,
                                       Cancelled cancelled, engine::Completer<void> done) {
  try {
    bool stateErrorEnded = false;
    if (hasLoop && loops > 0) {
      if (*cancelled) co_return;
      try {
        co_await controller->animator().nextLoop(loops);
      } catch (const engine::StateError&) {
        stateErrorEnded = true;
      }
    }
    if (*cancelled) co_return;
    if (!stateErrorEnded) {
      controller->requestExit();
      try {
        co_await controller->waitForStop();
      } catch (const engine::StateError&) {
      }
    }
    if (!*cancelled) done.complete();
  } catch (...) {
    if (!*cancelled) done.completeError(std::current_exception());
  }
}

engine::Future<void> runUntilStopped(Controller controller, Cancelled cancelled,
                                     engine::Completer<void> done) {
  try {
    try {
      co_await controller->waitForStop();
    } catch (const engine::StateError&) {
    }
    if (!*cancelled) done.complete();
  } catch (...) {
    if (!*cancelled) done.completeError(std::current_exception());
  }
}

PlayOptions optionsFor(const FlowContext& context, ExitPolicy policy) {
  return PlayOptions{context.speed, policy};
}

}  // namespace

FlowHandle PlayLoop::start(const FlowContextRef& context) const {
  Controller controller = context->controller;
  controller->play(_clip, optionsFor(*context, ExitPolicy::playOutro));
  // Never completed: the state ends only by a stop or a hand-over. The completer lives as
  // long as the handle.
  engine::Completer<void> never;
  return FlowHandle{never.future(), [controller, never] { controller->stop(); }};
}

FlowHandle PlayUntilLoops::start(const FlowContextRef& context) const {
  Controller controller = context->controller;
  controller->play(_clip, optionsFor(*context, ExitPolicy::playOutro));
  auto cancelled = std::make_shared<bool>(false);
  engine::Completer<void> done;
  runUntilLoops(controller, _loops, cancelled, done).ignore();
  return FlowHandle{done.future(), [controller, cancelled] {
                      *cancelled = true;
                      controller->stop();
                    }};
}

FlowHandle PlayLoopsThenOutro::start(const FlowContextRef& context) const {
  Controller controller = context->controller;
  const SpriteClip* clip = controller->clips() ? controller->clips()->find(_clip) : nullptr;
  const ExitPolicy policy = clip && clip->outro ? ExitPolicy::playOutro : ExitPolicy::finishFrame;
  const bool hasLoop = clip && !clip->loop.frames.empty();
  controller->play(_clip, optionsFor(*context, policy));
  auto cancelled = std::make_shared<bool>(false);
  engine::Completer<void> done;
  runLoopsThenOutro(controller, _loops, hasLoop, cancelled, done).ignore();
  return FlowHandle{done.future(), [controller, cancelled] {
                      *cancelled = true;
                      controller->stop();
                    }};
}

FlowHandle PlayForDurationFinishFrame::start(const FlowContextRef& context) const {
  const engine::Duration duration = _duration(*context);
  Controller controller = context->controller;
  controller->play(_clip, optionsFor(*context, ExitPolicy::finishFrame));
  // Wall-clock time, whatever the play speed. The animator keeps the instant and ends the clip
  // at the hold's end that follows it, without a wake-up at the instant itself; the stop that
  // cancels the state drops it.
  controller->animator().finishFrameAt(engine::FrameScheduler::current().currentTime() + duration);
  auto cancelled = std::make_shared<bool>(false);
  engine::Completer<void> done;
  runUntilStopped(controller, cancelled, done).ignore();
  return FlowHandle{done.future(), [controller, cancelled] {
                      *cancelled = true;
                      controller->stop();
                    }};
}

FlowHandle LazyAction::start(const FlowContextRef& context) const {
  const FlowActionRef action = _factory(*context);
  return action->start(context);
}

FlowHandle RequestFlow::start(const FlowContextRef& context) const {
  const FlowMachine machine = _factory();
  if (context->router.request) context->router.request(machine);
  return FlowHandle{engine::Future<void>::completed(), [] {}};
}

}  // namespace tuvo
