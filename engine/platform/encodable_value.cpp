#include "engine/platform/encodable_value.h"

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

}  // namespace engine
