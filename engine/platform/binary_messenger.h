#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/bytes.h"
#include "engine/core/future.h"
#include "engine/core/scoped_current.h"

namespace engine {

// Carries encoded messages between App and the host over named channels. A reply is
// nullopt when the other side has no handler for the channel.
class BinaryMessenger : public CurrentSlot<BinaryMessenger> {
 public:
  static constexpr const char* kCurrentName = "binary messenger";
  using Reply = std::function<void(std::optional<Bytes> reply)>;
  using MessageHandler = std::function<void(const Bytes& message, Reply reply)>;

  virtual ~BinaryMessenger() = default;
  virtual Future<std::optional<Bytes>> send(const std::string& channel, Bytes message) = 0;
  // nullptr removes the handler.
  virtual void setMessageHandler(const std::string& channel, MessageHandler handler) = 0;

  // `current()` (CurrentSlot) is the messenger between App and the host in this process.
  // The engine's view controller installs one at start-up (FakeRuntime does in tests); App
  // code that needs a channel before it is handed the engine context reads it there.
  // `current()` without one installed is a StateError.
};

extern template class CurrentSlot<BinaryMessenger>;

}  // namespace engine
