/*
 * Builds two review images from rendered frames; frames are looked up by the frame numbers in the
 * clip table. previewStrip draws one labelled cell per clip at double size, nine to a row, then a
 * final row with frame 0 of each costume. clipRows draws every clip's frames in play order at
 * native size, each with its frame number.
 */
#include "tools/spritegen/preview.h"

#include <QFont>
#include <QPainter>

#include "tools/spritegen/figure.h"
#include "tools/spritegen/frame_roles.h"

namespace tuvo::spritegen {

namespace {

const QColor kBackdrop(0xd6, 0xdc, 0xe6);
const QColor kLabel(0x20, 0x20, 0x30);
constexpr int kColumns = 9;
constexpr int kLabelHeight = 18;

// Uses the middle entry of the loop: a five-frame loop gives its third frame, at index 2.
int representativeFrame(const SpriteClip& clip) {
  return clip.loop.frames[clip.loop.frames.size() / 2];
}

void label(QPainter& p, const QRect& area, const QString& text) {
  p.setPen(kLabel);
  p.drawText(area, Qt::AlignCenter, text);
}

}  // namespace

QImage previewStrip(const QString& character, const ClipTable& clips,
                    const std::vector<CostumeFrames>& costumes) {
  const int cellW = kCellWidth * 2;
  const int cellH = kCellHeight * 2 + kLabelHeight;
  // Ceiling division: 10 clips with nine columns make 2 rows. One more row is added below for the
  // costumes.
  const int clipRowsCount = (static_cast<int>(clips.size()) + kColumns - 1) / kColumns;
  const int titleH = 24;
  QImage image(kColumns * cellW, titleH + (clipRowsCount + 1) * cellH, QImage::Format_ARGB32);
  image.fill(kBackdrop);
  QPainter p(&image);
  // With smoothing off, each pixel scales to a sharp 2x2 block.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  label(p, QRect(0, 0, image.width(), titleH), character);
  const std::vector<QImage>& frames = costumes.front().frames;
  int slot = 0;
  for (const auto& [clipName, clip] : clips.entries()) {
    const int frame = representativeFrame(clip);
    const QRect cell((slot % kColumns) * cellW, titleH + (slot / kColumns) * cellH, cellW, cellH);
    p.drawImage(QRect(cell.topLeft(), QSize(cellW, kCellHeight * 2)), frames[frame]);
    label(p, QRect(cell.left(), cell.top() + kCellHeight * 2, cellW, kLabelHeight),
          QString::fromStdString(clipName) + " #" + QString::number(frame));
    ++slot;
  }
  // The costume row sits below the last clip row. Costumes go one per column and do not wrap.
  const int costumeTop = titleH + clipRowsCount * cellH;
  for (std::size_t i = 0; i < costumes.size(); ++i) {
    const QRect cell(static_cast<int>(i) * cellW, costumeTop, cellW, cellH);
    p.drawImage(QRect(cell.topLeft(), QSize(cellW, kCellHeight * 2)), costumes[i].frames[0]);
    label(p, QRect(cell.left(), cell.top() + kCellHeight * 2, cellW, kLabelHeight),
          costumes[i].costume);
  }
  p.end();
  return image;
}

QImage clipRows(const ClipTable& clips, const std::vector<QImage>& frames) {
  const int labelW = 110;
  std::size_t longest = 0;
  // The image width fits the longest play order, with 2 px between frames.
  for (const auto& entry : clips.entries())
    longest = std::max(longest, playOrder(entry.second).size());
  const int rowH = kCellHeight + 2;
  QImage image(labelW + static_cast<int>(longest) * (kCellWidth + 2),
               static_cast<int>(clips.size()) * rowH, QImage::Format_ARGB32);
  image.fill(kBackdrop);
  QPainter p(&image);
  QFont font = p.font();
  font.setPixelSize(11);
  p.setFont(font);
  int row = 0;
  for (const auto& [clipName, clip] : clips.entries()) {
    const int top = row * rowH;
    label(p, QRect(0, top, labelW, rowH), QString::fromStdString(clipName));
    int x = labelW;
    for (int frame : playOrder(clip)) {
      p.drawImage(QPoint(x, top), frames[frame]);
      p.setPen(QColor(0x80, 0x80, 0x90));
      // Each frame number is printed in the bottom 12 px of its frame.
      p.drawText(QRect(x, top + kCellHeight - 12, kCellWidth, 12), Qt::AlignLeft,
                 QString::number(frame));
      x += kCellWidth + 2;
    }
    ++row;
  }
  p.end();
  return image;
}

}  // namespace tuvo::spritegen
