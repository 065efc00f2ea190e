#pragma once

#include <string>

namespace engine {

// Geometry in logical pixels of the desktop's screen space: origin at the top left, y growing
// downwards, the same space for window positions and display areas.

struct Point {
  double x = 0;
  double y = 0;

  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  Point operator*(double f) const { return {x * f, y * f}; }
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle by its edges. Containment is half-open: left <= x < right, top <= y < bottom.
struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static Rect fromLTWH(double left, double top, double width, double height) {
    return {left, top, left + width, top + height};
  }
  static Rect fromOriginAndSize(Point origin, Size size) {
    return fromLTWH(origin.x, origin.y, size.width, size.height);
  }

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  Point topLeft() const { return {left, top}; }
  Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  bool contains(Point p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
  Rect shifted(Point by) const { return {left + by.x, top + by.y, right + by.x, bottom + by.y}; }
  bool operator==(const Rect&) const = default;
};

// A colour as 0xAARRGGBB.
struct Color {
  unsigned argb = 0xFF000000u;
  unsigned alpha() const { return (argb >> 24) & 0xFFu; }
  bool operator==(const Color&) const = default;
};

std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);
std::string toString(Color c);

}  // namespace engine
