/*
 * Packs rendered frames into a sheet PNG and a JSON list of frame rectangles. layoutFor fixes the
 * grid at 16 columns. writeSheet draws frame i at frameRect(i) and writes that same rectangle to
 * the JSON, so image and list stay aligned. writePng creates any missing folders, strips varying
 * metadata, and throws when it cannot write.
 */
#include "tools/spritegen/sheet_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <stdexcept>

namespace tuvo::spritegen {

namespace {

void ensureFolder(const QString& path) {
  const QDir folder = QFileInfo(path).absoluteDir();
  // mkpath also creates missing parent folders, so nested output paths work.
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    throw std::runtime_error("cannot create folder " + folder.path().toStdString());
  }
}

}  // namespace

QRect SheetLayout::frameRect(int index) const {
  return QRect((index % columns) * cellWidth, (index / columns) * cellHeight, cellWidth,
               cellHeight);
}

QSize SheetLayout::imageSize() const {
  // Ceiling division: 20 frames in 16 columns need 2 rows, and the second row is mostly empty.
  const int rows = (frames + columns - 1) / columns;
  return QSize(columns * cellWidth, rows * cellHeight);
}

SheetLayout layoutFor(int frames, int cellWidth, int cellHeight) {
  // With 16 columns, frame 17 lands in column 1 of row 1.
  return SheetLayout{cellWidth, cellHeight, 16, frames};
}

void writePng(const QString& path, const QImage& image) {
  ensureFolder(path);
  QImageWriter writer(path, "png");
  // Strongest deflate and no text chunks: the bytes depend on the pixels only.
  writer.setQuality(0);
  // The pixels are converted to ARGB32, every text key is blanked, and the resolution is pinned.
  // The output then does not depend on the metadata of the input image.
  QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  for (const QString& key : pixels.textKeys()) pixels.setText(key, QString());
  pixels.setDotsPerMeterX(3780);
  pixels.setDotsPerMeterY(3780);
  if (!writer.write(pixels)) {
    throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                             writer.errorString().toStdString());
  }
}

void writeSheet(const QString& imagePath, const QString& jsonPath, const SheetLayout& layout,
                const std::vector<QImage>& frames) {
  QImage sheet(layout.imageSize(), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::transparent);
  {
    QPainter p(&sheet);
    // Source mode copies each frame's pixels and alpha instead of blending them over the sheet.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // frames must hold at least layout.frames images.
    for (int i = 0; i < layout.frames; ++i) p.drawImage(layout.frameRect(i).topLeft(), frames[i]);
  }
  writePng(imagePath, sheet);

  QByteArray json = "{\n  \"sprites\": [\n";
  for (int i = 0; i < layout.frames; ++i) {
    const QRect r = layout.frameRect(i);
    json += QStringLiteral("    {\"x\": %1, \"y\": %2, \"width\": %3, \"height\": %4}")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .toUtf8();
    // A comma follows every entry except the last.
    json += i + 1 < layout.frames ? ",\n" : "\n";
  }
  json += "  ]\n}\n";
  ensureFolder(jsonPath);
  QFile file(jsonPath);
  // A short write counts as a failure, the same as an open that fails.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()) {
    throw std::runtime_error("cannot write " + jsonPath.toStdString());
  }
}

}  // namespace tuvo::spritegen
