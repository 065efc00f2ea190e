#pragma once

#include <utility>

#include "engine/core/app_lifecycle.h"

namespace engine {

// Observes the application's lifecycle for as long as it lives.
class AppLifecycleObserver {
 public:
  explicit AppLifecycleObserver(AppLifecycle::Observer observer)
      : _id(AppLifecycle::instance().addObserver(std::move(observer))) {}
  ~AppLifecycleObserver() { remove(); }
  AppLifecycleObserver(const AppLifecycleObserver&) = delete;
  AppLifecycleObserver& operator=(const AppLifecycleObserver&) = delete;

  void remove() {
    if (_id == 0) return;
    AppLifecycle::instance().removeObserver(_id);
    _id = 0;
  }

 private:
  ChangeNotifier::ListenerId _id;
};

}  // namespace engine
