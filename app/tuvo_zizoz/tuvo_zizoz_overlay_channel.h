#pragma once

#include <string>

#include "engine/core/future.h"
#include "engine/platform/encodable_value.h"
#include "engine/platform/geometry.h"

namespace engine {
class BinaryMessenger;
}

namespace tuvo {

// The application's side of the private channel to the host's window: click-through, the one
// rectangle that takes clicks, showing the window without activating the application, and
// whether a mouse button is held. No call ever fails towards its caller: the commands log and
// swallow a failure, the query logs it and answers false.
//
// A value that holds nothing but the messenger it sends over (the services' messenger), made
// where it is used; the messenger must outlive the calls.
class TuvoZizozOverlayChannel {
 public:
  static constexpr const char* kChannelName = "tuvo.zizoz/overlay";

  explicit TuvoZizozOverlayChannel(engine::BinaryMessenger& messenger) : _messenger(&messenger) {}

  engine::Future<void> enableClickThrough();
  // Sends left, top, width and height of `rect`, in the window's own logical pixels.
  engine::Future<void> setInteractiveRect(const engine::Rect& rect);
  engine::Future<void> showInactive();
  // False on no reply value, on any failure and on a reply that is not a boolean; a failure and
  // a reply that is not a boolean are logged as `_invoke` logs a failure.
  engine::Future<bool> isMouseButtonDown();

 private:
  // Sends the call over `messenger` and drops the reply value; a failure becomes one log line
  // "TuvoZizozOverlayChannel.<method> failed: <error>\n<stack>".
  static engine::Future<void> _invoke(engine::BinaryMessenger* messenger, std::string method,
                                      engine::EncodableValue argument = {});
  static engine::Future<bool> _isMouseButtonDown(engine::BinaryMessenger* messenger);

  engine::BinaryMessenger* _messenger;
};

}  // namespace tuvo
