#include "app/tuvo_zizoz/overlay_screen.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"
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

// Playback speed of the character; nothing in the companion changes it.
constexpr double kCharacterSpeed = 1.0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and end

OverlayScreen::OverlayScreen(const Props& props, QWidget* parent)
    : PropsComponent(props, parent),
      _services(AppServices::of(parent)),
      _state(props.state),
      _saves(_services.preferences),
      _restPolicy(_services.lifecycle),
      _dialogueHelper([this] { return _restPolicy.rest(); }),
      _placement(
          _services, kCharacterRect,
          {.isMouseButtonDown =
               [this] { return TuvoZizozOverlayChannel(*_services.messenger).isMouseButtonDown(); },
           // A walk that moves the window checks again at its end.
           .walkMovesWindow = [this] { return _walkMovesWindow(); },
           // No button is down, yet a press may still be open: its release went to the
           // window manager, which took the native drag over. The press ends now that the
           // drop is back on the screen: a walk it held goes on from there, and the next press
           // can start a drag again.
           .onSlideEnded =
               [this] {
                 if (_pointerListener->isDown()) _pointerListener->cancel();
                 _dragGesture->cancel();
               },
           .onOverhangChanged = [this] { markNeedsBuild(); },
           .onPlaced = [this] { return _persistCurrentState(); }}) {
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
      _displayService->addListener([this](engine::DisplayEvent) { _placement.scheduleCheck(); });
  // 5. A close request becomes an event.
  static_cast<void>(_windowService->setPreventClose(true));
  // 6. Icon, tool tip and menu, not awaited.
  static_cast<void>(_trayController->init());
  // 7. The dialogue.
  _dialogueListener = _dialogue.addListener([this] { _onDialogueChanged(); });
  // 8. The time of day.
  _restListener = _restPolicy.restRule().addListener([this] { _settle(); });
  // 9. The rest check, on top of the rule's own timer, which the lifecycle may have cancelled.
  _restTimer = engine::Timer::periodic(kRestCheckInterval, [this] {
    _restPolicy.restRule().check();
    _settle();
  });
  // The desktop's own requests to end (a logout, Ctrl-C) quit as the menu does.
  _services.exit->setOnQuitRequested([this] { static_cast<void>(_quit()); });
  // 10. After the first frame.
  _afterNextFrame([this] {
    _playIntroDialogue();
    static_cast<void>(_initClickThrough());
    _placement.scheduleCheck();
  });

  // The views: the pointer listener and the drag gesture over the whole screen, the character
  // under its ticker switch, and the bubble above it. Both watch the presses without taking
  // them: the character's tap area tells a tap from a drag by the same slop.
  _pointerListener = new engine::PointerListener(
      this, {.onDown = [this] { _walkController->suspend(); },
             .onUp =
                 [this] {
                   static_cast<void>(_walkController->resume());
                   _placement.scheduleCheck();
                 },
             .onCancel = [this] { static_cast<void>(_walkController->resume()); }});
  _dragGesture = new engine::TapGesture(
      this, {},
      [this](QPointF pressedAt) {
        _onDragStart({pressedAt.x(), pressedAt.y()});
      },
      engine::TapGesture::Role::observer);
  _tickerScope = new engine::TickerModeScope(this);
  resize(static_cast<int>(kTuvoZizozWindowSize), static_cast<int>(kTuvoZizozWindowSize));
  markNeedsBuild();
}

