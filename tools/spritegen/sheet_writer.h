#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace tuvo::spritegen {

// Uniform cells laid out row by row.
struct SheetLayout {
  int cellWidth;
  int cellHeight;
  int columns;
  int frames;

  QRect frameRect(int index) const;
  QSize imageSize() const;
};

SheetLayout layoutFor(int frames, int cellWidth, int cellHeight);

// Writes the sheet image and its frame list ({"sprites": [{"x", "y", "width", "height"}]}).
// Both files come out byte-identical for identical frames. Throws std::runtime_error when
// a file cannot be written.
void writeSheet(const QString& imagePath, const QString& jsonPath, const SheetLayout& layout,
                const std::vector<QImage>& frames);

// Writes a PNG without any time stamp or other varying metadata.
void writePng(const QString& path, const QImage& image);

}  // namespace tuvo::spritegen
