#include "engine/platform/in_process_messenger.h"

#include "engine/core/errors.h"

namespace engine {
namespace {

using ReplyCompleter = Completer<std::optional<Bytes>>;

// Runs `task` as a task of its own, as soon as the loop gets to it.
void post(Task task) {
  auto& loop = EventLoop::current();
  loop.addTimer(loop.nowMicros(), std::move(task));
}

void deliverReply(ReplyCompleter completer, std::optional<Bytes> reply) {
  post([completer, reply = std::move(reply)]() mutable { completer.complete(std::move(reply)); });
}

// The one answer a handler owes for one message. Shared by every copy of the reply
// function: when the last copy goes away unanswered, the sender gets nullopt instead of
// waiting for ever.
struct PendingReply {
  explicit PendingReply(ReplyCompleter c) : completer(std::move(c)) {}
  ~PendingReply() {
    if (!answered && EventLoop::hasCurrent()) deliverReply(completer, std::nullopt);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ReplyCompleter completer;
  bool answered = false;
};

}  // namespace

InProcessMessenger::InProcessMessenger() : _handlers(std::make_shared<Handlers>()) {}

InProcessMessenger::~InProcessMessenger() {
  // Before the handlers go, as they may hold what a sender still reaches through current().
  leaveCurrent();
}

Future<std::optional<Bytes>> InProcessMessenger::send(const std::string& channel, Bytes message) {
  if (!EventLoop::hasCurrent()) {
    return Future<std::optional<Bytes>>::error(StateError("No event loop is installed"));
  }
  ReplyCompleter completer;
  auto future = completer.future();
  std::weak_ptr<Handlers> weakHandlers = _handlers;
  post([weakHandlers, channel, message = std::move(message), completer]() mutable {
    MessageHandler handler;
    if (auto handlers = weakHandlers.lock()) {
      auto it = handlers->byChannel.find(channel);
      if (it != handlers->byChannel.end()) handler = it->second;  // a copy: it may replace itself
    }
    if (!handler) {
      deliverReply(completer, std::nullopt);
      return;
    }
    auto pending = std::make_shared<PendingReply>(std::move(completer));
    try {
      handler(message, [pending](std::optional<Bytes> reply) {
        if (pending->answered) throw StateError("Reply already sent");
        pending->answered = true;
        deliverReply(pending->completer, std::move(reply));
      });
    } catch (...) {
      // A failing handler must not take the loop down; the message is answered nullopt
      // when its reply goes unanswered.
      reportUnhandledError(std::current_exception());
    }
  });
  return future;
}

void InProcessMessenger::setMessageHandler(const std::string& channel, MessageHandler handler) {
  if (handler) {
    _handlers->byChannel[channel] = std::move(handler);
  } else {
    _handlers->byChannel.erase(channel);
  }
}

bool InProcessMessenger::hasHandler(const std::string& channel) const {
  return _handlers->byChannel.count(channel) != 0;
}

}  // namespace engine
