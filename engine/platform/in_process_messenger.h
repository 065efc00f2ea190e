#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/platform/binary_messenger.h"

namespace engine {

// The messenger between App and the host, both of which live in this process on the UI
// thread. Every delivery is a task of its own, posted as a zero-delay timer on
// EventLoop::current() and followed by the microtask drain: a message reaches its handler
// in a later task than the `send` that carried it, and the reply reaches the sender in a
// later task than the handler's answer. So a handler never runs inside `send`, and a reply
// never settles the sender's future inside the handler.
//
// A channel without a handler answers nullopt. A handler must call its reply once; a second
// call is a StateError, and a reply dropped unanswered answers nullopt, so no sender waits
// for ever. Messages still in flight when the messenger goes away are answered nullopt.
class InProcessMessenger : public BinaryMessenger {
 public:
  InProcessMessenger();
  ~InProcessMessenger() override;
  InProcessMessenger(const InProcessMessenger&) = delete;
  InProcessMessenger& operator=(const InProcessMessenger&) = delete;

  Future<std::optional<Bytes>> send(const std::string& channel, Bytes message) override;
  void setMessageHandler(const std::string& channel, MessageHandler handler) override;

  bool hasHandler(const std::string& channel) const;

 private:
  struct Handlers {
    std::map<std::string, MessageHandler> byChannel;
  };
  std::shared_ptr<Handlers> _handlers;
};

}  // namespace engine
