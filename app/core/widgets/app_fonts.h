#pragma once

#include <QString>

#include "engine/core/asset_bundle.h"

namespace tuvo {

// The fonts the companion brings in its asset folder, added to Qt's font database when this is
// made. The first addition in a session can take seconds (fontconfig may read every installed
// font again), so App makes its fonts during its start-up, before the window shows: a cold
// font cache then delays the first frame instead of stopping the animation at the first speech
// bubble. Each asset folder gets fonts of its own; App's services hold them.
//
// Qt's application fonts belong to the process: they stay registered after this goes (taking
// one out would make Qt read its whole font list again, at the worst moment: the quit).
class AppFonts {
 public:
  explicit AppFonts(const engine::AssetBundle& assets);
  AppFonts(const AppFonts&) = delete;
  AppFonts& operator=(const AppFonts&) = delete;

  // The family of the speech bubble's font: Comic Neue Bold from the asset folder, or "Comic
  // Neue" as installed when the folder has none that Qt can read (logged).
  const QString& bubbleFamily() const { return _bubbleFamily; }

 private:
  QString _bubbleFamily;
};

}  // namespace tuvo
