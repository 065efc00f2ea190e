/*
 * Exercises a loader that decodes a sheet image and a JSON frame list into one shared,
 * reference-counted atlas per image path. The fixture writes PNG and JSON files into a temporary
 * directory and uses it as the asset bundle. Requests go through fromAssets and settle only when
 * the fake runtime's microtasks are flushed. Each settled handle holds one reference to the sheet.
 * The fixture's destructor requires that, after every test, the loader holds no sheet, has no load
 * in flight and counts no live image. The tests cover joined and later requests, failures and
 * retries, malformed input, frame lookups, and moving handles.
 */
#include "app/core/animations/sprite_atlas.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>

#include "engine/core/errors.h"
#include "engine/testing/fake_runtime.h"

namespace tuvo {
namespace {

// A sheet of 64 × 48 pixels with two frames side by side, and frame lists good and bad.
class SpriteAtlasTest : public ::testing::Test {
 protected:
  // bundle is declared after dir, so the temporary directory already exists when its path is read
  // here.
  SpriteAtlasTest() : bundle(dir.path().toStdString()) {
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Both images are blank and 64 × 48; other.png only supplies a second, separate sheet key.
    image.save(dir.filePath("sheet.png"), "PNG");
    image.save(dir.filePath("other.png"), "PNG");
    // Text under a .png name, so decoding it fails.
    write("broken.png", "not a png at all");
    write("sheet.json", kTwoFrames);
    // A one-frame list that lets a test tell which frame list a joined request actually got.
    write("one.json", R"({"sprites": [{"x": 0, "y": 0, "width": 8, "height": 8}]})");
  }
  ~SpriteAtlasTest() override {
    // Flushed first so that pending settlements, including those of dropped futures, give their
    // references back before the counts are read.
    rt.loop().flushMicrotasks();
    // Every test gives back what it took: the registry and the image count end clean.
    EXPECT_EQ(atlases.heldCount(), 0u);
    EXPECT_EQ(atlases.loadingCount(), 0u);
    EXPECT_EQ(atlases.liveImageCount(), 0u);
  }

  // The second frame starts at 32.5 and is 31.5 wide, so it ends at exactly 64, the sheet's right
  // edge. The extra "meta" and "name" keys do not stop the load.
  static constexpr const char* kTwoFrames =
      R"({"meta": 1, "sprites": [{"x": 0, "y": 0, "width": 32, "height": 48, "name": "a"},
                                {"x": 32.5, "y": 0, "width": 31.5, "height": 48}]})";

  void write(const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  engine::Future<SpriteAtlasHandle> load(const std::string& image = "sheet.png",
                                         const std::string& json = "sheet.json") {
    return atlases.fromAssets(bundle, image, json);
  }
  // Takes the handle out of a settled request.
  SpriteAtlasHandle valueOf(const engine::Future<SpriteAtlasHandle>& f) {
    // A request settles only when the queued microtasks run.
    rt.loop().flushMicrotasks();
    EXPECT_TRUE(f.isCompleted());
    if (!f.isCompleted() || f.isFailed()) return {};
    // Moving the handle out passes its reference to the caller.
    return std::move(*f.state()->slot().value);
  }
  // The failure's kind and message.
  std::string failureOf(const engine::Future<SpriteAtlasHandle>& f) {
    // The failure is claimed before the flush lets the future settle.
    f.ignore();
    rt.loop().flushMicrotasks();
    if (!f.isFailed()) return "no failure";
    try {
      // Only EngineError is caught; any other exception leaves the test through this helper.
      std::rethrow_exception(f.errorOrNull());
    } catch (const engine::EngineError& e) {
      return e.describe();
    }
  }

  // Members are destroyed in reverse order, so the runtime outlives the loader, the directory and
  // the bundle.
  engine::test::FakeRuntime rt;
  SpriteAtlasLoader atlases;
  QTemporaryDir dir;
  engine::AssetBundle bundle;
};

