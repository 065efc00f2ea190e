#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tuvo {

// What changes in a character's box when it goes from one frame of its sheet to another: the
// part of the box whose pixels differ, and the box's pixels there once the new frame shows
// (drawn exactly as the view paints the frame: scaled to fit, centred, without smoothing).
//
// Kept for the pairs of frames seen lately, so that a character that idles through the same
// few frames compares and scales each pair once. Bounded twice: at most kMaxEntries pairs
// (the least recently used goes first), and at most kMaxPixelBytes of pixels over all of them
// (the least recently used pairs drop their pixels first and keep only their area). Nothing
// else is scaled: never the whole sheet, only the changed part of one frame (painted on one
// box-sized canvas that is kept, ~115 kB for the companion's box).
class FrameChangeCache {
 public:
  static constexpr std::size_t kMaxEntries = 64;
  static constexpr std::size_t kMaxPixelBytes = std::size_t(1) << 20;

  struct Change {
    QRect from;  // the frames, as rectangles of the sheet
    QRect to;
    // Whether the two frames could be compared (whole-pixel frames of one size inside a 32-bit
    // sheet): otherwise the whole box counts as changed.
    bool compared = false;
    QRect area;  // in the box; empty when no pixel differs
  };

  // Forgets every pair unless `sheet` and `box` are the ones it holds pairs for.
  void setPicture(const QImage* sheet, QSize box);

  // The change from frame `from` to frame `to` of the sheet (given as the view's source
  // rectangles). The reference stays valid until the next call.
  const Change& change(const QRectF& from, const QRectF& to);
  // The box's pixels within `change.area` with `change.to` shown: premultiplied ARGB32.
  const QImage& pixels(const Change& change);

  std::size_t entryCount() const { return _entries.size(); }
  std::size_t pixelBytes() const { return _pixelBytes; }
  // Comparisons and scalings made so far: what the cache saved is what it did not do.
  std::uint64_t comparisons() const { return _comparisons; }
  std::uint64_t renders() const { return _renders; }

 private:
  struct Entry {
    Change change;
    QImage pixels;  // null until asked for, or after it was dropped
    std::uint64_t lastUse = 0;
  };

  Change compare(const QRectF& from, const QRectF& to);
  QImage render(const Change& change);
  void keepWithinBudget(const Entry* keep);

  const QImage* _sheet = nullptr;
  QSize _box;
  std::vector<Entry> _entries;
  std::size_t _pixelBytes = 0;
  std::uint64_t _clock = 0;
  std::uint64_t _comparisons = 0;
  std::uint64_t _renders = 0;
  Change _uncompared;
  QImage _scratch;
  QImage _canvas;  // the box, where changes are painted before their area is copied out
};

}  // namespace tuvo
