#pragma once

#include <QPointer>
#include <chrono>

#include "app/core/widgets/app_services.h"
#include "app/core/widgets/theme.h"
#include "app/tuvo_zizoz/overlay_screen.h"
#include "app/tuvo_zizoz/tuvo_zizoz_state.h"
#include "engine/widgets/component.h"
#include "engine/widgets/keyed_child.h"

namespace engine {
class PageRoute;
}

namespace tuvo {

struct TuvoZizozAppProps {
  // The state the application starts with.
  TuvoZizozState state;
};

// The root view: holds the current companion state and shows the only screen with it, inside
// an application shell that paints nothing of its own (the window is transparent around the
// companion) and provides the theme. It provides App's services to every view below it
// (AppServices::of).
class TuvoZizozApp : public engine::PropsComponent<TuvoZizozAppProps>, public AppServicesProvider {
 public:
  // The shell's theme: the companion's fixed colour scheme with transparent backgrounds.
  static Theme theme();

  TuvoZizozApp(const Props& props, AppServices services, QWidget* parent);
  ~TuvoZizozApp() override;
  TuvoZizozApp(const TuvoZizozApp&) = delete;
  TuvoZizozApp& operator=(const TuvoZizozApp&) = delete;

  // Replaces the current state and rebuilds the screen with it. The screen's `onStateChanged`.
  void _updateState(const TuvoZizozState& newState);

  const TuvoZizozState& currentState() const { return _state; }
  // The only screen; none before the first build.
  OverlayScreen* screen() const { return _screen.get(); }

 protected:
  // A new description keeps the current state: the state lives in the root from its start on.
  void didUpdateProps(const Props& old) override;
  void build() override;

 private:
  TuvoZizozState _state;
  engine::KeyedChild<ThemeScope> _themeScope;
  // The screen's route, which is also the transparent box around it.
  QPointer<engine::PageRoute> _route;
  engine::KeyedChild<OverlayScreen> _screen;
};

}  // namespace tuvo
