#pragma once

#include <utility>

#include "engine/core/app_lifecycle.h"

namespace engine {

// Observes an application's lifecycle for as long as it lives, or until `remove`. The
// lifecycle must outlive it.
class AppLifecycleObserver {
 public:
  AppLifecycleObserver(AppLifecycle& lifecycle, AppLifecycle::Observer observer)
      : _lifecycle(lifecycle), _id(lifecycle.addObserver(std::move(observer))) {}
  ~AppLifecycleObserver() { remove(); }
  AppLifecycleObserver(const AppLifecycleObserver&) = delete;
  AppLifecycleObserver& operator=(const AppLifecycleObserver&) = delete;

  void remove() {
    if (_id == 0) return;
    _lifecycle.removeObserver(_id);
    _id = 0;
  }

 private:
  AppLifecycle& _lifecycle;
  ChangeNotifier::ListenerId _id;
};

}  // namespace engine
