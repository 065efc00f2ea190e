#include "app/widgets/characters/frame_change_cache.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "app/widgets/characters/tuvo_widget.h"

namespace tuvo {

void FrameChangeCache::setPicture(const QImage* sheet, QSize box) {
  if (sheet == _sheet && box == _box) return;
  _sheet = sheet;
  _box = box;
  _entries.clear();
  _pixelBytes = 0;
}

const FrameChangeCache::Change& FrameChangeCache::change(const QRectF& from, const QRectF& to) {
  const QRect fromRect = from.toRect();
  const QRect toRect = to.toRect();
  ++_clock;
  for (Entry& entry : _entries) {
    if (entry.change.from == fromRect && entry.change.to == toRect) {
      entry.lastUse = _clock;
      return entry.change;
    }
  }
  Change made = compare(from, to);
  if (!made.compared) {
    // Nothing to keep: another sheet, a first frame or an odd rectangle repaints the box.
    _uncompared = made;
    return _uncompared;
  }
  if (_entries.size() >= kMaxEntries) {
    auto oldest =
        std::min_element(_entries.begin(), _entries.end(),
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    _pixelBytes -= static_cast<std::size_t>(oldest->pixels.sizeInBytes());
    _entries.erase(oldest);
  }
  _entries.push_back(Entry{made, QImage(), _clock});
  return _entries.back().change;
}

const QImage& FrameChangeCache::pixels(const Change& change) {
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) {
    return entry.change.from == change.from && entry.change.to == change.to;
  });
  if (it == _entries.end()) {
    // Not a kept pair (frames that could not be compared): made afresh each time.
    _scratch = render(change);
    return _scratch;
  }
  Entry& entry = *it;
  entry.lastUse = ++_clock;
  if (entry.pixels.isNull()) {
    entry.pixels = render(change);
    _pixelBytes += static_cast<std::size_t>(entry.pixels.sizeInBytes());
    keepWithinBudget(&entry);
  }
  return entry.pixels;
}

void FrameChangeCache::keepWithinBudget(const Entry* keep) {
  while (_pixelBytes > kMaxPixelBytes) {
    Entry* oldest = nullptr;
    for (Entry& entry : _entries) {
      if (&entry == keep || entry.pixels.isNull()) continue;
      if (!oldest || entry.lastUse < oldest->lastUse) oldest = &entry;
    }
    if (!oldest) return;
    _pixelBytes -= static_cast<std::size_t>(oldest->pixels.sizeInBytes());
    oldest->pixels = QImage();
  }
}

// The part of the box that differs between frames `from` and `to`: compared only when both
// are whole-pixel frames of one size inside the same 32-bit sheet; empty when their pixels are
// the same.
FrameChangeCache::Change FrameChangeCache::compare(const QRectF& from, const QRectF& to) {
  Change change;
  change.from = from.toRect();
  change.to = to.toRect();
  const QRect box(QPoint(0, 0), _box);
  change.area = box;
  const QImage* image = _sheet;
  if (!image || image->depth() != 32) return change;
  const QRect& a0 = change.from;
  const QRect& b0 = change.to;
  if (QRectF(a0) != from || QRectF(b0) != to || a0.size() != b0.size() || a0.isEmpty() ||
      !image->rect().contains(a0) || !image->rect().contains(b0)) {
    return change;
  }
  change.compared = true;
  ++_comparisons;
  const int width = a0.width();
  int left = width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < a0.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(image->constScanLine(a0.y() + y)) + a0.x();
    const auto* b = reinterpret_cast<const QRgb*>(image->constScanLine(b0.y() + y)) + b0.x();
    if (std::memcmp(a, b, sizeof(QRgb) * static_cast<std::size_t>(width)) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = width - 1;
    while (a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  if (top < 0) {
    change.area = QRect();
    return change;
  }
  const QRectF target = TuvoWidget::_fitRect(QSizeF(_box), to.size());
  const double scaleX = target.width() / width;
  const double scaleY = target.height() / a0.height();
  const QRectF changed(target.x() + left * scaleX, target.y() + top * scaleY,
                       (right - left + 1) * scaleX, (bottom - top + 1) * scaleY);
  // A pixel of margin: unsmoothed scaling rounds where a sheet pixel's copies begin.
  change.area = changed.toAlignedRect().adjusted(-1, -1, 1, 1) & box;
  return change;
}

QImage FrameChangeCache::render(const Change& change) {
  ++_renders;
  // Painted as the view paints: the whole box's geometry, clipped to the area, so that the
  // unsmoothed scaling starts every sheet pixel's copies where the view's paint does (a paint
  // moved to the area's origin can round them a pixel apart).
  if (_canvas.size() != _box) _canvas = QImage(_box, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&_canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(change.area, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (_sheet && !_sheet->isNull() && !change.to.isEmpty()) {
      painter.setClipRect(change.area);
      painter.drawImage(TuvoWidget::_fitRect(QSizeF(_box), QSizeF(change.to.size())), *_sheet,
                        QRectF(change.to));
    }
  }
  return _canvas.copy(change.area);
}

}  // namespace tuvo
