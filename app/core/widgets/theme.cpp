/*
 * Hands a theme down the widget tree. Theme::of walks up from a widget to the nearest ThemeScope
 * and falls back to a default Theme when there is none. A ThemeScope rebuilds only when its theme
 * value actually changes.
 */
#include "app/core/widgets/theme.h"

namespace tuvo {

ColorScheme ColorScheme::standard() {
  ColorScheme scheme;
  scheme.primary = QColor::fromRgba(0xFF6200EE);
  scheme.onPrimary = QColor::fromRgba(0xFFFFFFFF);
  scheme.secondary = QColor::fromRgba(0xFF03DAC6);
  scheme.onSecondary = QColor::fromRgba(0xFF000000);
  scheme.error = QColor::fromRgba(0xFFB00020);
  scheme.onError = QColor::fromRgba(0xFFFFFFFF);
  scheme.surface = QColor::fromRgba(0x00000000);
  scheme.onSurface = QColor::fromRgba(0xFF000000);
  scheme.background = QColor::fromRgba(0xFFFFFFFF);
  scheme.onBackground = QColor::fromRgba(0xFF000000);
  return scheme;
}

const Theme& Theme::of(const QWidget* widget) {
  // Built once and returned by reference, so the fallback outlives every caller.
  static const Theme standard;
  const auto* scope = engine::findAncestor<ThemeScope>(widget);
  return scope ? scope->theme() : standard;
}

ThemeScope::ThemeScope(const Props& props, QWidget* parent) : PropsComponent(props, parent) {
  markNeedsBuild();
}

void ThemeScope::didUpdateProps(const Props& old) {
  if (props().theme != old.theme) markNeedsBuild();
}

// The views below read the theme when they paint or build: repaint them all.
void ThemeScope::build() {
  // findChildren searches recursively, so every nested component is marked, not only the direct
  // children.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (auto* component = dynamic_cast<engine::Component*>(child)) component->markNeedsBuild();
  }
  QWidget::update();
}

}  // namespace tuvo
