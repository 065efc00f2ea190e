#include "app/widgets/characters/tuvo_widget.h"

#include <QLabel>
#include <QPainter>
#include <QPen>
#include <cmath>

#include "app/core/animations/sprite_atlas.h"
#include "app/core/widgets/app_services.h"
#include "app/core/widgets/theme.h"
#include "app/widgets/characters/frame_change_cache.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/debug_log.h"
#include "engine/platform/window_pixels.h"
#include "engine/widgets/page_route.h"

namespace tuvo {

namespace {

// Diameter and stroke of the loading spinner, and how long one turn takes.
constexpr int kIndicatorSize = 36;
constexpr double kIndicatorStroke = 4.0;
constexpr double kIndicatorTurnSeconds = 1.333;

}  // namespace

// Draws the shown sheet frame into its box. A repaint boundary of its own: it redraws only
// when the image or the frame's rectangle in it changed, not on every notification, and then
// only the part of the box whose pixels changed (a blink redraws the eyes, not the body).
//
// A change between two frames of the sheet goes straight to the window when the window's
// pixels take it (engine::WindowPixels): the changed part, as this view would paint it, in
// the wake-up that changed the frame, without a repaint through Qt. Everything else (the first
// frame, another sheet, a resize, an expose, a change under a cover such as the speech bubble,
// a window that takes no puts) repaints through Qt, which paints the frame shown now.
class TuvoWidget::TuvoPainter : public QWidget {
 public:
  TuvoPainter(QWidget* parent, std::shared_ptr<engine::WindowPixels> pixels)
      : QWidget(parent), _pixels(std::move(pixels)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // `image` belongs to the atlas the view's controller holds; the view clears it before
  // it disposes the controller.
  void setFrame(const QImage* image, const QRectF& source) {
    if (image == _image && source == _source) return;
    const bool sameSheet = image && image == _image;
    const QRectF from = _source;
    _image = image;
    _source = source;
    if (!sameSheet) {
      ++repaints;
      update();
      return;
    }
    _changes.setPicture(image, size());
    const FrameChangeCache::Change& change = _changes.change(from, source);
    if (change.area.isEmpty()) return;
    ++repaints;
    if (change.compared && putDirect(change)) {
      ++directPuts;
      return;
    }
    update(change.area);
  }

  int repaints = 0;
  int directPuts = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_image || _image->isNull() || _source.isEmpty()) return;
    QPainter painter(this);
    // Pixel art: no SmoothPixmapTransform, so every drawn pixel is one of the sheet's.
    const QRectF target = TuvoWidget::_fitRect(QSizeF(size()), _source.size());
    painter.drawImage(target, *_image, _source);
  }

 private:
  bool putDirect(const FrameChangeCache::Change& change) {
    if (!_pixels || !_pixels->canPut(*this, change.area)) return false;
    return _pixels->put(*this, change.area, _changes.pixels(change));
  }

  std::shared_ptr<engine::WindowPixels> _pixels;
  FrameChangeCache _changes;
  const QImage* _image = nullptr;
  QRectF _source;
};

// A spinning arc in the theme's primary colour, shown while the sheet loads. Its ticker
// comes from the view, so a ticker switch above the view stills it.
class TuvoWidget::ProgressIndicator : public QWidget {
 public:
  ProgressIndicator(TuvoWidget* view, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _ticker = view->createTicker([this](engine::Duration elapsed) {
      _turns = std::fmod(static_cast<double>(elapsed.count()) / 1e6 / kIndicatorTurnSeconds, 1.0);
      update();
    });
    _ticker->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::of(this).colorScheme.primary, kIndicatorStroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const double inset = kIndicatorStroke / 2;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts in sixteenths of a degree, counter-clockwise: turn clockwise.
    const int start = static_cast<int>(std::lround(-_turns * 360.0 * 16.0));
    painter.drawArc(arc, start, 270 * 16);
  }

 private:
  std::unique_ptr<engine::Ticker> _ticker;
  double _turns = 0;
};

int tuvoPixels(double logical) {
  return static_cast<int>(std::lround(logical));
}

QSize tuvoBoxSize(double height) {
  return {tuvoPixels(kTuvoWidgetWidth), tuvoPixels(height)};
}

TuvoWidget::TuvoWidget(const Props& props, QWidget* parent)
    : PropsComponent(props, parent),
      engine::AppLifecycleObserver(
          *AppServices::of(parent).lifecycle,
          [this](engine::AppLifecycleState state) { didChangeAppLifecycleState(state); }) {
  resize(tuvoBoxSize(props.height));
  markNeedsBuild();
  _initInternal().ignore();
}

// The disposal, in this order: the lifecycle observer, the route subscription, the flow,
// the controller (which gives the sheet reference back) and the view's own tickers.
TuvoWidget::~TuvoWidget() {
  _lifetime.end();  // a sheet load still in flight finds the view gone
  AppLifecycleObserver::remove();
  leaveRoute();
  if (_flowController) {
    _flowController->stop();
    _flowController.reset();
  }
  delete _painter;
  _painter = nullptr;
  if (_controller) {
    _controller->removeListener(_frameListener);
    _controller->dispose();
    _controller.reset();
  }
  delete _indicator;
  _indicator = nullptr;
}

