#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace engine::test {

// A widget that paints itself over in one colour: what Qt would repaint from its own state.
class Canvas : public QWidget {
 public:
  using QWidget::QWidget;
  QColor colour{200, 40, 40};

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// An image of `size` in one premultiplied colour, as pixels to put.
inline QImage filled(QSize size, QRgb premultiplied) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(premultiplied);
  return image;
}

}  // namespace engine::test
