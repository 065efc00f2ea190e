/*
 * Checks TuvoSpec's equality, hashing and text form. Two specs are equal only when both paths
 * match and they hold the very same clip table object, so a table of equal content built
 * separately makes them unequal. Each call of smallTable gives a fresh table, which lets the tests
 * choose between a shared and a distinct table. The text form lists clips in table order and
 * writes an empty table as {} and a null one as null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "app/widgets/characters/tuvo_spec.h"

namespace tuvo {
namespace {

// Builds a new table on each call, so two calls give tables of equal content but different
// identity; "default" has only a loop, while "happy" has an intro, a loop and an outro.
ClipTableRef smallTable() {
  return std::make_shared<const ClipTable>(std::vector<ClipTable::Entry>{
      {"default", SpriteClip{std::nullopt, FrameSpan{{0, 1}, {9, 9}}, std::nullopt}},
      {"happy", SpriteClip{FrameSpan{{4}, {5}}, FrameSpan{{5, 6}, {4, 5}}, FrameSpan{{7}, {4}}}},
  });
}

TEST(TuvoSpecTest, ASpecEqualsItselfAndACopySharingItsTable) {
  const TuvoSpec spec{"a.png", "a.json", smallTable()};
  const TuvoSpec copy = spec;
  EXPECT_EQ(spec, spec);
  EXPECT_EQ(spec, copy);
  EXPECT_EQ(std::hash<TuvoSpec>{}(spec), std::hash<TuvoSpec>{}(copy));
}

TEST(TuvoSpecTest, EqualPathsWithADifferentTableOfEqualContentAreUnequal) {
  const TuvoSpec a{"a.png", "a.json", smallTable()};
  const TuvoSpec b{"a.png", "a.json", smallTable()};
  // The contents match, so the inequality below can only come from the two tables being different
  // objects.
  ASSERT_EQ(a.clips->entries(), b.clips->entries());
  EXPECT_NE(a, b);
}

TEST(TuvoSpecTest, SpecsSharingATableDifferByEitherPath) {
  const ClipTableRef table = smallTable();
  const TuvoSpec spec{"a.png", "a.json", table};
  EXPECT_NE(spec, (TuvoSpec{"b.png", "a.json", table}));
  EXPECT_NE(spec, (TuvoSpec{"a.png", "b.json", table}));
}

TEST(TuvoSpecTest, SpecsWorkAsKeysOfAHashedSet) {
  const ClipTableRef table = smallTable();
  std::unordered_set<TuvoSpec> specs;
  specs.insert(TuvoSpec{"a.png", "a.json", table});
  specs.insert(TuvoSpec{"a.png", "a.json", table});
  specs.insert(TuvoSpec{"a.png", "a.json", smallTable()});
  specs.insert(TuvoSpec{"b.png", "a.json", table});
  // Four inserts give three keys: the second repeats the first with the same table and collapses
  // into it, the third differs only by its separately built table, and the fourth by its image
  // path.
  EXPECT_EQ(specs.size(), 3u);
}

TEST(TuvoSpecTest, TextFormListsPathsAndEveryClipInTableOrder) {
  const TuvoSpec spec{"assets/x.png", "assets/x.json", smallTable()};
  EXPECT_EQ(toString(spec),
            "TuvoSpec(imagePath: assets/x.png, jsonPath: assets/x.json, clips: {"
            "default: SpriteClip(intro: none, loop: FrameSpan(frames: [0, 1], holds: [9, 9]), "
            "outro: none), "
            "happy: SpriteClip(intro: FrameSpan(frames: [4], holds: [5]), "
            "loop: FrameSpan(frames: [5, 6], holds: [4, 5]), "
            "outro: FrameSpan(frames: [7], holds: [4]))})");
}

TEST(TuvoSpecTest, TextFormOfAnEmptyOrMissingTable) {
  EXPECT_EQ(toString(TuvoSpec{"a", "b", std::make_shared<const ClipTable>()}),
            "TuvoSpec(imagePath: a, jsonPath: b, clips: {})");
  EXPECT_EQ(toString(TuvoSpec{"a", "b", nullptr}),
            "TuvoSpec(imagePath: a, jsonPath: b, clips: null)");
}

}  // namespace
}  // namespace tuvo
