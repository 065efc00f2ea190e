#include "app/tuvo_zizoz/overlay_screen.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"
#include "app/utils/time_of_day_rules.h"
#include "app/utils/time_utils.h"
#include "app/widgets/dialogue/speaker_spots.h"
#include "engine/core/app_exit.h"
#include "engine/core/debug_log.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/stack_trace.h"

namespace tuvo {
namespace {

QRectF toQRectF(const engine::Rect& r) {
  return QRectF(r.left, r.top, r.width(), r.height());
}

QRect toQRect(const engine::Rect& r) {
  return toQRectF(r).toRect();
}

}  // namespace

// Sees every press in the screen and, once the pointer has moved past the tap slop with the
// left button held, starts a native window drag; the events still reach the views below (the
// character's tap area tells a drag from a tap by the same slop).
class OverlayScreen::DragStartDetector : public QObject {
 public:
  DragStartDetector(QWidget* root, std::function<void(engine::Point pressedAt)> onDragStart)
      : QObject(root), _root(root), _onDragStart(std::move(onDragStart)) {
    qApp->installEventFilter(this);
  }
  ~DragStartDetector() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!_root || !widget || (widget != _root && !_root->isAncestorOf(widget))) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a widget ignores travels on to its parents; this filter sees it at each.
    if (type == QEvent::MouseButtonPress) {
      if (mouse->button() == Qt::LeftButton && !_pressed) {
        _pressed = true;
        _started = false;
        _pressGlobal = mouse->globalPosition();
      }
    } else if (type == QEvent::MouseButtonRelease) {
      if (mouse->button() == Qt::LeftButton) _pressed = false;
    } else if (_pressed && !_started && (mouse->buttons() & Qt::LeftButton)) {
      const QPointF d = mouse->globalPosition() - _pressGlobal;
      if (std::hypot(d.x(), d.y()) > engine::kTapSlop) {
        _started = true;
        // The window keeps the offset at which the character was grabbed, not the one at which
        // the pointer left the slop.
        _onDragStart({_pressGlobal.x(), _pressGlobal.y()});
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> _root;
  std::function<void(engine::Point)> _onDragStart;
  bool _pressed = false;
  bool _started = false;
  QPointF _pressGlobal;
};

// ---------------------------------------------------------------------------------------------
// Start-up and end

OverlayScreen::OverlayScreen(const Props& props, QWidget* parent)
    : engine::Component(parent), _props(props), _state(props.state) {
  _services = AppServices::of(this);
  _windowService = _services.window;
  _trayService = _services.tray;
  _displayService = _services.displays;

  // 1. The tray menu, 2. the walk.
  _trayController = std::make_unique<TuvoZizozTrayController>(
      _trayService, [this] { return _showWindow(); }, [this] { return _hideWindow(); },
      [this](TuvoCharacterType type) { return _selectCharacter(type); }, [this] { return _quit(); },
      true);
  _walkController = std::make_unique<TuvoZizozWalkController>(
      [this](bool facingLeft, bool running) { _onWalkStart(facingLeft, running); },
      [this] { _onWalkEnd(); }, [this] { return _canWalk(); }, TuvoZizozWalkWindow::of(_services));

  // 3. and 4. The tray icon's and the window's events.
  _trayListener =
      _trayService->addListener([this](const engine::TrayEvent& event) { _onTrayEvent(event); });
  _windowListener =
      _windowService->addListener([this](engine::WindowEvent event) { _onWindowEvent(event); });
  // Screens that change may leave the window on none of them.
  _displayListener =
      _displayService->addListener([this](engine::DisplayEvent) { _scheduleEdgeCheck(); });
  // 5. A close request becomes an event.
  static_cast<void>(_windowService->setPreventClose(true));
  // 6. Icon, tool tip and menu, not awaited.
  static_cast<void>(_trayController->init());
  // 7. The dialogue.
  _dialogueListener = _dialogue.addListener([this] { _onDialogueChanged(); });
  // 8. The time of day.
  TimeOfDayRules::companionRest().followLifecycle(_services.lifecycle);
  _restListener = TimeOfDayRules::companionRest().addListener([this] { _settle(); });
  // 9. The rest check, on top of the rule's own timer, which the lifecycle may have cancelled.
  _restTimer = engine::Timer::periodic(kRestCheckInterval, [this] {
    TimeOfDayRules::companionRest().check();
    _settle();
  });
  // The desktop's own requests to end (a logout, Ctrl-C) quit as the menu does.
  _services.exit->setOnQuitRequested([this] { static_cast<void>(_quit()); });
  // 10. After the first frame.
  _afterNextFrame([this] {
    _playIntroDialogue();
    static_cast<void>(_initClickThrough());
    _scheduleEdgeCheck();
  });

  // The views: the pointer listener and the drag detector over the whole screen, the character
  // under its ticker switch, and the bubble above it.
  _pointerListener = new engine::PointerListener(
      this, {.onDown = [this] { _walkController->suspend(); },
             .onUp =
                 [this] {
                   static_cast<void>(_walkController->resume());
                   _scheduleEdgeCheck();
                 },
             .onCancel = [this] { static_cast<void>(_walkController->resume()); }});
  _dragDetector =
      new DragStartDetector(this, [this](engine::Point pressedAt) { _onDragStart(pressedAt); });
  _tickerScope = new engine::TickerModeScope(this);
  _tickerScope->setGeometry(toQRect(kCharacterRect));
  resize(static_cast<int>(kTuvoZizozWindowSize), static_cast<int>(kTuvoZizozWindowSize));
  markNeedsBuild();
}

OverlayScreen::~OverlayScreen() {
  _mounted.reset();
  // 1. The tray's events, then the window's.
  _trayService->removeListener(_trayListener);
  _windowService->removeListener(_windowListener);
  _displayService->removeListener(_displayListener);
  // 2. The dialogue, 3. the time of day (the rule stops watching).
  _dialogue.removeListener(_dialogueListener);
  TimeOfDayRules::companionRest().removeListener(_restListener);
  if (!TimeOfDayRules::companionRest().isWatching()) {
    TimeOfDayRules::companionRest().followLifecycle(nullptr);
  }
  _services.exit->setOnQuitRequested(nullptr);
  // 4. The timers.
  _restTimer.cancel();
  _edgeTimer.cancel();
  // 5. The walk ends without its callback.
  _walkController->dispose();
  // 6. The last save; it finishes without the screen. When the engine is going (the lifecycle
  // is detached) its services go with it (a quit has saved before it asked for the end): nothing
  // to save to.
  if (_services.lifecycle->state() != engine::AppLifecycleState::detached) {
    static_cast<void>(_persistCurrentState());
  }
  // The views go before the controllers they call.
  _slot.clear();
  _layer.clear();
}

void OverlayScreen::update(const Props& props) {
  _props = props;
  _state = props.state;
  markNeedsBuild();
}

void OverlayScreen::_afterNextFrame(std::function<void()> callback) {
  auto& scheduler = engine::FrameScheduler::current();
  scheduler.addPostFrameCallback(
      [mounted = std::weak_ptr<const int>(_mounted), callback = std::move(callback)](auto) {
        if (!mounted.expired()) callback();
      });
  scheduler.scheduleFrame();
}

engine::Future<void> OverlayScreen::_endOfNextFrame() {
  engine::Completer<void> done;
  auto& scheduler = engine::FrameScheduler::current();
  scheduler.addPostFrameCallback([done](auto) mutable { done.complete(); });
  scheduler.scheduleFrame();
  return done.future();
}

void OverlayScreen::_handOver(const TuvoZizozState& state) {
  _state = state;
  if (_props.onStateChanged) _props.onStateChanged(state);
}

// ---------------------------------------------------------------------------------------------
// View

void OverlayScreen::build() {
  // While hidden, every per-frame ticker below the layer stands still: no frames at all.
  _tickerScope->setEnabled(_trayController->visible());
  TuvoZizozCharacterLayer::Props layerProps;
  layerProps.characterType = _state.characterType();
  layerProps.variant = _state.variant();
  layerProps.height = kCharacterHeight;
  layerProps.speed = speed;
  layerProps.onTap = [this] { _handleTuvoTap(); };
  layerProps.onWalkRequested = [this] { _handleWalkRequested(); };
  layerProps.onPlainPoseEnded = [this] { _onPlainPoseEnded(); };
  TuvoZizozCharacterLayer* layer = _layer.place(_tickerScope, "character_layer", layerProps);
  layer->setGeometry(_tickerScope->rect());

  if (!_dialogue.isShowing()) {
    _slot.clear();
    return;
  }
  const std::optional<std::string>& playerName = _state.playerName();
  SpeechBubbleSlot::Props slot;
  slot.anchor = SpeakerSpots::of(_state.characterType()).inBox(toQRectF(kCharacterRect));
  slot.leftInset = overhang.left + kBubbleEdgeMargin;
  slot.rightInset = overhang.right + kBubbleEdgeMargin;
  slot.topInset = overhang.top + kBubbleEdgeMargin;
  const double maxWidth = kTuvoZizozWindowSize - slot.leftInset - slot.rightInset;
  for (const DialogueLine& line : _dialogue.lines()) {
    slot.sizers.push_back(
        BubbleSizer{QString::fromStdString(resolveDialogueText(line.text, playerName)), maxWidth});
  }
  const std::optional<DialogueLine> current = _dialogue.currentLine();
  slot.bubble.text = current ? QString::fromStdString(current->forDisplay(playerName)) : QString();
  slot.bubble.onComplete = [this] {
    if (_dialogue.isShowing()) _dialogue.advance();
  };
  slot.bubble.typingInterval = kTypingInterval;
  slot.bubble.maxWidth = maxWidth;
  slot.bubble.controller = &_bubbleController;
  slot.bubble.autoAdvanceDelay = kAutoAdvanceDelay;
  SpeechBubbleSlot* placed = _slot.place(this, "dialogue_" + std::to_string(_dialogueNumber), slot);
  placed->setGeometry(rect());
  placed->raise();
}

// ---------------------------------------------------------------------------------------------
// Dialogue

const DialoguePools& OverlayScreen::_pools() const {
  return dialoguePoolsFor(_state.characterType());
}

void OverlayScreen::_onDialogueChanged() {
  // A play always starts at line 0, an advance never lands there: each play gets a new slot.
  if (_dialogue.index() == 0) ++_dialogueNumber;
  markNeedsBuild();
  _onDialogueEnded();
}

void OverlayScreen::_onDialogueEnded() {
  if (_dialogue.isShowing()) return;
  dialogueEndedAt = getTuvoTime();
  _settle();
}

void OverlayScreen::_playIntroDialogue() {
  if (_dialogue.isShowing()) return;
  const TuvoFlowType flow = layer() ? layer()->flowType() : _dialogueHelper.initialFlow();
  if (auto sequence = _dialogueHelper.introSequenceForFlow(flow, _pools())) {
    _dialogue.play(std::move(*sequence));
  }
}

void OverlayScreen::_startGreeting() {
  if (auto sequence = _dialogueHelper._pickGreetingSequence(_pools().greetings)) {
    _dialogue.play(std::move(*sequence));
  }
}

void OverlayScreen::_handleTuvoTap() {
  if (_dialogue.isShowing()) {
    _bubbleController.tap();
    return;
  }
  const engine::LocalDateTime now = getTuvoTime();
  if (dialogueEndedAt && std::chrono::duration_cast<std::chrono::milliseconds>(
                             realTimeBetween(*dialogueEndedAt, now)) < kTapGuard) {
    return;
  }
  TuvoZizozCharacterLayer* l = layer();
  const TuvoFlowType flow = l ? l->flowType() : TuvoFlowType::defaultIdleZizoz;
  const CompanionRest rest = TimeOfDayRules::companionRest().value();
  const bool night = rest == CompanionRest::asleep;

  if (flow == TuvoFlowType::asleep) {
    l->wakeFromSleep();
    if (night) {
      wokeAt = now;
      sleepyClickAt.reset();
    }
    return;
  }
  if (flow != TuvoFlowType::sleepyYawn && rest == CompanionRest::awake) {
    if (l) l->playHappyReaction();
    _startGreeting();
    return;
  }
  if (night) {
    if (flow == TuvoFlowType::sleepyYawn) {
      sleepyClickAt = now;
    } else {
      wokeAt = now;
    }
  }
  if (auto sequence = _dialogueHelper.sequenceForTap(_pools())) {
    _dialogue.play(std::move(*sequence));
  }
}

// ---------------------------------------------------------------------------------------------
// Rest poses

TuvoFlowType OverlayScreen::_restPose() {
  const CompanionRest rest = TimeOfDayRules::companionRest().value();
  const engine::LocalDateTime now = getTuvoTime();
  const TuvoFlowType pose = _dialogueHelper.restPose(rest, now, wokeAt, sleepyClickAt);
  // The night is over, or the character has gone back to sleep.
  if (rest != CompanionRest::asleep || pose == TuvoFlowType::asleep) {
    wokeAt.reset();
    sleepyClickAt.reset();
  }
  return pose;
}

bool OverlayScreen::_poseChangeDue() {
  TuvoZizozCharacterLayer* l = layer();
  if (!l) return false;
  return TuvoZizozDialogueHelper::restClassOf(l->flowType()) !=
         TuvoZizozDialogueHelper::restClassOf(_restPose());
}

void OverlayScreen::_settle(bool naturalMoment) {
  TuvoZizozCharacterLayer* l = layer();
  if (!l || _dialogue.isShowing() || _walkController->walking()) return;
  if (!_poseChangeDue()) {
    poseDueSince.reset();
    return;
  }
  const engine::LocalDateTime now = getTuvoTime();
  if (!poseDueSince) poseDueSince = now;
  if (naturalMoment || realTimeBetween(*poseDueSince, now) >= kPoseChangeGrace) {
    poseDueSince.reset();
    l->restInto(_restPose());
  }
}

void OverlayScreen::_onPlainPoseEnded() {
  _settle(true);
}

// ---------------------------------------------------------------------------------------------
// Walking

void OverlayScreen::_handleWalkRequested() {
  static_cast<void>(_walkController->maybeStartWalk());
}

bool OverlayScreen::_canWalk() {
  return !_dialogue.isShowing() && _trayController->visible() && !_poseChangeDue();
}

void OverlayScreen::_onWalkStart(bool facingLeft, bool running) {
  if (TuvoZizozCharacterLayer* l = layer()) l->startWalking(facingLeft, running);
}

void OverlayScreen::_onWalkEnd() {
  _scheduleEdgeCheck();
  if (TuvoZizozCharacterLayer* l = layer()) l->returnTo();
  static_cast<void>(_persistCurrentState());
}

// ---------------------------------------------------------------------------------------------
// Window

engine::Future<void> OverlayScreen::_initClickThrough() {
  const std::weak_ptr<const int> mounted = _mounted;
  co_await TuvoZizozOverlayChannel(*_services.messenger).enableClickThrough();
  // The screen may have gone while the host turned click-through on.
  if (mounted.expired()) co_return;
  co_await _reportInteractiveRegion();
}

engine::Future<void> OverlayScreen::_reportInteractiveRegion() {
  return TuvoZizozOverlayChannel(*_services.messenger).setInteractiveRect(kInteractiveRect);
}

void OverlayScreen::_scheduleEdgeCheck() {
  _edgeTimer.cancel();
  _edgeTimer =
      engine::Timer::oneShot(kEdgeCheckDelay, [this] { static_cast<void>(_keepOnScreen()); });
}

engine::Future<void> OverlayScreen::_keepOnScreen() {
  if (_sliding) co_return;
  const std::weak_ptr<const int> mounted = _mounted;
  const bool buttonDown =
      co_await TuvoZizozOverlayChannel(*_services.messenger).isMouseButtonDown();
  if (mounted.expired()) co_return;
  if (buttonDown) {
    // Wait for the user to let go, 200 ms at a time.
    _scheduleEdgeCheck();
    co_return;
  }
  // A walk that moves the window checks again at its end. A held walk moves nothing: it goes on
  // only after the window is back on the screen (below).
  if (_walkController->walking() && !_walkController->suspended()) co_return;
  _sliding = true;
  TuvoZizozOverhang result;
  try {
    result = co_await slideTuvoZizozOnScreen(_services, kCharacterRect);
    // A character over no screen at all cannot slide back: the window goes where a start would
    // put it.
    if (!mounted.expired()) co_await keepTuvoZizozWindowOnScreen(_services);
  } catch (...) {
    if (!mounted.expired()) {
      _sliding = false;
      if (_pointerListener->isDown()) _pointerListener->cancel();
    }
    throw;
  }
  if (mounted.expired()) co_return;
  if (result != overhang) {
    overhang = result;
    markNeedsBuild();
  }
  _sliding = false;
  // No button is down, yet a press is still open: its release went to the window manager,
  // which took the native drag over. End the press now that the drop is back on the screen; a
  // walk it held goes on from there.
  if (_pointerListener->isDown()) _pointerListener->cancel();
  co_await _persistCurrentState();
}

engine::Future<TuvoZizozState> OverlayScreen::_stateWithWindowPosition(TuvoZizozState state) {
  const std::weak_ptr<const int> mounted = _mounted;
  const AppServices services = _services;
  const engine::Point p = co_await tuvoZizozWindowPosition(services);
  const std::vector<engine::Rect> screens = co_await tuvoZizozScreens(services);
  // A character chosen while the position was on its way is kept: the screen's newest state
  // wins over the one the save started with.
  const TuvoZizozState& base = mounted.expired() ? state : _state;
  // A window whose centre is on no screen is lost, not placed: its position is not kept (the
  // keep-on-screen check brings the window back, and a start there would rescue it anyway).
  if (!tuvoZizozCentreOnScreen(p, screens)) co_return base;
  co_return base.copyWith({.windowX = p.x, .windowY = p.y});
}

engine::Future<void> OverlayScreen::_persistCurrentState() {
  const std::weak_ptr<const int> mounted = _mounted;
  const std::shared_ptr<engine::PreferenceStore> store = _services.preferences;
  const TuvoZizozState s = co_await _stateWithWindowPosition(_state);
  if (!mounted.expired()) _handOver(s);
  co_await TuvoZizozBootstrap::persist(store, s);
}

void OverlayScreen::_onWindowEvent(engine::WindowEvent event) {
  switch (event) {
    case engine::WindowEvent::moved:
      // The slide's and the walk's own moves are the program's, not the user's.
      if (_sliding) return;
      if (_walkController->walking() && !_walkController->suspended()) return;
      static_cast<void>(_persistCurrentState());
      _scheduleEdgeCheck();
      return;
    case engine::WindowEvent::closeRequested:
      static_cast<void>(_closeWindow());
      return;
  }
}

void OverlayScreen::_onDragStart(engine::Point pressedAt) {
  static_cast<void>(_windowService->startDragging(pressedAt));
  // The release of a native drag goes to the window manager; the check that waits for the
  // button to come up also ends the press.
  _scheduleEdgeCheck();
}

void OverlayScreen::_onTrayEvent(const engine::TrayEvent& event) {
  _trayController->handleTrayEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Hide, show, character change, quit

engine::Future<void> OverlayScreen::_hideWindow() {
  const std::weak_ptr<const int> mounted = _mounted;
  // A walk ends with its own edge check, return to idle and save.
  _walkController->stop();
  co_await setTuvoZizozWindowVisible(_services, false);
  if (mounted.expired()) co_return;
  co_await _trayController->setVisible(false);
  if (mounted.expired()) co_return;
  // The ticker switch follows the menu's visibility.
  markNeedsBuild();
  co_await _persistCurrentState();
}

engine::Future<void> OverlayScreen::_showWindow() {
  const std::weak_ptr<const int> mounted = _mounted;
  co_await keepTuvoZizozWindowOnScreen(_services);
  if (mounted.expired()) co_return;
  co_await setTuvoZizozWindowVisible(_services, true);
  if (mounted.expired()) co_return;
  co_await _trayController->setVisible(true);
  if (mounted.expired()) co_return;
  markNeedsBuild();
}

engine::Future<void> OverlayScreen::_selectCharacter(TuvoCharacterType type) {
  if (type == _state.characterType()) co_return;
  const std::weak_ptr<const int> mounted = _mounted;
  _dialogue.end();
  const TuvoZizozState s =
      _state.copyWith({.characterType = type, .variant = CharacterVariant::defaultt});
  _handOver(s);
  co_await TuvoZizozBootstrap::persist(_services.preferences, s);
  if (mounted.expired()) co_return;
  // The layer takes the new character's initial flow when the root's rebuild reaches it. The
  // rest pose comes after that, so that a night wake outlives the change.
  if (layer() && layer()->props().characterType != type) {
    co_await _endOfNextFrame();
    if (mounted.expired()) co_return;
  }
  if (TuvoZizozCharacterLayer* l = layer()) l->resetFlow(_restPose());
  static_cast<void>(_trayController->setDebugGreetings({}));
  _afterNextFrame([this] { _playIntroDialogue(); });
}

engine::Future<void> OverlayScreen::_quit() {
  // Held here: a quit that began still takes the icon away should the screen go meanwhile.
  const std::shared_ptr<engine::TrayService> tray = _trayService;
  engine::AppExit& exit = *_services.exit;
  // Quit always ends the process: a step that fails (settings that cannot be written) is logged
  // with its reason, and the quit goes on.
  std::exception_ptr failure;
  try {
    co_await _persistCurrentState();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    engine::debugLog(engine::caughtErrorLine("Quit: the companion state was not saved: ", failure));
    failure = nullptr;
  }
  try {
    co_await tray->destroy();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    engine::debugLog(engine::caughtErrorLine("Quit: the tray icon was not removed: ", failure));
  }
  _endProcess(exit, kQuitExitCode);
}

engine::Future<void> OverlayScreen::_closeWindow() {
  const std::weak_ptr<const int> mounted = _mounted;
  bool iconShown = false;
  std::exception_ptr failure;
  try {
    iconShown = co_await _trayService->isIconShown();
  } catch (...) {
    failure = std::current_exception();
  }
  // Unsure whether the icon is there, quitting is the safe side: it saves, and nothing is left
  // running that the user cannot reach.
  if (failure) {
    engine::debugLog(engine::caughtErrorLine(
        "OverlayScreen: cannot tell whether the tray icon is shown: ", failure));
  }
  if (mounted.expired()) co_return;
  if (iconShown) {
    co_await _hideWindow();
    co_return;
  }
  engine::debugLog(
      "OverlayScreen: the window was closed and no tray icon is shown to bring it back; quitting");
  co_await _quit();
}

void OverlayScreen::_endProcess(engine::AppExit& exit, int exitCode) {
  exit.requestQuit(exitCode);
}

}  // namespace tuvo
