// Reads the sheets that the build generated into its asset folder and checks them against
// the clip tables they serve.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

#include "engine/core/asset_bundle.h"
#include "engine/testing/fake_runtime.h"

#include "app/core/animations/sprite_atlas.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"

namespace tuvo {
namespace {

// "assets/x/y.png" -> "<build asset folder>/x/y.png"
QString generatedFile(const std::string& assetPath) {
  // Keeps the slash after "assets", so "assets/x/y.png" becomes TUVO_ASSET_DIR followed by
  // "/x/y.png". A path without that prefix fails the check but still returns a joined path, so the
  // later load reports its own failure.
  const QString path = QString::fromStdString(assetPath);
  EXPECT_TRUE(path.startsWith("assets/")) << assetPath;
  return QStringLiteral(TUVO_ASSET_DIR) + path.mid(QStringLiteral("assets").size());
}

// frames keeps the JSON array order, so a clip's frame number is an index into it.
struct Sheet {
  QImage image;
  std::vector<QRectF> frames;
};

// Reads a sheet the way the sprite loader will: a JSON object whose "sprites" is a
// non-empty array of objects with numeric x, y, width and height, each inside the image.
Sheet readSheet(const TuvoSpec& spec) {
  Sheet sheet;
  const QString imagePath = generatedFile(spec.imagePath);
  // EXPECT rather than ASSERT: a missing image still lets the JSON checks run, and the bounds
  // checks below then fail against a zero-size image.
  EXPECT_TRUE(sheet.image.load(imagePath)) << imagePath.toStdString();
  // hasVisiblePixels reads only alpha, so a sheet without an alpha channel could never show a
  // blank cell.
  EXPECT_TRUE(sheet.image.hasAlphaChannel()) << imagePath.toStdString();

  QFile file(generatedFile(spec.jsonPath));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << spec.jsonPath;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_TRUE(document.isObject()) << spec.jsonPath;
  const QJsonValue sprites = document.object().value("sprites");
  EXPECT_TRUE(sprites.isArray()) << spec.jsonPath;
  // An empty array would leave every frame number a clip names out of range.
  EXPECT_FALSE(sprites.toArray().isEmpty()) << spec.jsonPath;
  for (const QJsonValue& sprite : sprites.toArray()) {
    EXPECT_TRUE(sprite.isObject()) << spec.jsonPath;
    const QJsonObject rect = sprite.toObject();
    for (const char* key : {"x", "y", "width", "height"}) {
      // Qt holds every JSON number as a double, so whole numbers pass. A missing or non-numeric
      // member reads as 0 in the rectangle below.
      EXPECT_TRUE(rect.value(key).isDouble()) << spec.jsonPath << " member " << key;
    }
    const QRectF frame(rect.value("x").toDouble(), rect.value("y").toDouble(),
                       rect.value("width").toDouble(), rect.value("height").toDouble());
    EXPECT_GE(frame.left(), 0) << spec.jsonPath;
    EXPECT_GE(frame.top(), 0) << spec.jsonPath;
    // QRectF::right() is x + width, so a cell may end exactly on the edge: x 630 with width 70 on
    // a 700-wide image gives 700 <= 700.
    EXPECT_LE(frame.right(), sheet.image.width()) << spec.jsonPath;
    EXPECT_LE(frame.bottom(), sheet.image.height()) << spec.jsonPath;
    sheet.frames.push_back(frame);
  }
  return sheet;
}

// specs.front() is the character's default costume; the layout and costume tests compare the other
// specs against it.
struct CharacterSheets {
  const char* name;
  ClipTableRef clips;
  std::vector<const TuvoSpec*> specs;
};

std::vector<CharacterSheets> allCharacters() {
  return {
      {"Dravit",
       DravitWidget::clips(),
       {&DravitWidget::spec(), &DravitWidget::specQuillet(), &DravitWidget::specRovan(),
        &DravitWidget::specAmbrel()}},
      {"Mirul", MirulWidget::clips(), {&MirulWidget::spec()}},
      {"Fennu",
       FennuWidget::clips(),
       {&FennuWidget::spec(), &FennuWidget::specVerdon(), &FennuWidget::specGlissa(),
        &FennuWidget::specPellum()}},
  };
}

// Concatenates intro, loop and outro frame numbers in play order, ignoring holds and keeping
// repeats.
std::vector<int> framesOf(const SpriteClip& clip) {
  std::vector<int> frames;
  if (clip.intro) frames.insert(frames.end(), clip.intro->frames.begin(), clip.intro->frames.end());
  frames.insert(frames.end(), clip.loop.frames.begin(), clip.loop.frames.end());
  if (clip.outro) frames.insert(frames.end(), clip.outro->frames.begin(), clip.outro->frames.end());
  return frames;
}

bool hasVisiblePixels(const QImage& image, const QRectF& frame) {
  // toRect rounds to whole pixels, and QRect's right() and bottom() are inclusive. A cell at (70,
  // 0) sized 70 by 105 scans x 70 to 139 and y 0 to 104. The scan returns at the first pixel with
  // any alpha, and false for a fully transparent cell.
  const QRect cell = frame.toRect();
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 0) return true;
    }
  }
  return false;
}

