#include "app/core/widgets/app_fonts.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <string>

#include "engine/core/debug_log.h"

namespace tuvo {
namespace {

// The family of the bubble font, registered from the asset folder of `assets`.
QString loadBubbleFontFamily(const engine::AssetBundle& assets) {
  for (const char* asset : {"assets/fonts/ComicNeue-Bold.otf", "assets/fonts/ComicNeue-Bold.ttf"}) {
    engine::Bytes bytes;
    try {
      bytes = assets.readBytes(asset);
    } catch (const engine::AssetError&) {
      continue;
    }
    const int id = QFontDatabase::addApplicationFontFromData(QByteArray(
        reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) return families.front();
    engine::debugLog(std::string("Speech bubble font \"") + asset + "\" could not be read");
  }
  engine::debugLog(
      "Speech bubble font missing from the asset folder; using \"Comic Neue\" as installed");
  return QStringLiteral("Comic Neue");
}

}  // namespace

AppFonts::AppFonts(const engine::AssetBundle& assets)
    : _bubbleFamily(loadBubbleFontFamily(assets)) {
  // Resolving the font once here lets Qt read its font list now, not at the first bubble.
  static_cast<void>(QFontInfo(QFont(_bubbleFamily)).family());
}

}  // namespace tuvo
