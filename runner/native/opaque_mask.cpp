/*
 * Keeps a per-pixel drawn or clear map of a picture, with a list of drawn runs per row and a
 * QRegion built from those runs. reset sizes and clears everything. Each update reads alpha only
 * inside the changed area, redoes the runs of rows that changed, and rebuilds the region once if
 * any row did.
 */
#include "runner/native/opaque_mask.h"

#include <QImage>
#include <QRect>

namespace tuvo::native {

void OpaqueMask::reset(QSize size) {
  // An invalid size becomes 0×0, so every later update clips to an empty area and returns false.
  _size = size.isValid() ? size : QSize(0, 0);
  // One byte per pixel, all clear. For example, 300×300 holds 90,000 bytes. The pixel counter is
  // not reset and keeps counting across resets.
  _drawn.assign(static_cast<std::size_t>(_size.width()) * _size.height(), 0);
  _rows.assign(_size.height(), Runs{});
  _region = QRegion();
}

bool OpaqueMask::update(const QImage& image, const QRect& area) {
  // For example, area (-10, -10, 50×50) on a 300×300 mask and image clips to (0, 0, 40×40).
  const QRect clipped = area & QRect(QPoint(0, 0), _size) & image.rect();
  if (clipped.isEmpty()) return false;

  // 32-bit pixels with alpha are read in place; anything else is converted, only the area.
  const bool direct = image.format() == QImage::Format_ARGB32_Premultiplied ||
                      image.format() == QImage::Format_ARGB32;
  QImage converted;
  // Only the clipped part is copied and converted, so the copy's column 0 is the area's left edge.
  if (!direct && image.hasAlphaChannel()) {
    converted = image.copy(clipped).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  // An image with no alpha channel counts every pixel in the area as drawn, with no pixel read.
  const bool allDrawn = !direct && !image.hasAlphaChannel();

  bool changed = false;
  const int width = _size.width();
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    const QRgb* line = nullptr;
    int offset = 0;
    if (direct) {
      line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    } else if (!allDrawn) {
      line = reinterpret_cast<const QRgb*>(converted.constScanLine(y - clipped.top()));
      // Direct images are indexed by absolute x. The converted copy starts at clipped.left(), so
      // the offset shifts x back into it.
      offset = clipped.left();
    }
    std::uint8_t* row = _drawn.data() + static_cast<std::size_t>(y) * width;
    bool rowChanged = false;
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      // For example, alpha 127 is clear and 128 is drawn.
      const std::uint8_t drawn = allDrawn || qAlpha(line[x - offset]) >= kShownAlpha ? 1 : 0;
      if (row[x] != drawn) {
        row[x] = drawn;
        rowChanged = true;
      }
    }
    if (!rowChanged) continue;
    changed = true;
    Runs& runs = _rows[y];
    runs.clear();
    // The whole row is rescanned, not just the area, because a change can join or split runs
    // outside it. Trace: row 1 1 0 1 has runs (0,2) and (3,4). Turning pixel 2 drawn gives the
    // single run (0,4).
    for (int x = 0; x < width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && row[x]) ++x;
      runs.emplace_back(start, x);
    }
  }
  // The area counts as read even when nothing changed and even when no pixel was actually read.
  _pixelsRead += static_cast<std::uint64_t>(clipped.width()) * clipped.height();
  if (changed) rebuildRegion();
  return changed;
}

void OpaqueMask::rebuildRegion() {
  // Rows with the same runs make one band: the rectangles come out sorted, non-overlapping and
  // never touching side by side, as QRegion::setRects wants them.
  std::vector<QRect> rects;
  const int height = _size.height();
  // Trace: rows 0 to 4 each with run (10,20) and row 5 empty give one rectangle (10, 0, 10×5).
  // Rows with no runs add nothing.
  for (int y = 0; y < height;) {
    const Runs& runs = _rows[y];
    int end = y + 1;
    while (end < height && _rows[end] == runs) ++end;
    for (const auto& [start, stop] : runs) rects.emplace_back(start, y, stop - start, end - y);
    y = end;
  }
  // With no drawn pixel, setRects is skipped and the region stays empty.
  _region = QRegion();
  if (!rects.empty()) _region.setRects(rects.data(), static_cast<int>(rects.size()));
}

}  // namespace tuvo::native
