#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// Something that tells listeners it changed. Listeners run in registration order, from a
// copy of the list taken when the notification starts, so adding or removing listeners
// during a notification affects the next one only (a listener removed meanwhile is skipped).
// Every `addListener` is a registration of its own, even of an equal callback.
class ChangeNotifier {
 public:
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;
  virtual ~ChangeNotifier() = default;

  ListenerId addListener(Listener listener);
  // Removes that one registration; unknown ids are ignored.
  void removeListener(ListenerId id);
  bool hasListeners() const { return !_listeners.empty(); }

  void notifyListeners();

 protected:
  // For a notifier that is done for good: nobody is called again unless added anew. Safe
  // during a notification (the listeners not yet called are skipped).
  void removeAllListeners() { _listeners.clear(); }

 private:
  struct Entry {
    ListenerId id;
    Listener listener;
  };
  std::vector<Entry> _listeners;
  ListenerId _nextId = 1;
};

// A value that notifies its listeners when it is set to something different.
template <typename T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T value) : _value(std::move(value)) {}

  const T& value() const { return _value; }
  void setValue(T value) {
    if (_value == value) return;
    _value = std::move(value);
    notifyListeners();
  }

 private:
  T _value;
};

}  // namespace engine
