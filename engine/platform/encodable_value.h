#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<std::string, EncodableValue>;

// A value that crosses a method channel: null, bool, 64-bit int, double, UTF-8 string, list,
// or string-keyed map.
class EncodableValue : public std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                           EncodableList, EncodableMap> {
 public:
  using Base = std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableList,
                            EncodableMap>;
  using Base::Base;
  EncodableValue() : Base(std::monostate{}) {}
  EncodableValue(int v) : Base(std::int64_t(v)) {}
  EncodableValue(const char* v) : Base(std::string(v)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(*this);
  }
  template <typename T>
  const T& as() const {
    return std::get<T>(*this);
  }
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(this);
  }
  const Base& base() const { return *this; }
};

// Debug text form, e.g. {left: 101, top: 153.5} or [1, "a", null].
std::string toDebugString(const EncodableValue& value);

}  // namespace engine
