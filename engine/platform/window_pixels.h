#pragma once

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <vector>

class QImage;
class QWidget;

namespace engine {

// Name under which the host registers its window pixels in the PluginRegistry.
inline constexpr const char* kWindowPixelsName = "window_pixels";

// Puts a view's pixels straight into its window, past the toolkit's repaint: for a view that
// redraws a small part of itself many times a minute (an animated character), where a repaint
// through the toolkit costs several wake-ups and system calls per change and a put costs one
// request to the display server, in the wake-up that changed the pixels.
//
// What is put must be exactly what the toolkit would paint there: the implementation lets the
// toolkit's own picture of the window (its backing store) lag behind the puts and has the
// toolkit repaint the put areas before it next shows anything from that picture, so that a
// later repaint or expose of any part of the window never brings back older pixels.
//
// A put is refused, and the view repaints as usual, wherever the toolkit must paint: where a
// cover (a view drawn above the others, such as a speech bubble) lies, while the view or its
// window is not shown, and wherever the implementation cannot put pixels itself (see there).
class WindowPixels {
 public:
  virtual ~WindowPixels();

  // Whether a put of `area` (in `view`'s coordinates) would be taken now.
  bool canPut(const QWidget& view, const QRect& area) const;
  // Puts `pixels` (premultiplied ARGB32, the size of `area`) at `area` of `view`. False when
  // refused: nothing was put.
  bool put(const QWidget& view, const QRect& area, const QImage& pixels);

  // `cover` is drawn above other views: while it is shown, no put lands where it lies. Held
  // weakly; it may be destroyed at any time.
  void addCover(QWidget* cover);

  // Puts taken so far.
  std::uint64_t putCount() const { return _puts; }

 protected:
  // Whether pixels of `view` can go to its window now, covers aside.
  virtual bool accepts(const QWidget& view) const = 0;
  // Writes `pixels` at `windowArea` (the window's logical coordinates) of `view`'s window.
  virtual bool write(const QWidget& view, const QRect& windowArea, const QImage& pixels) = 0;

 private:
  bool covered(const QWidget& view, const QRect& windowArea) const;

  std::vector<QPointer<QWidget>> _covers;
  std::uint64_t _puts = 0;
};

// `area` of `view` in the coordinates of its window.
QRect areaInWindow(const QWidget& view, const QRect& area);

}  // namespace engine
