/*
 * Renders one transparent sheet cell from a character, a look and a pose, and draws the 32x32 tray
 * icon from the default Dravit look. renderCell moves the origin to the bottom centre of the cell
 * and flips x for mirrored poses. It then passes the painter to that character's painter, which
 * draws with y negative upwards from the ground.
 */
#include <QPainter>

#include "tools/spritegen/characters.h"
#include "tools/spritegen/figure.h"

namespace tuvo::spritegen {

QImage renderCell(Character character, const Look& look, const Pose& pose) {
  QImage cell(kCellWidth, kCellHeight, QImage::Format_ARGB32_Premultiplied);
  cell.fill(Qt::transparent);
  QPainter p(&cell);
  // Antialiasing is off so edges stay as hard pixel art.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.translate(kCellWidth / 2, kCellHeight);
  // The flip comes after the translate, so it mirrors about the cell's vertical centre line.
  if (pose.mirrored) p.scale(-1, 1);
  switch (character) {
    case Character::dravit:
      paintDravit(p, look, pose);
      break;
    case Character::mirul:
      paintMirul(p, look, pose);
      break;
    case Character::fennu:
      paintFennu(p, look, pose);
      break;
  }
  p.end();
  return cell;
}

QImage renderTrayIcon() {
  // Drawn pixel by pixel at 32 x 32: Dravit's head, squinting happily behind his glasses.
  const Look look = looksOf(Character::dravit).front();
  const QColor line = darker(look.main, 260);
  QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, false);
  // Ear-fins and crest behind the head.
  polygon(p, {{7, 12}, {1, 8}, {3, 14}, {1, 19}, {7, 20}}, look.accent, darker(look.accent));
  polygon(p, {{24, 12}, {30, 8}, {28, 14}, {30, 19}, {24, 20}}, look.accent, darker(look.accent));
  polygon(p, {{9, 8}, {11, 3}, {14, 7}}, look.accent, darker(look.accent));
  polygon(p, {{14, 7}, {16, 1}, {18, 7}}, look.accent, darker(look.accent));
  polygon(p, {{18, 7}, {21, 3}, {23, 8}}, look.accent, darker(look.accent));
  p.setPen(QPen(line, 1));
  p.setBrush(look.main);
  p.drawEllipse(QRect(4, 6, 23, 22));
  p.setPen(Qt::NoPen);
  p.setBrush(look.main.lighter(112));
  p.drawEllipse(QRect(10, 19, 11, 7));
  // Round glasses with squinting eyes.
  const QColor ink(0x1b, 0x1b, 0x2a);
  // Eyes at x 11 and 20. Each squint has its middle at row 15 and its outer pixels lower at row
  // 16, an upward arc.
  for (int ex : {11, 20}) {
    p.setPen(QPen(look.gear, 1));
    p.setBrush(QColor(225, 245, 255));
    p.drawEllipse(QRect(ex - 4, 11, 8, 8));
    pixel(p, ex - 2, 16, ink);
    hline(p, ex - 1, ex + 1, 15, ink);
    pixel(p, ex + 2, 16, ink);
  }
  // The bridge of the glasses, between the two lenses.
  hline(p, 15, 16, 14, look.gear);
  // Blush and a wide grin.
  hline(p, 6, 7, 21, QColor(0xff, 0x8c, 0x9a));
  hline(p, 24, 25, 21, QColor(0xff, 0x8c, 0x9a));
  mouth(p, 15, 23, Mouth::grin, 0, QColor(0x2a, 0x14, 0x14), QColor(0xff, 0x7a, 0x8a));
  p.end();
  return icon;
}

}  // namespace tuvo::spritegen
