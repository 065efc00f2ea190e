#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRectF>

namespace tuvo {

// One frame's rectangle in sheet pixels.
struct FrameRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  QRectF toRectF() const { return QRectF(left, top, right - left, bottom - top); }
  // "(l, t, r, b)" with one decimal each, as the load errors show it.
  std::string toString() const;
  bool operator==(const FrameRect&) const = default;
};

// Parses a sheet's JSON frame list: an object whose "sprites" member is a non-empty array of
// objects with numeric "x", "y", "width" and "height"; other members are ignored. The array
// position is the frame index. Pure: no I/O, no state.
//
// Throws engine::FormatError for text that is not JSON, an empty or missing frame array, an
// element that is not an object or an edge that is not a number; engine::TypeError for a top
// level that is not an object or a "sprites" member that is not an array. The first bad
// element stops the parse.
std::vector<FrameRect> parseFrameList(std::string_view json);

// The first rectangle that does not lie inside a sheet of `width` × `height` pixels (edges
// may touch the sheet's right and bottom edge; a NaN edge passes), or none.
std::optional<FrameRect> firstRectOutside(const std::vector<FrameRect>& rects, int width,
                                          int height);

// The bounds error's message for `rect` on a sheet of `width` × `height` pixels.
std::string rectOutsideMessage(const FrameRect& rect, int width, int height);

}  // namespace tuvo