void TuvoWidget::didUpdateProps(const Props& old) {
  if (props().height != old.height || props().displayName != old.displayName) markNeedsBuild();
  // While loading there is nothing to restart: the start takes the newest machine.
  if (!_controller) return;
  if (props().flowMachine != old.flowMachine) {
    _flowMachine = props().flowMachine;
    _startPlayback();
  }
}

std::unique_ptr<engine::Ticker> TuvoWidget::createTicker(engine::Ticker::Callback onTick) {
  return _tickers.createTicker(std::move(onTick));
}

engine::Future<void> TuvoWidget::_initInternal() {
  // Taken before the load: after it, the view may be gone and is only touched once `alive`
  // says it is still there. Not a guarded wait: a sheet that arrives for a view that has gone
  // must still be given back.
  const engine::Lifetime::Token alive = _lifetime.token();
  const TuvoSpec spec = props().spec;
  const AppServices& services = AppServices::of(this);
  const std::shared_ptr<SpriteAtlasLoader> atlases = services.atlases;
  const engine::AssetBundle assets = services.assets;

  // Another view holds the sheet already: start at once, without a loading frame.
  std::exception_ptr failure;
  try {
    if (auto controller =
            SpriteController::fromLoaded(spec.clips, *atlases, spec.imagePath, *this)) {
      _start(std::move(controller));
      co_return;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    _fail(failure);
    co_return;
  }

  _loading = true;
  _error = nullptr;
  markNeedsBuild();
  try {
    std::shared_ptr<SpriteController> controller = co_await SpriteController::fromAssets(
        spec.clips, *atlases, assets, spec.imagePath, spec.jsonPath, *this);
    if (alive.expired()) {
      // Removed while loading: give the sheet reference back at once.
      if (controller) controller->dispose();
      co_return;
    }
    _start(std::move(controller));
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure that arrives after the view went is nobody's to show.
  if (failure && alive.alive()) _fail(failure);
}

void TuvoWidget::_start(std::shared_ptr<SpriteController> controller) {
  _controller = std::move(controller);
  _frameListener = _controller->addListener([this] { _showFrame(); });
  _controller->setSpeed(props().speed);
  _flowMachine = props().flowMachine;
  _startPlayback();
  _loading = false;
  _error = nullptr;
  markNeedsBuild();
  _updatePauseState();
  engine::debugLog("TuvoWidget: Ready!");
}

// A failed view runs nothing behind its failure text: a start that failed midway stops its
// flow and gives the sheet reference back, as a failed load never took one.
void TuvoWidget::_fail(std::exception_ptr error) {
  if (_flowController) {
    _flowController->stop();
    _flowController.reset();
  }
  if (_controller) {
    _controller->removeListener(_frameListener);
    _controller->dispose();
    _controller.reset();
  }
  _loading = false;
  _error = std::move(error);
  markNeedsBuild();
}

void TuvoWidget::_startPlayback() {
  if (!_controller) return;
  if (_flowController) {
    _flowController->stop();
    _flowController.reset();
  }
  if (!_routeActive) {
    engine::debugLog("TuvoWidget: Route not active; deferring playback.");
    return;
  }
  engine::debugLog("TuvoWidget: Starting flow machine");
  if (!_flowMachine) return;
  _runFlow(*_flowMachine);
}

// The hand-over of a running state to another machine. It runs whatever the route says:
// the state that asked for it was running, so the route was active or the pause froze the
// animation anyway.
void TuvoWidget::handleSwitch(const FlowMachine& machine) {
  if (_flowController) _flowController->stop();
  _flowMachine = std::make_shared<const FlowMachine>(machine);
  _runFlow(*_flowMachine);
}

// Runs `machine` as the view's flow. The machine's first state may itself hand over while
// `run` is still going; the run that started last is the one kept.
void TuvoWidget::_runFlow(const FlowMachine& machine) {
  const int generation = ++_runGeneration;
  std::shared_ptr<FlowController> flow =
      machine.run(_controller, _onState(), _onSwitch(), props().speed);
  if (generation == _runGeneration) _flowController = std::move(flow);
}

void TuvoWidget::_updatePauseState() {
  if (!_controller || _loading) return;
  const std::string flags =
      std::string("(manuallyPaused=false, routeActive=") + (_routeActive ? "true" : "false") + ")";
  if (!_routeActive) {
    engine::debugLog("🎬 TuvoWidget: PAUSING " + flags);
    _controller->pause();
  } else {
    engine::debugLog("🎬 TuvoWidget: RESUMING " + flags);
    _controller->resume();
  }
}

void TuvoWidget::_reportFlowState(const std::string& name) {
  if (props().onFlowState) props().onFlowState(name);
}

FlowMachine::OnState TuvoWidget::_onState() {
  return [this, alive = _lifetime.token()](const std::string& name) {
    if (alive.alive()) _reportFlowState(name);
  };
}

FlowMachine::OnSwitch TuvoWidget::_onSwitch() {
  return [this, alive = _lifetime.token()](const FlowMachine& machine) {
    if (alive.alive()) handleSwitch(machine);
  };
}

void TuvoWidget::didChangeAppLifecycleState(engine::AppLifecycleState state) {
  if (!_controller) return;
  switch (state) {
    case engine::AppLifecycleState::paused:
      engine::debugLog("🎬 TuvoWidget: lifecycle paused (app backgrounded)");
      _routeActive = false;
      _updatePauseState();
      break;
    case engine::AppLifecycleState::resumed:
      engine::debugLog("🎬 TuvoWidget: lifecycle resumed (app foregrounded)");
      _routeActive = true;
      _updatePauseState();
      if (!_flowController) _startPlayback();
      break;
    case engine::AppLifecycleState::detached:
    case engine::AppLifecycleState::inactive:
    case engine::AppLifecycleState::hidden:
      break;
  }
}

void TuvoWidget::didPush() {
  engine::debugLog("🎬 TuvoWidget: didPush (this route is now top)");
  _routeActive = true;
  _updatePauseState();
  if (!_flowController) _startPlayback();
}

// The view's page is known once the view is placed in the tree: its first build. Without a
// page route above there is nothing to subscribe to and the route counts as active.
void TuvoWidget::_subscribeToRoute() {
  if (_routeLookedUp) return;
  _routeLookedUp = true;
  if (engine::PageRoute* route = engine::PageRoute::of(this)) route->subscribe(this);
}

void TuvoWidget::build() {
  _subscribeToRoute();
  resize(tuvoBoxSize(props().height));

  if (_loading) {
    delete _painter;
    _painter = nullptr;
    delete _failure;
    _failure = nullptr;
    if (!_indicator) {
      _indicator = new ProgressIndicator(this, this);
      _indicator->show();
    }
    return;
  }
  delete _indicator;
  _indicator = nullptr;

  if (!_error && _controller) {
    delete _failure;
    _failure = nullptr;
    if (!_painter) {
      _painter = new TuvoPainter(this, AppServices::of(this).pixels);
      _painter->show();
    }
    // In its box before it gets a frame: it measures what a frame changes in the box.
    layoutChildren();
    _showFrame();
    return;
  }

  delete _painter;
  _painter = nullptr;
  QLabel* label = _failure;
  if (!label) {
    label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
    _failure = label;
  }
  label->setText(QString::fromStdString("Failed to load " + props().displayName));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::of(this).colorScheme.error);
  label->setPalette(palette);
}

void TuvoWidget::layoutChildren() {
  engine::Component::layoutChildren();
  const QRect box = rect();
  if (_indicator) {
    QRect spinner(0, 0, kIndicatorSize, kIndicatorSize);
    spinner.moveCenter(box.center());
    _indicator->setGeometry(spinner);
  }
  if (_painter) _painter->setGeometry(box);
  if (_failure) _failure->setGeometry(box);
}

// The frame the controller shows, or sheet frame 0 while it plays nothing.
void TuvoWidget::_showFrame() {
  if (!_painter || !_controller) return;
  const SpriteAtlasRef& atlas = _controller->atlas();
  const bool active = _controller->isActive();
  const int index = active ? _controller->currentFrameIndex() : 0;
  try {
    _painter->setFrame(&atlas->image(), atlas->getFrameRect(index).toRectF());
  } catch (const engine::RangeError& error) {
    // A clip that names a frame the sheet does not have: the character keeps the last frame it
    // could show rather than vanish, and the log says which clip asked for what, once.
    const std::string clip = active ? _controller->animator().currentClip().value_or("") : "";
    if (_missingFrames.insert({clip, index}).second) {
      engine::debugLog("TuvoWidget: clip \"" + clip + "\" of " + props().displayName +
                       " names frame " + std::to_string(index) + ", which is not on its sheet (" +
                       error.what() + "); the last frame stays");
    }
  }
}

QRectF TuvoWidget::_fitRect(const QSizeF& box, const QSizeF& frame) {
  const double widthRatio = box.width() / frame.width();
  const double heightRatio = box.height() / frame.height();
  // The smaller ratio; on a tie, or when either is NaN, the height ratio.
  const double scale = widthRatio < heightRatio ? widthRatio : heightRatio;
  const double drawnWidth = frame.width() * scale;
  const double drawnHeight = frame.height() * scale;
  const double left = (box.width() - drawnWidth) / 2;
  const double top = (box.height() - drawnHeight) / 2;
  return QRectF(QPointF(left, top), QPointF(left + drawnWidth, top + drawnHeight));
}

QWidget* TuvoWidget::frameView() const {
  return _painter;
}

int TuvoWidget::frameRepaints() const {
  return _painter ? _painter->repaints : 0;
}

int TuvoWidget::frameDirectPuts() const {
  return _painter ? _painter->directPuts : 0;
}

}  // namespace tuvo