TEST_F(SpriteAtlasTest, ASheetLoadsIntoFrameRectanglesInArrayOrder) {
  SpriteAtlasHandle atlas = valueOf(load());
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas.imagePath(), "sheet.png");
  EXPECT_EQ(atlas->image().size(), QSize(64, 48));
  // Converted once at load, so painting never converts.
  EXPECT_EQ(atlas->image().format(), QImage::Format_ARGB32_Premultiplied);
  // Rectangles read as left, top, right, bottom: x 32.5 plus width 31.5 gives right 64, and height
  // 48 gives bottom 48.
  EXPECT_EQ(atlas->frameRects(),
            (std::vector<FrameRect>{{0, 0, 32, 48}, {32.5, 0, 64, 48}}));  // touches the edge
  EXPECT_EQ(atlases.liveImageCount(), 1u);
  // The count belongs to each loader, so a fresh loader sees none of this image.
  EXPECT_EQ(SpriteAtlasLoader().liveImageCount(), 0u);  // counted by the loader that decoded it
  // Dropping the only handle frees the image.
  atlas.reset();
  EXPECT_EQ(atlases.liveImageCount(), 0u);
}

TEST_F(SpriteAtlasTest, RequestsDuringOneLoadShareItAndTheLastReleaseFreesTheImage) {
  auto first = load();
  // The sheet is already loading, so this request joins that load instead of starting another.
  auto second = load("sheet.png", "one.json");  // joins: the first request's frame list wins
  EXPECT_TRUE(atlases.isLoading("sheet.png"));
  // While the sheet loads, take returns an empty handle and adds no reference.
  EXPECT_FALSE(atlases.take("sheet.png"));  // not held while loading
  SpriteAtlasHandle a = valueOf(first);
  SpriteAtlasHandle b = valueOf(second);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  // Two frames come from sheet.json; one.json would have given one.
  EXPECT_EQ(a->frameRects().size(), 2u);
  EXPECT_EQ(atlases.liveImageCount(), 1u);
  // Each of the two waiters got its own reference.
  EXPECT_EQ(atlases.refCount("sheet.png"), 2);
  EXPECT_FALSE(atlases.isLoading("sheet.png"));

  // A later request is served synchronously from the held sheet.
  auto third = load("sheet.png", "one.json");
  // Completed before any flush, so the held sheet served it at once.
  EXPECT_TRUE(third.isCompleted());
  SpriteAtlasHandle c = valueOf(third);
  EXPECT_EQ(c.get(), a.get());
  EXPECT_EQ(atlases.refCount("sheet.png"), 3);

  // A ref keeps the atlas object readable without counting as a reference: after a and b are
  // released, c's reference is the only one left.
  const SpriteAtlasRef atlas = a.atlas();
  a.reset();
  b.reset();
  b.reset();  // an empty handle gives nothing back
  EXPECT_FALSE(atlas->disposed());
  EXPECT_EQ(atlases.refCount("sheet.png"), 1);
  c.reset();
  // The last release disposes the atlas and empties its image.
  EXPECT_TRUE(atlas->disposed());
  EXPECT_TRUE(atlas->image().isNull());
  EXPECT_EQ(atlases.refCount("sheet.png"), 0);
}

TEST_F(SpriteAtlasTest, TakeCountsAReferenceOnlyForAHeldSheet) {
  // Nothing is held yet, so take adds no reference.
  EXPECT_FALSE(atlases.take("sheet.png"));
  EXPECT_EQ(atlases.refCount("sheet.png"), 0);
  SpriteAtlasHandle atlas = valueOf(load());
  SpriteAtlasHandle taken = atlases.take("sheet.png");
  EXPECT_EQ(taken.get(), atlas.get());
  // Taking a held sheet adds one reference to the loaded handle's one.
  EXPECT_EQ(atlases.refCount("sheet.png"), 2);
  taken.reset();
  EXPECT_FALSE(atlas->disposed());
}

