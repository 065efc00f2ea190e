// spritegen: draws the characters' sprite sheets and the tray icon into the asset folder.
//
//   spritegen --assets <asset folder> [--previews <folder>]
//
// The clip tables are the source of truth: every frame a clip names is drawn in the pose
// that clip implies at that point, so the sheets and the tables cannot drift apart.
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "tools/spritegen/characters.h"
#include "tools/spritegen/choreography.h"
#include "tools/spritegen/figure.h"
#include "tools/spritegen/frame_roles.h"
#include "tools/spritegen/looks.h"
#include "tools/spritegen/preview.h"
#include "tools/spritegen/sheet_writer.h"

namespace {

using namespace tuvo;
using namespace tuvo::spritegen;

// Work for one character. The name is used in preview file names and error messages. The specs are
// paired by index with the looks that looksOf returns, so both must list costumes in the same
// order. The job keeps clips only by reference, so it must not outlive the table that clips()
// returns.
struct CharacterJob {
  QString name;
  Character character;
  const ClipTableRef& clips;
  std::vector<const TuvoSpec*> specs;  // default costume first
};

// "assets/sprites/tuvos/dravit/Quillet/sprite_sheet.png" -> "Quillet".
QString costumeFolder(const TuvoSpec& spec) {
  // Takes the second-to-last segment, which is the folder that holds the sheet file. A path with
  // fewer than three segments throws.
  const QStringList parts = QString::fromStdString(spec.imagePath).split('/');
  if (parts.size() < 3) throw std::runtime_error("unexpected sheet path " + spec.imagePath);
  return parts[parts.size() - 2];
}

// Re-roots a path that begins with "assets/" under the chosen folder. For example, "/out" and
// "assets/sprites/x.png" give "/out/sprites/x.png". Any other prefix throws.
QString assetFile(const QString& assetDir, const std::string& assetPath) {
  const QString prefix = QStringLiteral("assets/");
  const QString path = QString::fromStdString(assetPath);
  if (!path.startsWith(prefix)) throw std::runtime_error("not an asset path: " + assetPath);
  return assetDir + '/' + path.mid(prefix.size());
}

// Gives one role to each frame index the clip table uses. Each role is rendered once per costume,
// and each costume's sheet and JSON are written before the next one starts. Every costume shares
// one layout, sized by the role count.
void generate(const CharacterJob& job, const QString& assetDir, const QString& previewDir) {
  const ClipTable& table = *job.clips;
  const std::vector<FrameRole> roles = assignRoles(table);
  const SheetLayout layout = layoutFor(static_cast<int>(roles.size()), kCellWidth, kCellHeight);
  const std::vector<Look> looks = looksOf(job.character);
  // Looks and specs are paired by index, so the two counts have to match.
  if (looks.size() != job.specs.size()) {
    throw std::runtime_error("costume count mismatch for " + job.name.toStdString());
  }
  std::vector<CostumeFrames> costumes;
  for (std::size_t c = 0; c < looks.size(); ++c) {
    const TuvoSpec& spec = *job.specs[c];
    const Look& look = looks[c];
    // Catches a spec list whose order differs from the order of the looks.
    if (costumeFolder(spec) != QString::fromStdString(look.costume)) {
      throw std::runtime_error("costume " + look.costume + " does not match " + spec.imagePath);
    }
    CostumeFrames costume{QString::fromStdString(look.costume), {}};
    costume.frames.reserve(roles.size());
    for (const FrameRole& role : roles) {
      costume.frames.push_back(renderCell(job.character, look, choreograph(job.character, role)));
    }
    writeSheet(assetFile(assetDir, spec.imagePath), assetFile(assetDir, spec.jsonPath), layout,
               costume.frames);
    costumes.push_back(std::move(costume));
  }
  // Previews are written only when --previews was given. The clip rows use only the first
  // (default) costume.
  if (!previewDir.isEmpty()) {
    writePng(previewDir + '/' + job.name + "_preview.png", previewStrip(job.name, table, costumes));
    writePng(previewDir + '/' + job.name + "_clips.png", clipRows(table, costumes.front().frames));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // text in the previews needs it; run with offscreen
  QString assetDir;
  QString previewDir;
  const QStringList args = app.arguments();
  // Flags are read in pairs. A flag with no value after it is treated as unknown and exits with 2.
  // If a flag is repeated, the last value wins.
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--assets" && i + 1 < args.size()) {
      assetDir = args[++i];
    } else if (args[i] == "--previews" && i + 1 < args.size()) {
      previewDir = args[++i];
    } else {
      std::fprintf(stderr, "spritegen: unknown argument %s\n", qPrintable(args[i]));
      return 2;
    }
  }
  // Exit codes: 2 for a usage error, 1 for any exception during generation, 0 for success.
  if (assetDir.isEmpty()) {
    std::fprintf(stderr, "usage: spritegen --assets <folder> [--previews <folder>]\n");
    return 2;
  }
  try {
    const std::vector<CharacterJob> jobs = {
        {"dravit",
         Character::dravit,
         DravitWidget::clips(),
         {&DravitWidget::spec(), &DravitWidget::specQuillet(), &DravitWidget::specRovan(),
          &DravitWidget::specAmbrel()}},
        {"mirul", Character::mirul, MirulWidget::clips(), {&MirulWidget::spec()}},
        {"fennu",
         Character::fennu,
         FennuWidget::clips(),
         {&FennuWidget::spec(), &FennuWidget::specVerdon(), &FennuWidget::specGlissa(),
          &FennuWidget::specPellum()}},
    };
    // Jobs run in order. The first exception stops the jobs that follow and skips the tray icon.
    // Sheets that were already written stay on disk.
    for (const CharacterJob& job : jobs) generate(job, assetDir, previewDir);
    writePng(assetDir + "/icon/tray_dravit_squint.png", renderTrayIcon());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "spritegen: %s\n", error.what());
    return 1;
  }
  return 0;
}
