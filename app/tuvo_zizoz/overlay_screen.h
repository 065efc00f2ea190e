#pragma once

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/tuvo_zizoz/rest_pose_policy.h"
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "app/tuvo_zizoz/tuvo_zizoz_character_layer.h"
#include "app/tuvo_zizoz/tuvo_zizoz_dialogue_helper.h"
#include "app/tuvo_zizoz/tuvo_zizoz_state.h"
#include "app/tuvo_zizoz/tuvo_zizoz_tray.h"
#include "app/tuvo_zizoz/tuvo_zizoz_walk_controller.h"
#include "app/tuvo_zizoz/tuvo_zizoz_window.h"
#include "app/tuvo_zizoz/window_placement.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/dialogue/dialogue_pools.h"
#include "app/widgets/dialogue/dialogue_sequence_controller.h"
#include "app/widgets/dialogue/speech_bubble.h"
#include "app/widgets/dialogue/speech_bubble_slot.h"
#include "engine/core/app_exit.h"
#include "engine/core/clock.h"
#include "engine/core/lifetime.h"
#include "engine/core/timer.h"
#include "engine/platform/display_service.h"
#include "engine/platform/geometry.h"
#include "engine/platform/tray_service.h"
#include "engine/platform/window_service.h"
#include "engine/widgets/component.h"
#include "engine/widgets/gestures.h"
#include "engine/widgets/keyed_child.h"
#include "engine/widgets/ticker_mode_scope.h"

namespace tuvo {

struct OverlayScreenProps {
  TuvoZizozState state;
  // Hands a derived state to the root view, which rebuilds the screen with it.
  std::function<void(const TuvoZizozState&)> onStateChanged;
};

// The companion's only screen and the hub of the shell. It fills the 300 × 300 window, shows the
// character at the bottom and the speech bubble above it, takes the mouse (press, drag, tap on
// the character), and ties the rest together: it owns the dialogue, the bubble's controller, the
// tray menu, the walk, the rest-pose policy and the window's placement; it listens to the window,
// the tray icon, the dialogue and the time of day; it saves the companion state, and carries out
// hide, show, character change and quit.
//
// Everything runs on the UI thread; the asynchronous operations interleave at their waits and
// never touch the screen after it has gone.
class OverlayScreen : public engine::PropsComponent<OverlayScreenProps> {
 public:
  // The character's box (140 × 210, bottom centre) and its tap area, the only part of the
  // window that takes clicks; in window pixels. The tap area is the character's own
  // (TuvoCharacterComponent::tapArea) where the box puts it: 101, 153, 98 × 147.
  static constexpr double kCharacterHeight = 210;
  static constexpr engine::Rect kCharacterRect{80, 90, 220, 300};
  static constexpr engine::Rect kInteractiveRect = [] {
    const engine::Rect area = TuvoCharacterComponent::tapArea(kCharacterHeight);
    return engine::Rect{area.left + kCharacterRect.left, area.top + kCharacterRect.top,
                        area.right + kCharacterRect.left, area.bottom + kCharacterRect.top};
  }();
  static constexpr engine::Duration kRestCheckInterval = std::chrono::seconds(60);
  // Taps this soon after a dialogue ended are the user still clicking the bubble away.
  static constexpr std::chrono::milliseconds kTapGuard{100};
  // Kept free between the bubble and the screen's edge.
  static constexpr double kBubbleEdgeMargin = 8;
  static constexpr engine::Duration kTypingInterval = std::chrono::milliseconds(12);
  static constexpr engine::Duration kAutoAdvanceDelay = std::chrono::seconds(4);
  static constexpr int kQuitExitCode = 0;

  // Starts the screen: the tray menu and the walk, the window and tray listeners, close
  // interception, the dialogue and time-of-day listeners and the 60-second rest check; after
  // the first frame the intro line, click-through and the first keep-on-screen check.
  OverlayScreen(const Props& props, QWidget* parent);
  // Stops listening, cancels the timers, ends the walk without its callback and saves.
  ~OverlayScreen() override;
  OverlayScreen(const OverlayScreen&) = delete;
  OverlayScreen& operator=(const OverlayScreen&) = delete;

  // The state the screen works with: the one it was built with, or one it handed to the root
  // view since.
  const TuvoZizozState& state() const { return _state; }
  DialogueSequenceController& dialogue() { return _dialogue; }
  SpeechBubbleController& bubbleController() { return _bubbleController; }
  // The character layer (its "global key"); none before the first build.
  TuvoZizozCharacterLayer* layer() const { return _layer.get(); }
  TuvoZizozTrayController& trayController() { return *_trayController; }
  TuvoZizozWalkController& walkController() { return *_walkController; }
  // Which rest pose the character shows, and when it changes.
  RestPosePolicy& restPolicy() { return _restPolicy; }
  // Where the window is kept, and how far it sticks out of its screen.
  const WindowPlacement& placement() const { return _placement; }
  engine::PointerListener& pointerListener() { return *_pointerListener; }
  engine::TickerModeScope& tickerScope() { return *_tickerScope; }
  // The speech bubble's slot while a dialogue shows.
  SpeechBubbleSlot* bubbleSlot() const { return _slot.get(); }

