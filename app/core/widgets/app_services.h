#pragma once

#include <QWidget>
#include <memory>

#include "engine/core/asset_bundle.h"

namespace engine {
class AppExit;
class AppLifecycle;
class BinaryMessenger;
class DisplayService;
class PreferenceStore;
class TrayService;
class WindowPixels;
class WindowService;
struct EngineContext;
}  // namespace engine

namespace tuvo {

class AppFonts;
class SpriteAtlasLoader;

// Everything App reaches outside itself, in one value: taken once from the EngineContext at App's
// start, handed to the root view, and read below it with `AppServices::of`. Nothing in App looks
// a service up anywhere else, so two engines (or two tests) in one process never see each
// other's services. A copy shares the services (they are pointers); asynchronous work that may
// outlive its view keeps a copy of what it needs.
struct AppServices {
  std::shared_ptr<engine::WindowService> window;
  std::shared_ptr<engine::DisplayService> displays;
  std::shared_ptr<engine::TrayService> tray;
  std::shared_ptr<engine::PreferenceStore> preferences;
  // Puts a character's frame changes straight into the window; none where the host has none.
  std::shared_ptr<engine::WindowPixels> pixels;
  // The messenger to the host; the overlay channel is built on it.
  engine::BinaryMessenger* messenger = nullptr;
  engine::AppLifecycle* lifecycle = nullptr;
  engine::AppExit* exit = nullptr;
  // The sheets, the icon and the font; the engine's bundle, next to the executable.
  engine::AssetBundle assets{engine::executableDirectory()};
  // The decoded sprite sheets, shared by every view that shows one.
  std::shared_ptr<SpriteAtlasLoader> atlases;
  // The fonts of `assets`, in Qt's font database before any view needs them.
  std::shared_ptr<const AppFonts> fonts;

  // The services of `context`, with a sprite-sheet cache of their own and the fonts of the
  // context's asset folder, registered now (App's start-up, before its window shows: this can
  // take seconds on a cold font cache). A platform service the
  // host has not registered is a StateError naming it ("Platform service \"preferences\" is
  // not registered"), as is a context without the engine's own parts.
  static AppServices fromContext(const engine::EngineContext& context);

  // The services of the nearest provider at or above `widget`; a StateError when there is none.
  static const AppServices& of(const QWidget* widget);
};

// What provides the services to the views below it: the root view, or an AppServicesScope.
class AppServicesProvider {
 public:
  explicit AppServicesProvider(AppServices services) : _services(std::move(services)) {}
  virtual ~AppServicesProvider() = default;
  AppServicesProvider(const AppServicesProvider&) = delete;
  AppServicesProvider& operator=(const AppServicesProvider&) = delete;

  const AppServices& appServices() const { return _services; }

 private:
  AppServices _services;
};

// A plain widget that provides services to its children: the home of views shown without the
// root view (tests, benchmarks).
class AppServicesScope : public QWidget, public AppServicesProvider {
 public:
  explicit AppServicesScope(AppServices services, QWidget* parent = nullptr)
      : QWidget(parent), AppServicesProvider(std::move(services)) {}
};

}  // namespace tuvo
