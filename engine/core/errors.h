#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// The error kinds of the engine and the application. Each carries its message as given;
// `what()` is exactly that message.
class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
  // "<Kind>: <message>", the text form used in logs.
  virtual std::string describe() const = 0;
};

#define ENGINE_DECLARE_ERROR(Name)                                      \
  class Name : public EngineError {                                     \
   public:                                                              \
    explicit Name(const std::string& message) : EngineError(message) {} \
    std::string describe() const override;                              \
  };

ENGINE_DECLARE_ERROR(StateError)
ENGINE_DECLARE_ERROR(ArgumentError)
ENGINE_DECLARE_ERROR(RangeError)
ENGINE_DECLARE_ERROR(FormatError)
ENGINE_DECLARE_ERROR(TypeError)

#undef ENGINE_DECLARE_ERROR

// Text form of any exception: "<Kind>: <message>" for engine errors, the message otherwise.
std::string describeException(const std::exception_ptr& error);

}  // namespace engine