TEST_F(SpriteAtlasTest, AFailedLoadFailsEveryWaiterWithTheSameErrorAndTheNextRequestRetries) {
  // "{}" has no "sprites" array, so the load that a starts fails.
  write("late.json", "{}");
  auto a = atlases.fromAssets(bundle, "sheet.png", "late.json");
  // b and c join a's load, so they fail with a's error even though their own frame list is valid.
  auto b = atlases.fromAssets(bundle, "sheet.png", "sheet.json");
  auto c = atlases.fromAssets(bundle, "sheet.png", "sheet.json");
  b.ignore();
  c.ignore();
  EXPECT_EQ(failureOf(a), "FormatException: \"sprites\" array missing or empty");
  // Equal exception_ptrs: every waiter got the same error object, not a copy.
  EXPECT_EQ(a.errorOrNull(), b.errorOrNull());
  EXPECT_EQ(a.errorOrNull(), c.errorOrNull());
  EXPECT_EQ(atlases.heldCount(), 0u);
  EXPECT_EQ(atlases.loadingCount(), 0u);
  EXPECT_EQ(atlases.liveImageCount(), 0u);

  // The failed load left nothing held or loading, so this request starts a new load and succeeds.
  const SpriteAtlasHandle retried = valueOf(load());
  ASSERT_TRUE(retried);
  EXPECT_EQ(atlases.refCount("sheet.png"), 1);
}

TEST_F(SpriteAtlasTest, BadSheetsFailWithTheirErrorAndLeaveNothingBehind) {
  struct Case {
    const char* image;
    const char* json;  // content of "case.json", or null for a missing frame list
    std::string error;
  };
  // Each message starts with the error kind. Rect messages give left, top, right and bottom to one
  // decimal: x 0.25, y −0.5, width 1, height 1 prints as (0.3, -0.5, 1.3, 0.5). Because conversion
  // comes first, the non-object 5 fails the list before the negative x is ever bounds-checked.
  const Case cases[] = {
      {"sheet.png", R"({"sprites": []})", "FormatException: \"sprites\" array missing or empty"},
      {"sheet.png", R"({"other": 1})", "FormatException: \"sprites\" array missing or empty"},
      {"sheet.png", R"({"sprites": null})", "FormatException: \"sprites\" array missing or empty"},
      {"sheet.png", R"({"sprites": {"x": 1}})",
       "TypeError: \"sprites\" must be an array, got object"},
      {"sheet.png", R"([{"x": 1}])", "TypeError: Frame list must be a JSON object, got array"},
      {"sheet.png", R"({"sprites": [{"x": "12", "y": 0, "width": 1, "height": 1}]})",
       "FormatException: Expected numeric value, got string"},
      {"sheet.png", R"({"sprites": [{"x": 0, "y": 0, "width": 1}]})",
       "FormatException: Expected numeric value, got null"},
      {"sheet.png", R"({"sprites": [{"x": 0, "y": true, "width": 1, "height": 1}]})",
       "FormatException: Expected numeric value, got bool"},
      // Bounds are tested only after every element converted.
      {"sheet.png", R"({"sprites": [{"x": -1, "y": 0, "width": 1, "height": 1}, 5]})",
       "FormatException: Invalid sprite data format"},
      {"sheet.png", R"({"sprites": [{"x": 0, "y": 0, "width": 65, "height": 10}]})",
       "FormatException: Sprite rect (0.0, 0.0, 65.0, 10.0) exceeds sheet bounds 64x48"},
      {"sheet.png",
       R"({"sprites": [{"x": 0, "y": 0, "width": 1, "height": 1},
                       {"x": 0.25, "y": -0.5, "width": 1, "height": 1}]})",
       "FormatException: Sprite rect (0.3, -0.5, 1.3, 0.5) exceeds sheet bounds 64x48"},
      {"broken.png", R"({"sprites": [{"x": 0, "y": 0, "width": 1, "height": 1}]})",
       "FormatException: Unable to decode image \"broken.png\": Unsupported image format"},
      {"missing.png", R"({})", "Unable to load asset: \"missing.png\""},
      {"sheet.png", nullptr, "Unable to load asset: \"case.json\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json ? c.json : "(missing)");
    // Removes the last case's list so the null case really finds no file.
    QFile::remove(dir.filePath("case.json"));
    if (c.json) write("case.json", c.json);
    auto f = atlases.fromAssets(bundle, c.image, "case.json");
    EXPECT_EQ(failureOf(f), c.error);
    // Each failure must leave nothing held, loading or decoded before the next case runs.
    EXPECT_EQ(atlases.heldCount(), 0u);
    EXPECT_EQ(atlases.loadingCount(), 0u);
    EXPECT_EQ(atlases.liveImageCount(), 0u);
  }
}

