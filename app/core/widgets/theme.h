#pragma once

#include <QColor>

#include "engine/widgets/component.h"

namespace tuvo {

// The colours the views draw with, as pairs of a colour and the colour drawn on it.
struct ColorScheme {
  QColor primary;
  QColor onPrimary;
  QColor secondary;
  QColor onSecondary;
  QColor error;
  QColor onError;
  QColor surface;
  QColor onSurface;
  QColor background;
  QColor onBackground;

  // The companion's fixed scheme: primary 0xFF6200EE on white, secondary 0xFF03DAC6 on
  // black, error 0xFFB00020 on white, a fully transparent surface with black on it, and a
  // white background with black on it.
  static ColorScheme standard();

  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// The look the views share. A value: the root view provides one with `ThemeScope` and every
// view below reads it with `Theme::of`.
struct Theme {
  ColorScheme colorScheme = ColorScheme::standard();

  // The theme of the nearest `ThemeScope` at or above `widget`; the standard theme when
  // there is none.
  static const Theme& of(const QWidget* widget);

  friend bool operator==(const Theme&, const Theme&) = default;
};

struct ThemeScopeProps {
  Theme theme;
};

// Provides a theme to the subtree below it. A transparent layer: whoever puts a child in it
// marks the child to fill it.
class ThemeScope : public engine::PropsComponent<ThemeScopeProps> {
 public:
  ThemeScope(const Props& props, QWidget* parent);

  const Theme& theme() const { return props().theme; }

 protected:
  void build() override;
  // A new theme repaints the subtree that reads it.
  void didUpdateProps(const Props& old) override;
};

}  // namespace tuvo
