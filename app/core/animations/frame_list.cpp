/*
 * Turns a sprite sheet's JSON frame list into rectangles using Qt's JSON classes, finds the first
 * rectangle that leaves the sheet, and words that bounds error. parseFrameList checks the document
 * from the top down and throws at the first bad part. The bounds message prints edges through
 * FrameRect::toString, which relies on the half-away-from-zero formatter below. Nothing here keeps
 * state between calls.
 */
#include "app/core/animations/frame_list.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>
#include <cstdio>

#include "engine/core/errors.h"

namespace tuvo {
namespace {

// A missing member arrives as Undefined and is named "null", the same as an explicit null.
std::string typeName(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return "null";
    case QJsonValue::Bool:
      return "bool";
    case QJsonValue::Double:
      return "number";
    case QJsonValue::String:
      return "string";
    case QJsonValue::Array:
      return "array";
    case QJsonValue::Object:
      return "object";
  }
  return "unknown";
}

// JSON keeps no distinction that matters here: integers arrive as doubles already.
double numToDouble(const QJsonValue& value) {
  if (!value.isDouble()) {
    throw engine::FormatError("Expected numeric value, got " + typeName(value));
  }
  return value.toDouble();
}

// One decimal, rounding an exact half away from zero (0.25 → "0.3"), as the messages have
// always read; printf would round it to even.
std::string oneDecimal(double v) {
  // Non-finite values have no digit expansion, so they get fixed words.
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
  // The exact decimal expansion of the double: two more digits than needed tell whether the
  // dropped part is below, at or above one half.
  char exact[512];
  // The sign is dropped here and added back at the end. For 0.25 the text is "0.2500…", so whole
  // is "0", tenths is 2 and the rest starts with '5', which gives "0.3".
  std::snprintf(exact, sizeof exact, "%.60f", std::fabs(v));
  std::string digits(exact);
  const auto point = digits.find('.');
  std::string whole = digits.substr(0, point);
  int tenths = digits[point + 1] - '0';
  const std::string rest = digits.substr(point + 2);
  const bool atLeastHalf = !rest.empty() && rest[0] >= '5';
  if (atLeastHalf) {
    if (++tenths == 10) {
      tenths = 0;
      // Carry into the whole part.
      int i = int(whole.size()) - 1;
      while (i >= 0 && whole[std::size_t(i)] == '9') whole[std::size_t(i--)] = '0';
      // Every digit was a nine. For 99.96, tenths goes from 9 to 10, "99" becomes "00", and a
      // leading '1' gives "100.0".
      if (i < 0) {
        whole.insert(whole.begin(), '1');
      } else {
        ++whole[std::size_t(i)];
      }
    }
  }
  // A negative value that rounds to zero prints with no minus sign: -0.04 and -0.0 both give
  // "0.0".
  const bool negative = std::signbit(v) && (whole != "0" || tenths != 0);
  return (negative ? "-" : "") + whole + "." + std::to_string(tenths);
}

}  // namespace

std::string FrameRect::toString() const {
  return "(" + oneDecimal(left) + ", " + oneDecimal(top) + ", " + oneDecimal(right) + ", " +
         oneDecimal(bottom) + ")";
}

std::vector<FrameRect> parseFrameList(std::string_view json) {
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  // The offset is a byte position in the UTF-8 text.
  if (error.error != QJsonParseError::NoError) {
    throw engine::FormatError("Invalid frame list JSON at offset " + std::to_string(error.offset) +
                              ": " + error.errorString().toStdString());
  }
  if (!document.isObject()) {
    throw engine::TypeError("Frame list must be a JSON object, got " +
                            std::string(document.isArray() ? "array" : "null"));
  }
  const QJsonValue sprites = document.object().value(QStringLiteral("sprites"));
  // An empty array is checked before the type check, so it counts as missing and raises a
  // FormatError, not a TypeError.
  if (sprites.isUndefined() || sprites.isNull() ||
      (sprites.isArray() && sprites.toArray().isEmpty())) {
    throw engine::FormatError("\"sprites\" array missing or empty");
  }
  if (!sprites.isArray()) {
    throw engine::TypeError("\"sprites\" must be an array, got " + typeName(sprites));
  }
  const QJsonArray array = sprites.toArray();
  std::vector<FrameRect> rects;
  rects.reserve(static_cast<std::size_t>(array.size()));
  for (const QJsonValue& element : array) {
    if (!element.isObject()) throw engine::FormatError("Invalid sprite data format");
    const QJsonObject frame = element.toObject();
    const double x = numToDouble(frame.value(QStringLiteral("x")));
    const double y = numToDouble(frame.value(QStringLiteral("y")));
    const double width = numToDouble(frame.value(QStringLiteral("width")));
    const double height = numToDouble(frame.value(QStringLiteral("height")));
    // Width and height are not checked for sign. x 10 with width 32 gives left 10 and right 42.
    rects.push_back(FrameRect{x, y, x + width, y + height});
  }
  return rects;
}

std::optional<FrameRect> firstRectOutside(const std::vector<FrameRect>& rects, int width,
                                          int height) {
  for (const FrameRect& r : rects) {
    // Written as "outside" tests so that a NaN edge never fails.
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height) return r;
  }
  return std::nullopt;
}

std::string rectOutsideMessage(const FrameRect& rect, int width, int height) {
  return "Sprite rect " + rect.toString() + " exceeds sheet bounds " + std::to_string(width) + "x" +
         std::to_string(height);
}

}  // namespace tuvo
