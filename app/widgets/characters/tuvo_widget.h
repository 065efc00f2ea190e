#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "app/core/animations/flow_machine.h"
#include "app/core/animations/sprite_controller.h"
#include "app/widgets/characters/tuvo_spec.h"
#include "engine/core/future.h"
#include "engine/core/lifetime.h"
#include "engine/core/ticker.h"
#include "engine/widgets/app_lifecycle_observer.h"
#include "engine/widgets/component.h"
#include "engine/widgets/page_route.h"
#include "engine/widgets/ticker_mode_scope.h"

class QLabel;

namespace tuvo {

// Every character's box is this wide, in logical pixels.
inline constexpr double kTuvoWidgetWidth = 140.0;

// A logical length on whole pixels, halves away from zero.
int tuvoPixels(double logical);
// The box of a character `height` tall: kTuvoWidgetWidth wide, on whole pixels.
QSize tuvoBoxSize(double height);

struct TuvoWidgetProps {
  TuvoSpec spec;            // the costume's sheet; a new sheet needs a new view
  std::string displayName;  // "Dravit", "Mirul" or "Fennu": for the failure text
  double height = 210.0;    // the box is kTuvoWidgetWidth wide and this high
  double speed = 1.0;       // for the controller and the flow machine; fixed for the view
  // Run from its initial state; a different object restarts the flow with it.
  std::shared_ptr<const FlowMachine> flowMachine;
  // Hears the name of every state the running machine enters.
  std::function<void(const std::string&)> onFlowState;
};

// Shows one character: takes (or loads) a sprite controller on the character's sheet, runs
// the character's flow machine on it, reports every state the machine enters, pauses the
// animation while the application is in the background, and paints the current sheet frame
// scaled to fit its box (contain, centred, without smoothing).
//
// While the sheet loads it shows a progress indicator; a failed load shows
// "Failed to load <displayName>" in the theme's error colour until the view is replaced. A clip
// that names a frame the sheet does not have leaves the last frame shown, and the view logs the
// clip and the frame once.
// The view is the ticker provider of its controller: its tickers follow the ticker switch
// that encloses it. The sheet, its cache and the lifecycle come from the AppServices above the
// view's parent.
class TuvoWidget : public engine::PropsComponent<TuvoWidgetProps>,
                   public engine::TickerProvider,
                   public engine::AppLifecycleObserver,
                   public engine::RouteAware {
 public:
  TuvoWidget(const Props& props, QWidget* parent);
  // Stops the flow and disposes the controller, which gives the sheet reference back.
  ~TuvoWidget() override;
  TuvoWidget(const TuvoWidget&) = delete;
  TuvoWidget& operator=(const TuvoWidget&) = delete;

  // engine::TickerProvider
  std::unique_ptr<engine::Ticker> createTicker(engine::Ticker::Callback onTick) override;
  // RouteAware: the view's page became the top route.
  void didPush() override;
  void didChangeAppLifecycleState(engine::AppLifecycleState state);

  bool loading() const { return _loading; }
  // The failure of the load (or of the start), or null.
  std::exception_ptr error() const { return _error; }
  const std::shared_ptr<SpriteController>& controller() const { return _controller; }
  // The machine being run: the view's, or one a hand-over switched to.
  const std::shared_ptr<const FlowMachine>& flowMachine() const { return _flowMachine; }
  const std::shared_ptr<FlowController>& flowController() const { return _flowController; }
  bool routeActive() const { return _routeActive; }

  // For tests and benchmarks: the child that paints the frame (null unless ready), how many
  // times it redrew a changed frame, and how many of those went straight to the window.
  QWidget* frameView() const;
  int frameRepaints() const;
  int frameDirectPuts() const;
  bool showsProgressIndicator() const { return _indicator != nullptr; }

  // The rectangle a frame of `frame` size takes in `box`: scaled to fit (keeping its
  // aspect) and centred. When both ratios are equal, or either is NaN, the height ratio
  // decides.
  static QRectF _fitRect(const QSizeF& box, const QSizeF& frame);

 protected:
  void build() override;
  // A new description. Only a new flow machine needs action: it restarts playback.
  void didUpdateProps(const Props& old) override;
  // The spinner centred, the frame or the failure text over the whole box.
  void layoutChildren() override;

 private:
  class TuvoPainter;
  class ProgressIndicator;

  engine::Future<void> _initInternal();
  void _start(std::shared_ptr<SpriteController> controller);
  void _startPlayback();
  void _updatePauseState();
  void _reportFlowState(const std::string& name);
  void handleSwitch(const FlowMachine& machine);
  void _runFlow(const FlowMachine& machine);
  void _fail(std::exception_ptr error);
  // The machine callbacks: they do nothing once the view is gone.
  FlowMachine::OnState _onState();
  FlowMachine::OnSwitch _onSwitch();
  void _showFrame();
  void _subscribeToRoute();

  std::shared_ptr<SpriteController> _controller;
  std::shared_ptr<FlowController> _flowController;
  bool _loading = true;
  std::exception_ptr _error;
  std::shared_ptr<const FlowMachine> _flowMachine;
  bool _routeActive = true;

  engine::ComponentTickerProvider _tickers{this};
  engine::ChangeNotifier::ListenerId _frameListener = 0;
  bool _routeLookedUp = false;
  TuvoPainter* _painter = nullptr;          // child, while ready
  ProgressIndicator* _indicator = nullptr;  // child, while loading
  QLabel* _failure = nullptr;               // child, after a failure
  int _runGeneration = 0;
  // The (clip, frame) pairs that named a frame beyond the sheet and have been logged.
  std::set<std::pair<std::string, int>> _missingFrames;
  // Ends when the view goes: the sheet load and the machine's callbacks check it before
  // touching the view.
  engine::Lifetime _lifetime;
};

}  // namespace tuvo
