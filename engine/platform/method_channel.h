#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/future.h"
#include "engine/platform/encodable_value.h"

namespace engine {

class BinaryMessenger;

// An error reply from the other side of a channel.
class PlatformException : public EngineError {
 public:
  PlatformException(std::string code, std::optional<std::string> message,
                    EncodableValue details = {});
  const std::string& code() const { return _code; }
  const std::optional<std::string>& message() const { return _message; }
  const EncodableValue& details() const { return _details; }
  // "PlatformException(code, message, details, null)"
  std::string describe() const override;

 private:
  std::string _code;
  std::optional<std::string> _message;
  EncodableValue _details;
};

// The other side has no handler for the channel or the method.
class MissingPluginException : public EngineError {
 public:
  explicit MissingPluginException(const std::string& message) : EngineError(message) {}
  std::string describe() const override;
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

// The answer to one incoming call; exactly one of the three must be called, once. A reply
// dropped unanswered answers not-implemented.
class MethodReply {
 public:
  virtual ~MethodReply() = default;
  virtual void success(const EncodableValue& result = {}) = 0;
  virtual void error(const std::string& code, const std::optional<std::string>& message = {},
                     const EncodableValue& details = {}) = 0;
  virtual void notImplemented() = 0;
};

using MethodCallHandler =
    std::function<void(const MethodCall& call, std::unique_ptr<MethodReply> reply)>;

// A named channel for method calls over a messenger with the standard method codec.
class MethodChannel {
 public:
  MethodChannel(std::string name, BinaryMessenger& messenger);

  const std::string& name() const { return _name; }

  // Sends a call; the future yields the result value, or fails with PlatformException
  // (error reply) or MissingPluginException (no handler, or not implemented).
  Future<EncodableValue> invokeMethod(const std::string& method,
                                      const EncodableValue& arguments = {}) const;

  // Serves incoming calls; nullptr removes the handler.
  void setMethodCallHandler(MethodCallHandler handler);

 private:
  std::string _name;
  BinaryMessenger& _messenger;
};

}  // namespace engine
