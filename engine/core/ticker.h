#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/change_notifier.h"
#include "engine/core/timer.h"

namespace engine {

// A switch over a part of the view tree: while it (or any switch above it) is off, every
// ticker made below it is muted. Must outlive the tickers and switches below it.
class TickerMode : public ChangeNotifier {
 public:
  explicit TickerMode(TickerMode* parent = nullptr);
  ~TickerMode() override;

  void setEnabled(bool enabled);
  bool ownEnabled() const { return _enabled; }
  // Enabled here and in every switch above.
  bool enabled() const { return _enabled && (!_parent || _parent->enabled()); }

 private:
  TickerMode* _parent;
  ListenerId _parentListener = 0;
  bool _enabled = true;
  bool _lastEffective = true;
};

// Calls back once per frame while active. Elapsed time counts from the frame of the first
// tick after `start()`. A muted ticker stays active but is not called back; unmuted, it
// resumes, and its elapsed time includes the muted stretch.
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
  // A frame callback is pending.
  bool scheduled() const { return _callbackId != 0; }

 private:
  void scheduleTick();
  void unscheduleTick();
  void tick(Duration timeStamp);

  Callback _onTick;
  TickerMode* _mode;
  ChangeNotifier::ListenerId _modeListener = 0;
  std::optional<Duration> _startTime;
  int _callbackId = 0;
  bool _active = false;
  bool _muted = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Hands out tickers; a view that owns animations is a ticker provider (`vsync`).
class TickerProvider {
 public:
  virtual ~TickerProvider() = default;
  virtual std::unique_ptr<Ticker> createTicker(Ticker::Callback onTick) = 0;
};

// A provider whose tickers follow one ticker switch (or none).
class SimpleTickerProvider : public TickerProvider {
 public:
  explicit SimpleTickerProvider(TickerMode* mode = nullptr) : _mode(mode) {}
  std::unique_ptr<Ticker> createTicker(Ticker::Callback onTick) override {
    return std::make_unique<Ticker>(std::move(onTick), _mode);
  }
  void setMode(TickerMode* mode) { _mode = mode; }

 private:
  TickerMode* _mode;
};

}  // namespace engine
