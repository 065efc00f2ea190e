#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/core/animations/sprite_atlas.h"
#include "app/core/widgets/app_fonts.h"
#include "app/core/widgets/app_services.h"
#include "engine/core/app_exit.h"
#include "engine/core/app_lifecycle.h"
#include "engine/core/asset_bundle.h"
#include "engine/platform/binary_messenger.h"

namespace tuvo::test {

// The fonts of the test program's own asset folder, registered once for the whole program: Qt's
// application fonts belong to the process, and each registration makes Qt read its font list
// again.
inline std::shared_ptr<const AppFonts> bundledFonts() {
  static const std::shared_ptr<const AppFonts> fonts =
      std::make_shared<const AppFonts>(engine::AssetBundle(engine::executableDirectory()));
  return fonts;
}

// What App's services point to, owned by one test: the lifecycle, the exit (no quitter: a quit
// is only recorded as the requested code), a sprite-sheet cache of its own, the assets of a
// folder (by default the folder holding the test executable) and the fonts of the test
// program's folder (a test may set others). `services()` hands them out with
// the runtime's messenger; a test that needs platform services adds its fakes to the value.
class TestServices {
 public:
  explicit TestServices(engine::BinaryMessenger& messenger,
                        const std::string& assetRoot = engine::executableDirectory())
      : assets(assetRoot), _messenger(messenger) {}
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  AppServices services() {
    AppServices services;
    services.messenger = &_messenger;
    services.lifecycle = &lifecycle;
    services.exit = &exit;
    services.assets = assets;
    services.atlases = atlases;
    services.fonts = fonts;
    return services;
  }
  // The same with the platform services a test holds.
  AppServices services(std::shared_ptr<engine::WindowService> window,
                       std::shared_ptr<engine::DisplayService> displays,
                       std::shared_ptr<engine::TrayService> tray,
                       std::shared_ptr<engine::PreferenceStore> preferences) {
    AppServices with = services();
    with.window = std::move(window);
    with.displays = std::move(displays);
    with.tray = std::move(tray);
    with.preferences = std::move(preferences);
    return with;
  }

  engine::AppLifecycle lifecycle;
  engine::AppExit exit;
  engine::AssetBundle assets;
  std::shared_ptr<SpriteAtlasLoader> atlases = std::make_shared<SpriteAtlasLoader>();
  std::shared_ptr<const AppFonts> fonts = bundledFonts();

 private:
  engine::BinaryMessenger& _messenger;
};

}  // namespace tuvo::test
