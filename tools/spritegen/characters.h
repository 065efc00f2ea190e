#pragma once

#include <QImage>
#include <QPainter>

#include "tools/spritegen/looks.h"
#include "tools/spritegen/pose.h"

namespace tuvo::spritegen {

// Draws one frame of a character into the cell at the painter's origin (the middle of the
// cell's bottom edge). The caller mirrors the painter for poses that face left.
void paintDravit(QPainter& p, const Look& look, const Pose& pose);
void paintMirul(QPainter& p, const Look& look, const Pose& pose);
void paintFennu(QPainter& p, const Look& look, const Pose& pose);

// A whole transparent cell for a pose.
QImage renderCell(Character character, const Look& look, const Pose& pose);

// The small squinting Dravit head of the tray icon.
QImage renderTrayIcon();

}  // namespace tuvo::spritegen
