/*
 * Checks that App-side views find their services only through the provider above them, that
 * `AppServices::fromContext` takes each platform service from the registry, lifecycle and exit of
 * the context it is given, and that two roots in one process stay apart. `OtherHost` plays the
 * second engine: its own fakes and its own `TestServices` on the same runtime messenger. The
 * fixture's `services()` stands for the first host, so equality against its `window`, `tray` or
 * `store` tells which host a view or root actually used.
 */
#include "app/core/widgets/app_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/tuvo_zizoz/overlay_screen.h"
#include "app/tuvo_zizoz/tuvo_zizoz_app.h"
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "engine/core/errors.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

using fixtures::MovingWindowService;

// One more set of platform fakes and App-side services, as a second engine in the same process
// would hand them.
struct OtherHost {
  // Only the messenger is shared with the fixture; the lifecycle, exit, atlas cache and fakes are
  // this host's own.
  explicit OtherHost(BinaryMessenger& messenger) : own(messenger) {}

  // The four fakes go out with own's lifecycle and exit, a sprite-sheet cache of its own and the
  // process-wide bundled fonts.
  AppServices services() { return own.services(window, displays, tray, store); }

  std::shared_ptr<MovingWindowService> window = std::make_shared<MovingWindowService>();
  std::shared_ptr<engine::test::FakeDisplayService> displays =
      std::make_shared<engine::test::FakeDisplayService>();
  std::shared_ptr<engine::test::FakeTrayService> tray =
      std::make_shared<engine::test::FakeTrayService>();
  std::shared_ptr<engine::test::FakePreferenceStore> store =
      std::make_shared<engine::test::FakePreferenceStore>();
  tuvo::test::TestServices own;
};

class AppServicesTest : public fixtures::ShellFixture {
 protected:
  // Set before any test hands out services, so every check against `window` below compares with
  // this moving fake.
  AppServicesTest() { window = std::make_shared<MovingWindowService>(); }

  // Builds a root with the empty character at `position`, before its first frame; the caller pumps
  // that frame.
  static std::unique_ptr<TuvoZizozApp> root(AppServices services, Point position) {
    auto app = std::make_unique<TuvoZizozApp>(
        TuvoZizozApp::Props{TuvoZizozState(TuvoCharacterType::empty, CharacterVariant::defaultt,
                                           std::nullopt, position.x, position.y)},
        std::move(services), nullptr);
    app->resize(300, 300);
    return app;
  }
};

TEST_F(AppServicesTest, AViewReadsTheServicesOfTheNearestProviderAboveItAndWithoutOneFails) {
  OtherHost other(rt.messenger());
  AppServicesScope outer(services());
  // Qt parents own these widgets, so when `outer` is destroyed at the end of the test it deletes
  // `inner` and the widgets nested in it.
  auto* inner = new AppServicesScope(other.services(), &outer);
  // Two plain widgets deep, so the lookup has to walk past a parent that is no provider.
  auto* inInner = new QWidget(new QWidget(inner));
  auto* inOuter = new QWidget(&outer);

  EXPECT_EQ(AppServices::of(inInner).window, other.window);
  EXPECT_EQ(AppServices::of(inInner).lifecycle, &other.own.lifecycle);
  // A provider's own services are also what the provider itself reads.
  EXPECT_EQ(AppServices::of(inner).tray, other.tray);
  EXPECT_EQ(AppServices::of(inOuter).window, window);
  EXPECT_EQ(AppServices::of(inOuter).atlases, own.atlases);

  // With no scope anywhere above, the lookup throws a `StateError` instead of handing out empty
  // services.
  QWidget alone;
  try {
    AppServices::of(&alone);
    ADD_FAILURE() << "a view without a provider read services";
  } catch (const StateError& error) {
    EXPECT_EQ(std::string(error.what()), "No AppServices above this view");
  }
}

