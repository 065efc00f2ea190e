#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/errors.h"

namespace engine {

// Platform services by name. The engine's view controller owns one and hands it to App in the
// EngineContext; the host registers its implementations in it at start-up and App takes them
// out once, at its start. Tests make their own and register fakes.
class PluginRegistry {
 public:
  template <typename T>
  void registerService(const std::string& name, std::shared_ptr<T> service) {
    _services[name] = Entry{std::type_index(typeid(T)), std::move(service)};
  }

  // The service registered under `name` as T, or nullptr when none is (or of another type).
  template <typename T>
  std::shared_ptr<T> lookup(const std::string& name) const {
    auto it = _services.find(name);
    if (it == _services.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.service);
  }

  // Like lookup, but a missing service is a StateError naming it.
  template <typename T>
  std::shared_ptr<T> require(const std::string& name) const {
    auto service = lookup<T>(name);
    if (!service) throw StateError("Platform service \"" + name + "\" is not registered");
    return service;
  }

  void unregister(const std::string& name) { _services.erase(name); }
  void clear() { _services.clear(); }

 private:
  struct Entry {
    std::type_index type = std::type_index(typeid(void));
    std::shared_ptr<void> service;
  };
  std::map<std::string, Entry> _services;
};

}  // namespace engine
