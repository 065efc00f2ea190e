/*
 * Puts each engine error kind's log prefix in front of its unchanged message, and turns any
 * captured exception into text by rethrowing it and catching the most specific kind.
 */
#include "engine/core/errors.h"

namespace engine {

std::string StateError::describe() const {
  return std::string("Bad state: ") + what();
}
std::string ArgumentError::describe() const {
  return std::string("Invalid argument(s): ") + what();
}
std::string RangeError::describe() const {
  return std::string("RangeError: ") + what();
}
std::string FormatError::describe() const {
  return std::string("FormatException: ") + what();
}
std::string TypeError::describe() const {
  return std::string("TypeError: ") + what();
}

std::string describeException(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null is answered with "null" first.
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const EngineError& e) {
    return e.describe();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace engine
