#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/change_notifier.h"
#include "engine/core/lifetime.h"
#include "engine/core/timer.h"

namespace engine {

// A switch over a part of the view tree: while it (or any switch above it) is off, every
// ticker made below it is muted.
//
// Tickers and child switches may outlive it (a running flow keeps a character's controller,
// and so its tickers, after the view and its switch went away): they hold only a weak
// reference, and when the switch is gone they keep the state it last gave them. A muted
// ticker stays muted for good, an unmuted one goes on ticking until its owner stops it.
class TickerMode : public ChangeNotifier {
 public:
  explicit TickerMode(TickerMode* parent = nullptr);
  ~TickerMode() override;

  void setEnabled(bool enabled);
  bool ownEnabled() const { return _enabled; }
  // Enabled here and in every switch above (as last heard from a switch above that is gone).
  bool enabled() const { return _enabled && _parentEnabled; }

  // Expires when this switch is destroyed.
  Lifetime::Token aliveToken() const { return _lifetime.token(); }

 private:
  void notifyIfChanged();

  TickerMode* _parent;
  Lifetime::Token _parentAlive;
  ListenerId _parentListener = 0;
  bool _enabled = true;
  bool _parentEnabled = true;
  bool _lastEffective = true;
  Lifetime _lifetime;
};

// Calls back once per frame while active. Elapsed time counts from the frame of the first
// tick after `start()`. A muted ticker stays active but is not called back; unmuted, it
// resumes, and its elapsed time includes the muted stretch. `mode` must be alive when the
// ticker is made; the ticker may outlive it (see TickerMode).
class Ticker {
 public:
  using Callback = std::function<void(Duration elapsed)>;

  explicit Ticker(Callback onTick, TickerMode* mode = nullptr);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Throws StateError when already active.
  void start();
  void stop();
  bool isActive() const { return _active; }
  bool isTicking() const { return _active && !_muted; }
  bool muted() const { return _muted; }
  void setMuted(bool muted);
  // Called after every change of `muted()`, with the ticker in its new state.
  void setMutedListener(std::function<void()> listener) { _mutedListener = std::move(listener); }
  // A frame callback is pending.
  bool scheduled() const { return _callbackId != 0; }

 private:
  void scheduleTick();
  void unscheduleTick();
  void tick(Duration timeStamp);

  Callback _onTick;
  std::function<void()> _mutedListener;
  // Valid only while `_modeAlive` has not expired.
  TickerMode* _mode;
  Lifetime::Token _modeAlive;
  ChangeNotifier::ListenerId _modeListener = 0;
  std::optional<Duration> _startTime;
  int _callbackId = 0;
  bool _active = false;
  bool _muted = false;
  Lifetime _lifetime;
};

// Hands out tickers; a view that owns animations is a ticker provider (`vsync`).
//
// Work that finishes later (a sheet that loads) and then wants a ticker checks
// `aliveToken()` first: it expires when the provider is destroyed (after the destructors of
// derived classes have run). A copy gets a token of its own.
class TickerProvider {
 public:
  virtual ~TickerProvider() = default;

  virtual std::unique_ptr<Ticker> createTicker(Ticker::Callback onTick) = 0;

  Lifetime::Token aliveToken() const { return _lifetime.token(); }

 private:
  Lifetime _lifetime;
};

// A provider whose tickers follow one ticker switch (or none). Once that switch is gone it
// hands out unmuted tickers that follow no switch.
class SimpleTickerProvider : public TickerProvider {
 public:
  explicit SimpleTickerProvider(TickerMode* mode = nullptr) { setMode(mode); }
  std::unique_ptr<Ticker> createTicker(Ticker::Callback onTick) override {
    return std::make_unique<Ticker>(std::move(onTick), _modeAlive.expired() ? nullptr : _mode);
  }
  void setMode(TickerMode* mode) {
    _mode = mode;
    _modeAlive = mode ? mode->aliveToken() : Lifetime::Token();
  }

 private:
  TickerMode* _mode = nullptr;
  Lifetime::Token _modeAlive;
};

}  // namespace engine
