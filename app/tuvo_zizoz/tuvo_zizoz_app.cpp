#include "app/tuvo_zizoz/tuvo_zizoz_app.h"

#include <QLocale>

#include "engine/widgets/page_route.h"

namespace tuvo {

Theme TuvoZizozApp::theme() {
  Theme theme;
  theme.colorScheme = ColorScheme::standard();
  return theme;
}

TuvoZizozApp::TuvoZizozApp(const Props& props, AppServices services, QWidget* parent)
    : PropsComponent(props, parent), AppServicesProvider(std::move(services)), _state(props.state) {
  // The one locale the companion speaks.
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  markNeedsBuild();
}

TuvoZizozApp::~TuvoZizozApp() {
  // The screen's end (its last save) runs while the root is whole.
  _screen.clear();
}

void TuvoZizozApp::didUpdateProps(const Props&) {}

void TuvoZizozApp::_updateState(const TuvoZizozState& newState) {
  _state = newState;
  markNeedsBuild();
}

// The theme, the route and the screen are transparent layers over the whole root.
void TuvoZizozApp::build() {
  ThemeScope* scope = _themeScope.place(this, "theme", {theme()});
  scope->setFillsParent(true);
  if (!_route) {
    _route = new engine::PageRoute(scope);
    _route->setAutoFillBackground(false);
    _route->show();
    _route->setFillsParent(true);
  }
  OverlayScreen* screen = _screen.place(
      _route, "overlay_screen", {_state, [this](const TuvoZizozState& s) { _updateState(s); }});
  screen->setFillsParent(true);
}

}  // namespace tuvo
