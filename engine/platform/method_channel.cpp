/*
 * Carries method calls over a binary messenger with the standard method codec. Outgoing,
 * invokeMethod encodes the call and sends it, and awaitReply turns the reply bytes into a result
 * value or a thrown PlatformException or MissingPluginException. Incoming, the message handler
 * that setMethodCallHandler installs decodes the call and gives the user's handler a ChannelReply
 * that shares a ReplySlot with the handler's caller. Between them they answer each decodable call
 * once: with the handler's own answer, with the error it threw, or with not-implemented when the
 * reply is dropped unanswered.
 */
#include "engine/platform/method_channel.h"

#include "engine/platform/binary_messenger.h"
#include "engine/platform/standard_codec.h"

namespace engine {

// With no message, the base error text is empty.
PlatformException::PlatformException(std::string code, std::optional<std::string> message,
                                     EncodableValue details)
    : EngineError(message ? *message : std::string()),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

std::string PlatformException::describe() const {
  return "PlatformException(" + _code + ", " + (_message ? *_message : "null") + ", " +
         toDebugString(_details) + ", null)";
}

std::string MissingPluginException::describe() const {
  return std::string("MissingPluginException(") + what() + ")";
}

namespace {

std::string missingText(const std::string& method, const std::string& channel) {
  return "No implementation found for method " + method + " on channel " + channel;
}

Future<EncodableValue> awaitReply(std::string channel, std::string method,
                                  Future<std::optional<Bytes>> sent) {
  const std::optional<Bytes> reply = co_await sent;
  // A nullopt reply (no handler on the other side) fails the same way as a not-implemented reply.
  if (!reply) throw MissingPluginException(missingText(method, channel));
  // A malformed reply throws FormatError from here.
  MethodEnvelope envelope = StandardMethodCodec::decodeEnvelope(*reply);
  switch (envelope.kind) {
    case MethodEnvelope::Kind::success:
      co_return std::move(envelope.result);
    case MethodEnvelope::Kind::error:
      throw PlatformException(std::move(envelope.code), std::move(envelope.message),
                              std::move(envelope.details));
    case MethodEnvelope::Kind::notImplemented:
      break;
  }
  // Reached for a not-implemented reply, which includes an empty one.
  throw MissingPluginException(missingText(method, channel));
}

// The answer owed for one incoming call, shared by the reply object the handler holds and
// the code that called the handler: an answer the handler drops while it is still running
// is given only after it returned, so that a handler that throws is answered with its error
// rather than with not-implemented.
struct ReplySlot {
  BinaryMessenger::Reply send;
  bool answered = false;
  bool dropped = false;
  bool inHandler = false;
};

class ChannelReply : public MethodReply {
 public:
  ChannelReply(std::shared_ptr<ReplySlot> slot, std::string channel, std::string method)
      : _slot(std::move(slot)), _channel(std::move(channel)), _method(std::move(method)) {}

  ~ChannelReply() override {
    if (_slot->answered) return;
    _slot->dropped = true;
    // Still inside the handler: only marked as dropped, so the handler's caller answers once the
    // handler is done, with its exception if it threw, else with not-implemented.
    if (_slot->inHandler) return;
    try {
      answer(StandardMethodCodec::encodeNotImplementedEnvelope());
    } catch (...) {
      // Only when the loop is gone at shut-down; the sender's future is abandoned then.
    }
  }

  void success(const EncodableValue& result) override {
    checkUnanswered();
    answer(StandardMethodCodec::encodeSuccessEnvelope(result));
  }
  void error(const std::string& code, const std::optional<std::string>& message,
             const EncodableValue& details) override {
    checkUnanswered();
    answer(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
  }
  void notImplemented() override {
    checkUnanswered();
    answer(StandardMethodCodec::encodeNotImplementedEnvelope());
  }

 private:
  // Any second answer throws, and the first stays the one that was sent.
  void checkUnanswered() const {
    if (_slot->answered) {
      throw StateError("Method call " + _method + " on channel " + _channel +
                       " was already answered");
    }
  }
  void answer(Bytes bytes) {
    // Marked before sending, so a send that throws still counts as answered and the destructor
    // sends nothing more.
    _slot->answered = true;
    _slot->send(std::move(bytes));
  }

  std::shared_ptr<ReplySlot> _slot;
  std::string _channel;
  std::string _method;
};

}  // namespace

MethodChannel::MethodChannel(std::string name, BinaryMessenger& messenger)
    : _name(std::move(name)), _messenger(messenger) {}

Future<EncodableValue> MethodChannel::invokeMethod(const std::string& method,
                                                   const EncodableValue& arguments) const {
  Bytes message;
  try {
    message = StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments});
  } catch (...) {
    return Future<EncodableValue>::error(std::current_exception());
  }
  return awaitReply(_name, method, _messenger.send(_name, std::move(message)));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    _messenger.setMessageHandler(_name, nullptr);
    return;
  }
  // The closure holds its own copy of the name and nothing of this MethodChannel.
  _messenger.setMessageHandler(_name, [channel = _name, handler = std::move(handler)](
                                          const Bytes& message, BinaryMessenger::Reply reply) {
    MethodCall call;
    try {
      call = StandardMethodCodec::decodeMethodCall(message);
    } catch (const FormatError& e) {
      reply(StandardMethodCodec::encodeErrorEnvelope(
          "malformed_call", "Cannot decode a method call on channel " + channel + ": " + e.what()));
      return;
    }
    auto slot = std::make_shared<ReplySlot>();
    slot->send = std::move(reply);
    // While this is set, a reply that is dropped only records the fact, and the answer is given
    // below.
    slot->inHandler = true;
    try {
      // The handler receives the reply by value, so if it does not move it elsewhere, it is
      // destroyed before this call returns, while inHandler is still set.
      handler(call, std::make_unique<ChannelReply>(slot, channel, call.method));
    } catch (...) {
      slot->inHandler = false;
      const auto error = std::current_exception();
      // A handler that answered before throwing keeps its answer; the exception is then only
      // reported.
      if (!slot->answered) {
        slot->answered = true;
        slot->send(StandardMethodCodec::encodeErrorEnvelope("error", describeException(error)));
      }
      reportUnhandledError(error);
      return;
    }
    slot->inHandler = false;
    // A reply the handler kept alive is neither answered nor dropped here, and answers later on
    // its own.
    if (slot->dropped && !slot->answered) {
      slot->answered = true;
      slot->send(StandardMethodCodec::encodeNotImplementedEnvelope());
    }
  });
}

}  // namespace engine