 protected:
  // A new state from the root view replaces the one the screen works with.
  void didUpdateProps(const Props& old) override;
  void build() override;
  // The character's ticker switch on the character's box.
  void layoutChildren() override;

 private:
  // --- Tray menu actions ---
  engine::Future<void> _showWindow();
  engine::Future<void> _hideWindow();
  engine::Future<void> _selectCharacter(TuvoCharacterType type);
  // Saves, takes the icon off the tray and ends the process with exit code 0; a step that fails
  // is logged and the quit goes on.
  engine::Future<void> _quit();
  // The window was asked to close: it hides, and the tray icon's menu shows it again. While no
  // tray icon is shown nothing could, so then it quits as "Quit" does (and says so in the log).
  engine::Future<void> _closeWindow();

  // --- Character layer callbacks ---
  void _handleTuvoTap();
  void _handleWalkRequested();
  void _onPlainPoseEnded();
  // Makes a due rest-pose change (see RestPosePolicy::settle); not while a line shows or a walk
  // runs.
  void _settle(bool naturalMoment = false);

  // --- Dialogue ---
  void _onDialogueChanged();
  void _onDialogueEnded();
  void _playIntroDialogue();
  void _startGreeting();
  const DialoguePools& _pools() const;

  // --- Window ---
  engine::Future<void> _initClickThrough();
  engine::Future<void> _reportInteractiveRegion();
  engine::Future<void> _persistCurrentState();
  // The newest state with the window's position.
  engine::Future<TuvoZizozState> _stateWithWindowPosition(TuvoZizozState state);
  void _onWindowEvent(engine::WindowEvent event);
  void _onTrayEvent(const engine::TrayEvent& event);
  // The pointer left the tap slop of a press at `pressedAt` (screen coordinates): the window
  // follows it, keeping the offset at which it was grabbed.
  void _onDragStart(engine::Point pressedAt);

  // --- Walk callbacks ---
  bool _canWalk();
  void _onWalkStart(bool facingLeft, bool running);
  void _onWalkEnd();
  // A walk moves the window now (one that a press holds moves nothing).
  bool _walkMovesWindow() const;

  // Hands `state` to the root view and works with it from now on.
  void _handOver(const TuvoZizozState& state);
  // After the next frame, unless the screen has gone by then.
  void _afterNextFrame(std::function<void()> callback);
  // Completes after the next frame.
  engine::Future<void> _endOfNextFrame();
  // Ends the process through the engine's `exit`: the loop, the window and the tray go in order.
  static void _endProcess(engine::AppExit& exit, int exitCode);

  // App's services, from the root view.
  AppServices _services;
  TuvoZizozState _state;
  // Every save of the state goes through here: a failing save is logged once, not each time.
  TuvoZizozSaves _saves;
  std::shared_ptr<engine::WindowService> _windowService;
  std::shared_ptr<engine::TrayService> _trayService;
  std::shared_ptr<engine::DisplayService> _displayService;

  DialogueSequenceController _dialogue;
  SpeechBubbleController _bubbleController;
  RestPosePolicy _restPolicy;
  TuvoZizozDialogueHelper _dialogueHelper;
  std::unique_ptr<TuvoZizozTrayController> _trayController;
  std::unique_ptr<TuvoZizozWalkController> _walkController;
  WindowPlacement _placement;
  engine::Timer _restTimer;
  // The time, by the local clock, at which the last dialogue ended (for the tap guard).
  std::optional<engine::LocalDateTime> _dialogueEndedAt;

  engine::ChangeNotifier::ListenerId _dialogueListener = 0;
  std::uint64_t _restListener = 0;
  engine::WindowService::ListenerId _windowListener = 0;
  engine::TrayService::ListenerId _trayListener = 0;
  engine::DisplayService::ListenerId _displayListener = 0;
  // A new key for every dialogue played: each gets a slot of its own.
  int _dialogueNumber = 0;

  engine::PointerListener* _pointerListener = nullptr;  // child
  engine::TapGesture* _dragGesture = nullptr;           // child
  engine::TickerModeScope* _tickerScope = nullptr;      // child
  engine::KeyedChild<TuvoZizozCharacterLayer> _layer;
  engine::KeyedChild<SpeechBubbleSlot> _slot;

  // Ends when the screen goes: its asynchronous work ends where it waits (`guard`); only the
  // save goes on without the screen.
  engine::Lifetime _lifetime;
};

}  // namespace tuvo