OverlayScreen::~OverlayScreen() {
  _lifetime.end();
  // 1. The tray's events, then the window's.
  _trayService->removeListener(_trayListener);
  _windowService->removeListener(_windowListener);
  _displayService->removeListener(_displayListener);
  // 2. The dialogue, 3. the time of day (the rule stops watching).
  _dialogue.removeListener(_dialogueListener);
  _restPolicy.restRule().removeListener(_restListener);
  _services.exit->setOnQuitRequested(nullptr);
  // 4. The rest check (the keep-on-screen check goes with the placement).
  _restTimer.cancel();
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

void OverlayScreen::didUpdateProps(const Props&) {
  _state = props().state;
  markNeedsBuild();
}

void OverlayScreen::_afterNextFrame(std::function<void()> callback) {
  auto& scheduler = engine::FrameScheduler::current();
  scheduler.addPostFrameCallback([alive = _lifetime.token(), callback = std::move(callback)](auto) {
    if (alive.alive()) callback();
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
  if (props().onStateChanged) props().onStateChanged(state);
}

// ---------------------------------------------------------------------------------------------
// View

void OverlayScreen::build() {
  // While hidden, every per-frame ticker below the layer stands still: no frames at all.
  _tickerScope->setTickersEnabled(_trayController->visible());
  TuvoZizozCharacterLayer::Props layerProps;
  layerProps.characterType = _state.characterType();
  layerProps.variant = _state.variant();
  layerProps.height = kCharacterHeight;
  layerProps.speed = kCharacterSpeed;
  layerProps.onTap = [this] { _handleTuvoTap(); };
  layerProps.onWalkRequested = [this] { _handleWalkRequested(); };
  layerProps.onPlainPoseEnded = [this] { _onPlainPoseEnded(); };
  TuvoZizozCharacterLayer* layer = _layer.place(_tickerScope, "character_layer", layerProps);
  layer->setFillsParent(true);

  if (!_dialogue.isShowing()) {
    _slot.clear();
    return;
  }
  const std::optional<std::string>& playerName = _state.playerName();
  SpeechBubbleSlot::Props slot;
  slot.anchor = SpeakerSpots::of(_state.characterType()).inBox(toQRectF(kCharacterRect));
  const TuvoZizozOverhang& overhang = _placement.overhang();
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
  placed->setFillsParent(true);
  placed->raise();
}

void OverlayScreen::layoutChildren() {
  engine::Component::layoutChildren();
  _tickerScope->setGeometry(toQRect(kCharacterRect));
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
  _dialogueEndedAt = getTuvoTime();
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
  if (auto sequence = _dialogueHelper.pickGreeting(_pools().greetings)) {
    _dialogue.play(std::move(*sequence));
  }
}

void OverlayScreen::_handleTuvoTap() {
  if (_dialogue.isShowing()) {
    _bubbleController.tap();
    return;
  }
  const engine::LocalDateTime now = getTuvoTime();
  if (_dialogueEndedAt && std::chrono::duration_cast<std::chrono::milliseconds>(
                              realTimeBetween(*_dialogueEndedAt, now)) < kTapGuard) {
    return;
  }
  TuvoZizozCharacterLayer* l = layer();
  const TuvoFlowType flow = l ? l->flowType() : TuvoFlowType::defaultIdleZizoz;
  const CompanionRest rest = _restPolicy.rest();
  // At night the tap starts or renews a night wake.
  _restPolicy.tapped(flow);

  if (flow == TuvoFlowType::asleep) {
    l->wakeFromSleep();
    return;
  }
  if (flow != TuvoFlowType::sleepyYawn && rest == CompanionRest::awake) {
    if (l) l->playHappyReaction();
    _startGreeting();
    return;
  }
  if (auto sequence = _dialogueHelper.sequenceForTap(_pools())) {
    _dialogue.play(std::move(*sequence));
  }
}

// ---------------------------------------------------------------------------------------------
// Rest poses

void OverlayScreen::_settle(bool naturalMoment) {
  TuvoZizozCharacterLayer* l = layer();
  if (!l || _dialogue.isShowing() || _walkController->walking()) return;
  if (const auto pose = _restPolicy.settle(l->flowType(), naturalMoment)) l->restInto(*pose);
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
  const TuvoZizozCharacterLayer* l = layer();
  return !_dialogue.isShowing() && _trayController->visible() &&
         !(l && _restPolicy.poseChangeDue(l->flowType()));
}

bool OverlayScreen::_walkMovesWindow() const {
  return _walkController->walking() && !_walkController->suspended();
}

void OverlayScreen::_onWalkStart(bool facingLeft, bool running) {
  if (TuvoZizozCharacterLayer* l = layer()) l->startWalking(facingLeft, running);
}

void OverlayScreen::_onWalkEnd() {
  // The check saves where the window ends up, whether it slides it or not: one save a walk.
  _placement.scheduleCheck();
  if (TuvoZizozCharacterLayer* l = layer()) l->returnTo();
}

// ---------------------------------------------------------------------------------------------
// Window

engine::Future<void> OverlayScreen::_initClickThrough() {
  // The screen may go while the host turns click-through on: then no rectangle follows.
  co_await _lifetime.guard(TuvoZizozOverlayChannel(*_services.messenger).enableClickThrough());
  co_await _reportInteractiveRegion();
}

engine::Future<void> OverlayScreen::_reportInteractiveRegion() {
  return TuvoZizozOverlayChannel(*_services.messenger).setInteractiveRect(kInteractiveRect);
}

engine::Future<TuvoZizozState> OverlayScreen::_stateWithWindowPosition(TuvoZizozState state) {
  // Not a guarded wait: the save goes on without the screen, with the state it started with.
  const engine::Lifetime::Token alive = _lifetime.token();
  const std::optional<engine::Point> p = co_await WindowPlacement::positionToStore(_services);
  // A character chosen while the position was on its way is kept: the screen's newest state
  // wins over the one the save started with.
  const TuvoZizozState& base = alive.alive() ? _state : state;
  if (!p) co_return base;
  co_return base.copyWith({.windowX = p->x, .windowY = p->y});
}

engine::Future<void> OverlayScreen::_persistCurrentState() {
  const engine::Lifetime::Token alive = _lifetime.token();
  const TuvoZizozSaves saves = _saves;
  const TuvoZizozState s = co_await _stateWithWindowPosition(_state);
  if (alive.alive()) _handOver(s);
  co_await saves.save(s);
}

void OverlayScreen::_onWindowEvent(engine::WindowEvent event) {
  switch (event) {
    case engine::WindowEvent::moved:
      // The slide's and the walk's own moves are the program's, not the user's.
      if (_placement.sliding() || _walkMovesWindow()) return;
      static_cast<void>(_persistCurrentState());
      _placement.scheduleCheck();
      return;
    case engine::WindowEvent::closeRequested:
      static_cast<void>(_closeWindow());
      return;
  }
}

void OverlayScreen::_onDragStart(engine::Point pressedAt) {
  static_cast<void>(_windowService->startDragging(pressedAt));
  // Where the window manager carries out the drag, the release goes to it; the check that waits
  // for the button to come up also ends the press.
  _placement.scheduleCheck();
}

void OverlayScreen::_onTrayEvent(const engine::TrayEvent& event) {
  _trayController->handleTrayEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Hide, show, character change, quit

engine::Future<void> OverlayScreen::_hideWindow() {
  // A walk ends with its own edge check (which saves) and its return to idle.
  _walkController->stop();
  co_await _lifetime.guard(setTuvoZizozWindowVisible(_services, false));
  co_await _lifetime.guard(_trayController->setVisible(false));
  // The ticker switch follows the menu's visibility.
  markNeedsBuild();
  co_await _persistCurrentState();
}

engine::Future<void> OverlayScreen::_showWindow() {
  co_await _lifetime.guard(keepTuvoZizozWindowOnScreen(_services));
  co_await _lifetime.guard(setTuvoZizozWindowVisible(_services, true));
  co_await _lifetime.guard(_trayController->setVisible(true));
  markNeedsBuild();
}

engine::Future<void> OverlayScreen::_selectCharacter(TuvoCharacterType type) {
  if (type == _state.characterType()) co_return;
  _dialogue.end();
  const TuvoZizozState s =
      _state.copyWith({.characterType = type, .variant = CharacterVariant::defaultt});
  _handOver(s);
  co_await _lifetime.guard(_saves.save(s));
  // The layer takes the new character's initial flow when the root's rebuild reaches it. The
  // rest pose comes after that, so that a night wake outlives the change.
  if (layer() && layer()->props().characterType != type) {
    co_await _lifetime.guard(_endOfNextFrame());
  }
  if (TuvoZizozCharacterLayer* l = layer()) l->resetFlow(_restPolicy.restPose());
  // The menu afresh: an entry chosen in the menu of the character before matches nothing.
  static_cast<void>(_trayController->syncMenu());
  _afterNextFrame([this] { _playIntroDialogue(); });
}

engine::Future<void> OverlayScreen::_quit() {
  // Held here: a quit that began still takes the icon away should the screen go meanwhile.
  const std::shared_ptr<engine::TrayService> tray = _trayService;
  engine::AppExit& exit = *_services.exit;
  // Quit always ends the process: a step that fails is logged with its reason, and the quit goes
  // on. The save logs its own failure (settings that cannot be written).
  co_await _persistCurrentState();
  std::exception_ptr failure;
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
  bool iconShown = false;
  std::exception_ptr failure;
  try {
    iconShown = co_await _lifetime.guard(_trayService->isIconShown());
  } catch (...) {
    failure = std::current_exception();
  }
  // Unsure whether the icon is there, quitting is the safe side: it saves, and nothing is left
  // running that the user cannot reach.
  if (failure) {
    engine::debugLog(engine::caughtErrorLine(
        "OverlayScreen: cannot tell whether the tray icon is shown: ", failure));
  }
  if (iconShown) {
    // Guarded too: a hide cut short by the screen's end ends this wait with it.
    co_await _lifetime.guard(_hideWindow());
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
