#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/future.h"

namespace engine {

// Listeners of one kind of event. They are told in registration order; a listener removed
// while an event is being delivered (itself included) is skipped for the rest of it. A
// listener that throws is reported as an unhandled error, as a failing task of the loop is,
// and the event goes on to the next listener: the failure neither silences the others nor
// unwinds into the code (often a Qt signal) that dispatched the event.
template <typename Event>
class EventListeners {
 public:
  using Listener = std::function<void(const Event&)>;
  using ListenerId = std::uint64_t;

  ListenerId add(Listener listener) {
    const ListenerId id = _nextId++;
    _listeners.emplace(id, std::move(listener));
    return id;
  }
  void remove(ListenerId id) { _listeners.erase(id); }
  bool empty() const { return _listeners.empty(); }

  void dispatch(const Event& event) {
    std::vector<ListenerId> ids;
    for (const auto& [id, listener] : _listeners) ids.push_back(id);
    for (ListenerId id : ids) {
      auto it = _listeners.find(id);
      if (it == _listeners.end()) continue;
      Listener listener = it->second;  // the listener may remove itself while it runs
      try {
        listener(event);
      } catch (...) {
        reportUnhandledError(std::current_exception());
      }
    }
  }

 private:
  std::map<ListenerId, Listener> _listeners;
  ListenerId _nextId = 1;
};

}  // namespace engine
