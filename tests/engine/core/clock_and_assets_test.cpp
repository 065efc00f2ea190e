/*
 * Tests the FakeRuntime's settable local clock and AssetBundle loading from a directory on disk.
 * Virtual time moves the local date across a year boundary, down to the microsecond. Assets load
 * by a path relative to the bundle root through futures that settle only when microtasks are
 * flushed, and paths that leave the root are refused with AssetError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/asset_bundle.h"
#include "engine/core/clock.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

TEST(FakeClockTest, LocalTimeIsSettableAndMovesWithVirtualTime) {
  test::FakeRuntime rt;
  rt.clock().setLocalNow(makeLocalDateTime(2026, 12, 31, 23, 59, 59));
  // Worked example: 23:59:59 plus 1.5 s is 2027-01-01 00:00:00 with 500,000 microseconds.
  rt.elapse(1500ms);
  const auto f = fieldsOf(Clock::current().localNow());
  EXPECT_EQ(f.year, 2027);
  EXPECT_EQ(f.month, 1);
  EXPECT_EQ(f.day, 1);
  EXPECT_EQ(f.hour, 0);
  EXPECT_EQ(f.second, 0);
  EXPECT_EQ(f.microsecond, 500'000);
}

TEST(AssetBundleTest, LoadsByAssetPathAndNamesTheMissingPath) {
  test::FakeRuntime rt;
  const auto dir = std::filesystem::temp_directory_path() / "tuvo_asset_test";
  std::filesystem::create_directories(dir / "assets");
  std::ofstream(dir / "assets" / "a.txt") << "hello";
  AssetBundle bundle(dir.string());

  std::string text;
  bundle.loadString("assets/a.txt").then([&](const std::string& s) { text = s; });
  std::string error;
  bundle.load("assets/missing.png")
      .then([](const Bytes&) {}, [&](std::exception_ptr e) { error = describeException(e); });
  // Neither load settles until the queued microtasks run.
  rt.loop().flushMicrotasks();
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(error, "Unable to load asset: \"assets/missing.png\"");
  // A path climbing out with .. and an absolute path are both refused.
  EXPECT_THROW(bundle.readBytes("../etc/passwd"), AssetError);
  EXPECT_THROW(bundle.readBytes("/etc/passwd"), AssetError);
  std::filesystem::remove_all(dir);
}

}  // namespace
