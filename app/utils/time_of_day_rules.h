#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/utils/time_utils.h"
#include "engine/core/app_lifecycle.h"
#include "engine/core/clock.h"
#include "engine/core/timer.h"

namespace tuvo {

// The companion's day: awake by day, sleepy in the evening, asleep at night.
enum class CompanionRest { awake, sleepy, asleep };

// "CompanionRest.awake" and so on.
const char* toString(CompanionRest rest);

// By the hour alone: 22:00 to 6:59 asleep, 7:00 to 19:59 awake, 20:00 to 21:59 sleepy.
CompanionRest companionRestAt(engine::LocalDateTime time);

// A value that follows the local wall clock, with listeners that are told when it changes.
//
// While somebody listens, the rule keeps one timer armed for the next whole hour at which the
// value changes, and follows the application lifecycle it is given: when the application comes
// back it checks at once (a change may have fallen into the time away); while it is paused its
// timer is off. Listeners are called without arguments, from a copy of the list, so a listener that
// adds or removes listeners changes the next announcement only.
template <typename T>
class TimeOfDayRule {
 public:
  using Compute = std::function<T(engine::LocalDateTime)>;
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  // `lifecycle`, when given, must outlive the rule's watching.
  explicit TimeOfDayRule(Compute compute, engine::AppLifecycle* lifecycle = nullptr)
      : _compute(std::move(compute)), _lifecycle(lifecycle) {}
  ~TimeOfDayRule() {
    if (isWatching()) _unwatch();
  }
  TimeOfDayRule(const TimeOfDayRule&) = delete;
  TimeOfDayRule& operator=(const TimeOfDayRule&) = delete;

  // The value for now, computed afresh on every read.
  T value() const { return _compute(getTuvoTime()); }

  // Every call is a registration of its own, also of the same callback.
  ListenerId addListener(Listener listener) {
    const ListenerId id = _nextListenerId++;
    _listeners.emplace_back(id, std::move(listener));
    if (_listeners.size() == 1) _watch();
    return id;
  }

  // Removes that registration; an unknown id changes nothing.
  void removeListener(ListenerId id) {
    for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
      if (it->first != id) continue;
      _listeners.erase(it);
      if (_listeners.empty()) _unwatch();
      return;
    }
  }

  bool isWatching() const { return !_listeners.empty(); }

  // The value last announced, or found when watching began; none before that.
  const std::optional<T>& lastValue() const { return _last; }

  // Looks at the clock and tells the listeners when the value changed; re-arms the timer.
  void check() {
    if (_listeners.empty()) return;
    const T v = _compute(getTuvoTime());
    if (!_last || !(v == *_last)) {
      _last = v;
      const auto listeners = _listeners;
      for (const auto& [id, listener] : listeners) listener();
    }
    if (isWatching()) _arm();
  }

  // The first whole hour after `time` at which the value differs from the value at `time`. A
  // value that stays the same for the next 24 hours gives the last hour looked at, so a watching
  // rule looks again a day later instead of spinning.
  engine::LocalDateTime nextChange(engine::LocalDateTime time) const {
    using namespace std::chrono;
    const T v = _compute(time);
    const auto day = floor<days>(time);
    const auto hour = floor<hours>(time - day);
    for (int i = 1; i <= 24; ++i) {
      const engine::LocalDateTime candidate = day + hour + hours(i);
      if (!(_compute(candidate) == v)) return candidate;
    }
    return day + hour + hours(24);
  }

  void didChangeAppLifecycleState(engine::AppLifecycleState state) {
    if (state == engine::AppLifecycleState::resumed) {
      check();
    } else if (state == engine::AppLifecycleState::paused) {
      _changeTimer.cancel();
    }
  }

 private:
  void _watch() {
    _last = _compute(getTuvoTime());
    _observe();
    _arm();
  }

  void _unwatch() {
    _changeTimer.cancel();
    _changeTimer = engine::Timer();
    _stopObserving();
  }

  void _observe() {
    if (!_lifecycle) return;
    _lifecycleObserver = _lifecycle->addObserver(
        [this](engine::AppLifecycleState state) { didChangeAppLifecycleState(state); });
  }

  void _stopObserving() {
    if (_lifecycleObserver && _lifecycle) _lifecycle->removeObserver(*_lifecycleObserver);
    _lifecycleObserver.reset();
  }

  void _arm() {
    _changeTimer.cancel();
    const engine::LocalDateTime now = getTuvoTime();
    _changeTimer =
        engine::Timer::oneShot(realTimeBetween(now, nextChange(now)), [this] { check(); });
  }

  Compute _compute;
  engine::AppLifecycle* _lifecycle;
  std::vector<std::pair<ListenerId, Listener>> _listeners;
  ListenerId _nextListenerId = 1;
  engine::Timer _changeTimer;
  std::optional<T> _last;
  std::optional<engine::ChangeNotifier::ListenerId> _lifecycleObserver;
};

}  // namespace tuvo