TEST(CharacterSheetsTest, EveryFrameOfEveryClipIsInEverySheetOfItsCharacterAndShowsSomething) {
  for (const CharacterSheets& character : allCharacters()) {
    for (const TuvoSpec* spec : character.specs) {
      // Each costume's sheet is read and checked once, then used for every clip of the character.
      const Sheet sheet = readSheet(*spec);
      for (const auto& [name, clip] : character.clips->entries()) {
        for (int frame : framesOf(clip)) {
          // ASSERT ends the test before the out-of-range index could be used on the next line.
          ASSERT_LT(frame, static_cast<int>(sheet.frames.size()))
              << spec->jsonPath << " clip " << name;
          EXPECT_TRUE(hasVisiblePixels(sheet.image, sheet.frames[static_cast<std::size_t>(frame)]))
              << spec->imagePath << " frame " << frame << " of " << name;
        }
      }
    }
  }
}

TEST(CharacterSheetsTest, AllCostumesOfACharacterShareOneLayoutOfUniformCells) {
  for (const CharacterSheets& character : allCharacters()) {
    // The front spec's sheet is the reference layout. The loop below rereads it too, which
    // trivially matches.
    const Sheet first = readSheet(*character.specs.front());
    ASSERT_FALSE(first.frames.empty()) << character.name;
    for (const QRectF& frame : first.frames) {
      // Equal cells keep a contain-fitted character from jumping between frames.
      EXPECT_EQ(frame.size(), QSizeF(70, 105)) << character.name;
    }
    for (const TuvoSpec* spec : character.specs) {
      const Sheet sheet = readSheet(*spec);
      EXPECT_EQ(sheet.frames, first.frames) << spec->jsonPath;
      EXPECT_EQ(sheet.image.size(), first.image.size()) << spec->imagePath;
    }
  }
}

TEST(CharacterSheetsTest, CostumesOfACharacterLookDifferent) {
  for (const CharacterSheets& character : allCharacters()) {
    // Starts at 1 so the default isn't compared with itself; Mirul, with one spec, checks nothing.
    // QImage inequality compares pixel content.
    for (std::size_t i = 1; i < character.specs.size(); ++i) {
      const Sheet base = readSheet(*character.specs.front());
      const Sheet costume = readSheet(*character.specs[i]);
      EXPECT_NE(base.image, costume.image) << character.specs[i]->imagePath;
    }
  }
}

TEST(CharacterSheetsTest, TheTrayIconAndTheBubbleFontAreInTheAssetFolder) {
  QImage icon;
  ASSERT_TRUE(icon.load(generatedFile("assets/icon/tray_dravit_squint.png")));
  EXPECT_EQ(icon.width(), icon.height());
  EXPECT_LE(icon.width(), 64);
  // Only the bottom-left corner is sampled, at x 0 and y height − 1.
  EXPECT_EQ(qAlpha(icon.pixel(0, icon.height() - 1)), 0) << "the corners are transparent";

  const QFileInfo otf(generatedFile("assets/fonts/ComicNeue-Bold.otf"));
  const QFileInfo ttf(generatedFile("assets/fonts/ComicNeue-Bold.ttf"));
  // Either font format is accepted, with the .otf preferred when it exists.
  const QFileInfo& font = otf.isFile() ? otf : ttf;
  EXPECT_TRUE(font.isFile());
  EXPECT_GT(font.size(), 1000);
}

TEST(CharacterSheetsTest, EverySheetLoadsThroughTheSpriteLoaderWithEveryFrameItsClipsName) {
  engine::test::FakeRuntime rt;
  SpriteAtlasLoader atlases;
  // The asset folder's parent is what the running program's bundle is rooted at.
  const engine::AssetBundle bundle(QFileInfo(QStringLiteral(TUVO_ASSET_DIR)).path().toStdString());
  for (const auto& character : allCharacters()) {
    // The highest frame any clip of the character names; only this index is looked up in each
    // loaded atlas.
    int highestFrame = 0;
    for (const auto& [name, clip] : character.clips->entries()) {
      for (int frame : framesOf(clip)) highestFrame = std::max(highestFrame, frame);
    }
    for (const TuvoSpec* spec : character.specs) {
      SpriteAtlasHandle atlas;
      std::string error;
      atlases.fromAssets(bundle, spec->imagePath, spec->jsonPath)
          .then([&](SpriteAtlasHandle&& loaded) { atlas = std::move(loaded); },
                [&](std::exception_ptr e) { error = engine::describeException(e); });
      // Runs queued microtasks so the load's continuation can fill atlas or error before the
      // check.
      rt.loop().flushMicrotasks();
      ASSERT_TRUE(atlas) << spec->imagePath << ": " << error;
      EXPECT_NO_THROW(atlas->getFrameRect(highestFrame)) << spec->imagePath;
      // Gives the handle back so the loader holds nothing once every sheet is tried; the final
      // heldCount check depends on this.
      atlas.reset();
    }
  }
  EXPECT_EQ(atlases.heldCount(), 0u);
}

}  // namespace
}  // namespace tuvo