TEST_F(SpriteAtlasTest, NotJsonFailsWithTheReadersMessage) {
  write("case.json", "{\"sprites\": [");
  const std::string error = failureOf(load("sheet.png", "case.json"));
  // rfind from 0 tests for the prefix only; the offset that follows depends on the reader.
  EXPECT_EQ(error.rfind("FormatException: Invalid frame list JSON at offset", 0), 0u) << error;
}

TEST_F(SpriteAtlasTest, FrameIndicesOutsideTheListAreRangeErrors) {
  const SpriteAtlasHandle atlas = valueOf(load());
  // Valid indices here are 0 and 1, and index 1 is the frame that ends at the sheet's edge.
  EXPECT_EQ(atlas->getFrameRect(1), (FrameRect{32.5, 0, 64, 48}));
  for (const auto& [index, message] : {std::pair{-1, "Frame index -1 is out of range (0-1)"},
                                       std::pair{2, "Frame index 2 is out of range (0-1)"}}) {
    try {
      (void)atlas->getFrameRect(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const engine::RangeError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST_F(SpriteAtlasTest, EachHandleGivesItsOwnSheetBackExactlyOnce) {
  SpriteAtlasHandle held = valueOf(load());
  // Same frame list, different image, so this is a second sheet with its own count.
  SpriteAtlasHandle other = valueOf(load("other.png"));
  // Taking the held sheet raises other.png's count from 1 to 2.
  SpriteAtlasHandle second = atlases.take("other.png");
  EXPECT_EQ(atlases.refCount("other.png"), 2);

  // Moving hands the one reference over; the moved-from handle gives nothing back.
  SpriteAtlasHandle moved(std::move(other));
  EXPECT_FALSE(other);  // NOLINT(bugprone-use-after-move)
  // Resetting the moved-from handle releases nothing, so the count stays at 2.
  other.reset();
  EXPECT_EQ(atlases.refCount("other.png"), 2);
  // Assigning over a handle gives its old reference back first.
  moved = std::move(second);
  EXPECT_EQ(atlases.refCount("other.png"), 1);
  const SpriteAtlasRef otherAtlas = moved.atlas();
  moved.reset();
  EXPECT_TRUE(otherAtlas->disposed());
  // The sheet is already disposed, and disposing it again changes nothing.
  otherAtlas->dispose();  // harmless
  EXPECT_EQ(atlases.refCount("other.png"), 0);
  // Releases on other.png leave sheet.png's single reference alone.
  EXPECT_EQ(atlases.refCount("sheet.png"), 1);
  EXPECT_FALSE(held->disposed());
}

// A view that went away before its request came back never takes its reference: the sheet
// is freed with the last real holder.
TEST_F(SpriteAtlasTest, ARequestWhoseFutureWasDroppedHoldsNoReference) {
  { auto dropped = load(); }
  // Three requests go out during one load, and only this one is kept.
  auto kept = load();
  { auto droppedToo = load(); }
  SpriteAtlasHandle atlas = valueOf(kept);
  ASSERT_TRUE(atlas);
  // Only the kept request counts, so the count is 1, not 3.
  EXPECT_EQ(atlases.refCount("sheet.png"), 1);
  const SpriteAtlasRef shared = atlas.atlas();
  atlas.reset();
  EXPECT_TRUE(shared->disposed());
  { auto alone = load(); }
  rt.loop().flushMicrotasks();
  // Once the dropped load settles, the loader holds nothing.
  EXPECT_EQ(atlases.heldCount(), 0u);
  // Served at once from a held sheet, and dropped: the reference comes back with it.
  SpriteAtlasHandle holder = valueOf(load());
  { auto servedAndDropped = load(); }
  // The request served at once and then dropped gave its reference back, leaving holder's alone.
  EXPECT_EQ(atlases.refCount("sheet.png"), 1);
}

}  // namespace
}  // namespace tuvo
