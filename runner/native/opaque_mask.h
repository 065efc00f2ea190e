#pragma once

#include <QRegion>
#include <QSize>
#include <cstdint>
#include <utility>
#include <vector>

class QImage;
class QRect;

namespace tuvo::native {

// Which pixels of a picture are drawn: those whose alpha is at least kShownAlpha. The picture
// is read again only where it changed, and the answer is kept as rows of runs, so following
// a few small repaints a second costs only the pixels repainted.
class OpaqueMask {
 public:
  // A pixel at least half covered is part of the picture; a fainter one (an outline's outer
  // fringe) is left out.
  static constexpr int kShownAlpha = 128;

  // Every pixel of a `size` area clear.
  void reset(QSize size);
  QSize size() const { return _size; }

  // Reads the alpha of `image` again within `area` (pixels of both; clipped to the mask and
  // to the image). True when a pixel turned from drawn to clear or back.
  bool update(const QImage& image, const QRect& area);

  // The drawn pixels: bands of whole-pixel rectangles, top to bottom.
  const QRegion& region() const { return _region; }

  // Pixels read since the mask was made: the cost of following the picture.
  std::uint64_t pixelsRead() const { return _pixelsRead; }

 private:
  using Runs = std::vector<std::pair<int, int>>;  // [start, end) of drawn pixels

  void rebuildRegion();

  QSize _size;
  std::vector<std::uint8_t> _drawn;  // one per pixel, row after row
  std::vector<Runs> _rows;
  QRegion _region;
  std::uint64_t _pixelsRead = 0;
};

}  // namespace tuvo::native
