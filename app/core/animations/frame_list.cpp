#include "app/core/animations/frame_list.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cstdio>

#include "engine/core/errors.h"

namespace tuvo {
namespace {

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

std::string oneDecimal(double v) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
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
  if (error.error != QJsonParseError::NoError) {
    throw engine::FormatError("Invalid frame list JSON at offset " + std::to_string(error.offset) +
                              ": " + error.errorString().toStdString());
  }
  if (!document.isObject()) {
    throw engine::TypeError("Frame list must be a JSON object, got " +
                            std::string(document.isArray() ? "array" : "null"));
  }
  const QJsonValue sprites = document.object().value(QStringLiteral("sprites"));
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
