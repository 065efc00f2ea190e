/*
 * Sends the overlay window's commands and its one query over the method channel named
 * kChannelName. Each call makes a fresh MethodChannel in send, so the class holds only the
 * messenger. The static helpers _invoke and _isMouseButtonDown take the messenger itself, not the
 * object. Both catch every failure, log it through logFailure and finish normally.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"

#include "engine/core/debug_log.h"
#include "engine/core/errors.h"
#include "engine/core/stack_trace.h"
#include "engine/platform/binary_messenger.h"
#include "engine/platform/method_channel.h"

namespace tuvo {
namespace {

engine::Future<engine::EncodableValue> send(engine::BinaryMessenger* messenger,
                                            const std::string& method,
                                            const engine::EncodableValue& argument) {
  // A throw while making the channel or starting the call becomes a failed future here, so callers
  // meet every failure at their co_await.
  try {
    engine::MethodChannel channel(TuvoZizozOverlayChannel::kChannelName, *messenger);
    return channel.invokeMethod(method, argument);
  } catch (...) {
    return engine::Future<engine::EncodableValue>::error(std::current_exception());
  }
}

// The one log line of a failed call.
void logFailure(const std::string& method, const std::exception_ptr& failure) {
  engine::debugLog(
      engine::caughtErrorLine("TuvoZizozOverlayChannel." + method + " failed: ", failure));
}

}  // namespace

engine::Future<void> TuvoZizozOverlayChannel::_invoke(engine::BinaryMessenger* messenger,
                                                      std::string method,
                                                      engine::EncodableValue argument) {
  std::exception_ptr failure;
  try {
    co_await send(messenger, method, argument);
  } catch (...) {
    failure = std::current_exception();
  }
  // Success and failure both end the returned future without an error.
  if (failure) logFailure(method, failure);
}

engine::Future<void> TuvoZizozOverlayChannel::enableClickThrough() {
  return _invoke(_messenger, "enableClickThrough");
}

engine::Future<void> TuvoZizozOverlayChannel::setInteractiveRect(const engine::Rect& rect) {
  // Width and height come from the edges: left 10 and right 150 give a width of 140.
  return _invoke(_messenger, "setInteractiveRect",
                 engine::EncodableMap{
                     {"left", rect.left},
                     {"top", rect.top},
                     {"width", rect.right - rect.left},
                     {"height", rect.bottom - rect.top},
                 });
}

engine::Future<void> TuvoZizozOverlayChannel::showInactive() {
  return _invoke(_messenger, "showInactive");
}

engine::Future<bool> TuvoZizozOverlayChannel::isMouseButtonDown() {
  return _isMouseButtonDown(_messenger);
}

// Static, as `_invoke`: a channel made for one call may go before its reply comes.
engine::Future<bool> TuvoZizozOverlayChannel::_isMouseButtonDown(
    engine::BinaryMessenger* messenger) {
  const std::string method = "isMouseButtonDown";
  std::exception_ptr failure;
  try {
    const engine::EncodableValue reply = co_await send(messenger, method, {});
    // A reply that holds no value counts as no button held.
    if (reply.isNull()) co_return false;
    if (const bool* down = reply.getIf<bool>()) co_return *down;
    // Thrown inside the try, so a wrong reply takes the same catch and log path as a failed call.
    throw engine::TypeError("the reply " + engine::toDebugString(reply) + " is not a boolean");
  } catch (...) {
    failure = std::current_exception();
  }
  // False is the safe answer: true would hold the keep-on-screen check back for as long as the
  // failure lasts.
  logFailure(method, failure);
  co_return false;
}

}  // namespace tuvo
