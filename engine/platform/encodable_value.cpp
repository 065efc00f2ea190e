#include "engine/platform/encodable_value.h"

#include <stdexcept>

#include <charconv>
#include <cmath>

namespace engine {
namespace {

std::string doubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string text(buffer, end);
  // A whole double still reads as a double: 101.0, not 101.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

void write(std::string& out, const EncodableValue& value, bool quoteStrings) {
  if (value.isNull()) {
    out += "null";
  } else if (const auto* b = value.getIf<bool>()) {
    out += *b ? "true" : "false";
  } else if (const auto* i = value.getIf<std::int64_t>()) {
    out += std::to_string(*i);
  } else if (const auto* d = value.getIf<double>()) {
    out += doubleText(*d);
  } else if (const auto* s = value.getIf<std::string>()) {
    if (quoteStrings) {
      out += '"';
      out += *s;
      out += '"';
    } else {
      out += *s;
    }
  } else if (const auto* list = value.getIf<EncodableList>()) {
    out += '[';
    bool first = true;
    for (const auto& e : *list) {
      if (!first) out += ", ";
      first = false;
      write(out, e, true);
    }
    out += ']';
  } else if (const auto* map = value.getIf<EncodableMap>()) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : *map) {
      if (!first) out += ", ";
      first = false;
      out += k;
      out += ": ";
      write(out, e, true);
    }
    out += '}';
  }
}

}  // namespace

// A string on its own reads as itself; inside a list or map it is quoted so that "1" and 1
// stay apart.
std::string toDebugString(const EncodableValue& value) {
  std::string out;
  write(out, value, false);
  return out;
}

EncodableMap::Entry EncodableMap::const_iterator::operator*() const {
  return Entry(_map->_keys[_index], _map->_values[_index]);
}

EncodableMap::EncodableMap(std::initializer_list<std::pair<std::string, EncodableValue>> entries) {
  for (const auto& [key, value] : entries) emplace(key, value);
}

std::pair<EncodableMap::const_iterator, bool> EncodableMap::emplace(std::string key,
                                                                    EncodableValue value) {
  const auto [position, added] = _positions.try_emplace(key, _keys.size());
  if (!added) return {const_iterator(this, position->second), false};
  _keys.push_back(std::move(key));
  _values.push_back(std::move(value));
  return {const_iterator(this, _keys.size() - 1), true};
}

EncodableValue& EncodableMap::operator[](const std::string& key) {
  const auto index = emplace(key, EncodableValue()).first.index();
  return _values[index];
}

const EncodableValue& EncodableMap::at(const std::string& key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("EncodableMap has no key " + key);
  return _values[it.index()];
}

EncodableMap::const_iterator EncodableMap::find(const std::string& key) const {
  const auto position = _positions.find(key);
  return const_iterator(this, position == _positions.end() ? _keys.size() : position->second);
}

std::size_t EncodableMap::erase(const std::string& key) {
  const auto position = _positions.find(key);
  if (position == _positions.end()) return 0;
  const std::size_t index = position->second;
  _positions.erase(position);
  _keys.erase(_keys.begin() + std::ptrdiff_t(index));
  _values.erase(_values.begin() + std::ptrdiff_t(index));
  // The entries after it moved up by one.
  for (auto& [k, i] : _positions) {
    if (i > index) --i;
  }
  return 1;
}

bool EncodableMap::operator==(const EncodableMap& other) const {
  if (size() != other.size()) return false;
  for (std::size_t i = 0; i < _keys.size(); ++i) {
    const auto it = other.find(_keys[i]);
    if (it == other.end() || !(other._values[it.index()] == _values[i])) return false;
  }
  return true;
}

}  // namespace engine
