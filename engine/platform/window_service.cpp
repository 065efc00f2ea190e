/*
 * Applies the window options as a chain of awaited requests, each started only after the previous
 * one completes, then waits for the subclass's readiness. Listener calls go to the EventListeners
 * member.
 */
#include "engine/platform/window_service.h"

#include <vector>

namespace engine {

Future<void> WindowService::waitUntilReadyToShow(WindowOptions options) {
  // The service must outlive the requests below even if the registry lets go of it.
  auto self = shared_from_this();
  if (options.titleBarStyle) {
    co_await self->setTitleBarStyle(*options.titleBarStyle, options.windowButtonVisibility);
  }
  // Each state is asked about before it is left, so a window that is not full screen, maximised or
  // minimised gets no change request.
  if (co_await self->isFullScreen()) co_await self->setFullScreen(false);
  if (co_await self->isMaximized()) co_await self->unmaximize();
  if (co_await self->isMinimized()) co_await self->restore();
  if (options.size) co_await self->setSize(*options.size);
  if (options.backgroundColor) co_await self->setBackgroundColor(*options.backgroundColor);
  if (options.skipTaskbar) co_await self->setSkipTaskbar(*options.skipTaskbar);
  co_await self->whenReadyToShow();
}

WindowService::ListenerId WindowService::addListener(Listener listener) {
  return _listeners.add(std::move(listener));
}

void WindowService::removeListener(ListenerId id) {
  _listeners.remove(id);
}

void WindowService::dispatch(WindowEvent event) {
  _listeners.dispatch(event);
}

}  // namespace engine
