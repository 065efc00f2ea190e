#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "app/core/animations/sprite_clip.h"

namespace tuvo::spritegen {

struct CostumeFrames {
  QString costume;
  std::vector<QImage> frames;
};

// For review: one frame of each clip at display size (2x, unsmoothed) with its name, and
// the first frame in every costume.
QImage previewStrip(const QString& character, const ClipTable& clips,
                    const std::vector<CostumeFrames>& costumes);

// For review: every clip of the default costume, one row each, frames in play order.
QImage clipRows(const ClipTable& clips, const std::vector<QImage>& frames);

}  // namespace tuvo::spritegen
