/*
 * Refuses a put unless the image matches the area, the view can take it now, the subclass accepts
 * the view and no visible cover lies over the area. Only then does it hand the window-relative
 * area to the subclass's write, and only a write that succeeds is counted. Covers are held weakly.
 */
#include "engine/platform/window_pixels.h"

#include <QImage>
#include <QWidget>
#include <algorithm>

namespace engine {

WindowPixels::~WindowPixels() = default;

QRect areaInWindow(const QWidget& view, const QRect& area) {
  return area.translated(view.mapTo(view.window(), QPoint(0, 0)));
}

bool WindowPixels::covered(const QWidget& view, const QRect& windowArea) const {
  const QWidget* window = view.window();
  for (const QPointer<QWidget>& cover : _covers) {
    // Destroyed covers, covers in other windows and hidden covers block nothing.
    if (!cover || cover->window() != window || !cover->isVisible()) continue;
    if (QRect(cover->mapTo(window, QPoint(0, 0)), cover->size()).intersects(windowArea)) {
      return true;
    }
  }
  return false;
}

bool WindowPixels::canPut(const QWidget& view, const QRect& area) const {
  // The area must lie wholly inside the view's own rectangle; a partly outside area is refused,
  // not clipped.
  if (area.isEmpty() || !view.isVisible() || !view.rect().contains(area)) return false;
  return accepts(view) && !covered(view, areaInWindow(view, area));
}

bool WindowPixels::put(const QWidget& view, const QRect& area, const QImage& pixels) {
  if (pixels.size() != area.size() || pixels.format() != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  if (!canPut(view, area)) return false;
  if (!write(view, areaInWindow(view, area), pixels)) return false;
  ++_puts;
  return true;
}

void WindowPixels::addCover(QWidget* cover) {
  // Destroyed covers are dropped only here, on each add; a pointer already listed is not added
  // twice.
  std::erase_if(_covers, [](const QPointer<QWidget>& c) { return c.isNull(); });
  if (cover && std::find(_covers.begin(), _covers.end(), cover) == _covers.end()) {
    _covers.emplace_back(cover);
  }
}

}  // namespace engine
