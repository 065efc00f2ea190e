/*
 * Debug text for the geometry values: numbers go through a default-formatted stream, so 153.5
 * prints as 153.5 and 2.0 as 2, and a colour as 0x plus eight upper-case hex digits.
 */
#include "engine/platform/geometry.h"

#include <cstdio>
#include <sstream>

namespace engine {
namespace {
std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
}  // namespace

std::string toString(Point p) {
  return "(" + number(p.x) + ", " + number(p.y) + ")";
}

std::string toString(Size s) {
  return number(s.width) + "x" + number(s.height);
}

std::string toString(const Rect& r) {
  return "Rect(" + number(r.left) + ", " + number(r.top) + ", " + number(r.right) + ", " +
         number(r.bottom) + ")";
}

std::string toString(Color c) {
  char text[16];
  // "0x", eight digits and the terminator take 11 bytes, within the 16 of the buffer.
  std::snprintf(text, sizeof text, "0x%08X", c.argb);
  return text;
}

}  // namespace engine