TEST_F(AppServicesTest, TheServicesComeFromTheContextTheyAreTakenFromAndNoOther) {
  QWidget view;
  const EngineContext first = engineContext(&view);
  OtherHost other(rt.messenger());
  PluginRegistry otherRegistry;
  otherRegistry.registerService<WindowService>(kWindowServiceName, other.window);
  otherRegistry.registerService<DisplayService>(kDisplayServiceName, other.displays);
  otherRegistry.registerService<TrayService>(kTrayServiceName, other.tray);
  otherRegistry.registerService<PreferenceStore>(kPreferenceStoreName, other.store);
  // A copy of `first`, so only the plugins, lifecycle and exit set below differ between the two
  // contexts.
  EngineContext second = first;
  second.plugins = &otherRegistry;
  second.lifecycle = &other.own.lifecycle;
  second.exit = &other.own.exit;

  const AppServices a = AppServices::fromContext(first);
  const AppServices b = AppServices::fromContext(second);
  EXPECT_EQ(a.window, window);
  EXPECT_EQ(a.displays, displays);
  EXPECT_EQ(a.tray, tray);
  EXPECT_EQ(a.preferences, store);
  EXPECT_EQ(a.exit, &own.exit);
  EXPECT_EQ(b.window, other.window);
  EXPECT_EQ(b.displays, other.displays);
  EXPECT_EQ(b.tray, other.tray);
  EXPECT_EQ(b.preferences, other.store);
  EXPECT_EQ(b.lifecycle, &other.own.lifecycle);
  EXPECT_EQ(b.exit, &other.own.exit);
  ASSERT_TRUE(a.atlases && b.atlases);
  // Each `fromContext` call creates its own atlas cache, even from contexts that share everything
  // else.
  EXPECT_NE(a.atlases, b.atlases) << "each start has a sprite-sheet cache of its own";

  // A service the other host never registered is missing there, whatever the first one has.
  otherRegistry.unregister(kTrayServiceName);
  try {
    AppServices::fromContext(second);
    ADD_FAILURE() << "services without a tray";
  } catch (const StateError& error) {
    EXPECT_EQ(std::string(error.what()), "Platform service \"tray_icon\" is not registered");
  }
}

// Two companions in one process, as two engines would run them: each screen puts its icon on
// its own tray, guards its own window, saves to its own store and quits through its own exit.
TEST_F(AppServicesTest, TwoRootsInOneProcessEachUseOnlyTheServicesTheyWereHanded) {
  OtherHost other(rt.messenger());
  window->position = {100, 100};
  other.window->position = {700, 500};
  // The two windows start apart, at x 100 and x 700, so each store's saved x shows which window it
  // came from.
  auto first = root(services(), window->position);
  auto second = root(other.services(), other.window->position);
  rt.pumpFrame();
  // Gives the answers to the host calls made during the first frame.
  rt.elapse(0ms);

  OverlayScreen& a = *first->screen();
  OverlayScreen& b = *second->screen();
  EXPECT_EQ(AppServices::of(&a).window, window);
  EXPECT_EQ(AppServices::of(b.layer()).window, other.window);
  EXPECT_TRUE(window->preventClose);
  EXPECT_TRUE(other.window->preventClose);
  EXPECT_EQ(tray->calls.front(), "setIcon(assets/icon/tray_dravit_squint.png)");
  EXPECT_EQ(other.tray->calls.front(), "setIcon(assets/icon/tray_dravit_squint.png)");
  // One icon set per tray: neither root touched the other's tray.
  EXPECT_EQ(tray->callsStartingWith("setIcon").size(), 1u);
  EXPECT_EQ(other.tray->callsStartingWith("setIcon").size(), 1u);

  // The second quits: its position goes to its own store, its icon goes, its exit is asked.
  const auto quit = other.tray->itemWithKey("quit");
  ASSERT_TRUE(quit.has_value());
  other.tray->simulateMenuItemClick(quit->id);
  // Pumps in 1 ms steps, for at most a second, until the second exit records a code.
  for (int ms = 0; ms < 1000 && !other.own.exit.requestedExitCode(); ++ms) rt.pump(1ms);
  EXPECT_EQ(other.store->getDouble(TuvoZizozBootstrap::kWindowXKey), 700);
  EXPECT_TRUE(other.tray->destroyed);
  EXPECT_EQ(other.own.exit.requestedExitCode(), 0);
  EXPECT_FALSE(tray->destroyed);
  EXPECT_EQ(own.exit.requestedExitCode(), std::nullopt);
  // The first store never got 700; it may hold 100 from a keep-on-screen save, or nothing.
  EXPECT_NE(store->getDouble(TuvoZizozBootstrap::kWindowXKey), std::optional<double>(700));

  // The desktop's request to end, given to the first one's exit, ends the first one.
  own.exit.notifyQuitRequested();
  rt.pump(50ms);
  EXPECT_EQ(own.exit.requestedExitCode(), 0);
  EXPECT_TRUE(tray->destroyed);
  EXPECT_EQ(store->getDouble(TuvoZizozBootstrap::kWindowXKey), 100);

  // Drops both roots, then runs the microtasks their ends queued while the fakes still exist.
  second.reset();
  first.reset();
  rt.loop().flushMicrotasks();
}

}  // namespace
