/*
 * Checks QtWindowService's position handling on an offscreen QWidget, and runs the non-finite
 * checks against the fake window service too so both behave alike. A non-finite coordinate is
 * refused with an invalid-argument message and the earlier position is kept. Coordinates outside
 * ±32767 are clamped to that bound instead of wrapping.
 */
#include "engine/qt/qt_window_service.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <limits>

#include "engine/testing/fake_runtime.h"
#include "engine/testing/fake_window_service.h"

using namespace engine;

namespace {

// Expects getPosition to have completed already when it returns, then takes its value.
Point positionOf(WindowService& service) {
  Future<Point> position = service.getPosition();
  EXPECT_TRUE(position.isCompleted() && !position.isFailed());
  return position.state()->slot().get();
}

// The window service over a real (offscreen) window and the fake that stands in for it.
class WindowPositionTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the implementation: true builds the fake, false wraps the real window.
  WindowPositionTest() {
    if (GetParam()) {
      service = std::make_unique<test::FakeWindowService>();
    } else {
      service = std::make_unique<QtWindowService>(&window);
    }
  }

  // Members are destroyed in reverse order, so the service goes before the window it points to and
  // before the runtime.
  test::FakeRuntime rt;
  QWidget window;
  std::unique_ptr<WindowService> service;
};

TEST_P(WindowPositionTest, APositionThatIsNotFiniteIsRefusedAndTheWindowStays) {
  // A starting position with a fractional x makes it clear that a refused move changes nothing.
  ASSERT_FALSE(service->setPosition({120.25, 40}).isFailed());
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::pair<Point, std::string> cases[] = {{{nan, 0}, "(nan, 0)"},
                                                 {{0, nan}, "(0, nan)"},
                                                 {{inf, 5}, "(inf, 5)"},
                                                 {{5, -inf}, "(5, -inf)"}};
  for (const auto& [position, text] : cases) {
    auto move = service->setPosition(position);
    move.ignore();
    ASSERT_TRUE(move.isFailed()) << text;
    EXPECT_EQ(describeException(move.errorOrNull()),
              "Invalid argument(s): Window position is not finite: " + text);
    EXPECT_EQ(positionOf(*service), (Point{120.25, 40})) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(QtAndFake, WindowPositionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "fake" : "qt");
                         });

TEST(QtWindowServiceTest, APositionBeyondWhatX11AddressesStaysOnItsSideInsteadOfWrappingRound) {
  test::FakeRuntime rt;
  QWidget window;
  QtWindowService service(&window);
  // At a ratio of 1 the logical coordinates equal device pixels, so the clamp bounds apply as
  // written.
  ASSERT_EQ(window.devicePixelRatioF(), 1.0);
  // 3e9 and 1e308 clamp to 32767, -3e9 and -40000.5 to -32767, and each stays on its own side of
  // zero. -32767.25 reads back unchanged, fraction included.
  const std::pair<Point, Point> cases[] = {
      {{3e9, -3e9}, {32767, -32767}},
      {{1e308, 40}, {32767, 40}},
      {{-40000.5, 32767}, {-32767, 32767}},
      {{-32767.25, 12.5}, {-32767.25, 12.5}},  // within reach: read back as asked
  };
  for (const auto& [asked, read] : cases) {
    ASSERT_FALSE(service.setPosition(asked).isFailed()) << toString(asked);
    EXPECT_EQ(positionOf(service), read) << toString(asked);
  }
}

}  // namespace
