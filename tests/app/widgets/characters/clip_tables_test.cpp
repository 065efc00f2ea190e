/*
 * Checks the clip table each character's widget exposes. It covers the clip names and their order,
 * and that every intro, loop and outro span pairs each frame with a hold from 1 up to the
 * character's longest hold. It also checks that the highest frame named matches the character.
 * allTables supplies the per-character facts that the generic tests loop over. The remaining tests
 * pin single clips, the one table every costume shares, each costume's sheet paths, and which
 * costume each CharacterVariant selects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"

namespace tuvo {
namespace {

// Animation steps per second: a hold of 9 lasts 9 / 24 = 0.375 s.
constexpr double kStepsPerSecond = 24.0;

std::vector<std::string> namesOf(const ClipTable& table) {
  std::vector<std::string> names;
  for (const auto& entry : table.entries()) names.push_back(entry.first);
  return names;
}

FrameSpan span(std::vector<int> frames, std::vector<int> holds) {
  return FrameSpan{std::move(frames), std::move(holds)};
}

// Total steps of a span, counting any hold below 1 as one step: holds {9, 9} give 18.
int steps(const FrameSpan& span) {
  int total = 0;
  for (int hold : span.holds) total += std::max(hold, 1);
  return total;
}

// What the animator relies on, for one character's table.
struct TableFacts {
  const char* character;
  // Stored as a function and called at each use, so building this list never calls into the
  // widgets.
  const ClipTableRef& (*clips)();
  std::vector<std::string> names;
  // The largest frame number in any span of the table. Each value equals the last frame of that
  // character's left walk, for example 168 at the end of Dravit's 163 to 168.
  int highestFrame;
  // Upper bound for every hold; Mirul's 32 is the hold its happy loop uses.
  int longestHold;
};

const std::vector<TableFacts>& allTables() {
  static const std::vector<TableFacts> tables = {
      {"Dravit",
       &DravitWidget::clips,
       {"default", "default_blink", "happy", "walking", "walking_blinking", "running", "idle_1",
        "idle_2", "asleep", "waking_up", "drowsing", "yawn_daytime", "yawn_sleepy",
        "default_sleepy", "sleepy", "walking_left"},
       168,
       24},
      {"Mirul",
       &MirulWidget::clips,
       {"default", "default_blink", "happy", "walk", "walk_withblink", "run", "hackysack",
        "ocarina", "asleep", "wakeup", "drowsing", "yawn", "default_sleepy", "sleepy", "walk_left"},
       157,
       32},
      {"Fennu",
       &FennuWidget::clips,
       {"default", "default_blink", "happy", "walking", "walking_blinking", "running", "idle_1",
        "idle_2", "asleep", "waking_up", "drowsing", "yawn_daytime", "yawn_sleepy",
        "default_sleepy", "sleepy", "sleepy_loop", "walking_left"},
       147,
       20},
  };
  return tables;
}

TEST(ClipTablesTest, EachTableListsItsClipsInOrder) {
  for (const TableFacts& facts : allTables()) {
    // Compared as vectors, so order matters as well as membership.
    EXPECT_EQ(namesOf(*facts.clips()), facts.names) << facts.character;
  }
  // The sizes repeat the list lengths, so size() must agree with entries().
  EXPECT_EQ(DravitWidget::clips()->size(), 16u);
  EXPECT_EQ(MirulWidget::clips()->size(), 15u);
  EXPECT_EQ(FennuWidget::clips()->size(), 17u);
}

TEST(ClipTablesTest, EverySpanPairsFramesWithHoldsInRangeAndNamesOnlySheetFrames) {
  for (const TableFacts& facts : allTables()) {
    // Starts at -1 so that a table yielding no spans fails the final comparison.
    int highest = -1;
    const auto check = [&](const std::string& clip, const FrameSpan& span) {
      // An ASSERT here returns only from the lambda. It skips this span's remaining checks,
      // including max_element, which must not see an empty vector.
      ASSERT_FALSE(span.frames.empty()) << facts.character << " " << clip;
      ASSERT_EQ(span.frames.size(), span.holds.size()) << facts.character << " " << clip;
      for (int hold : span.holds) {
        EXPECT_GE(hold, 1) << facts.character << " " << clip;
        EXPECT_LE(hold, facts.longestHold) << facts.character << " " << clip;
      }
      for (int frame : span.frames) EXPECT_GE(frame, 0) << facts.character << " " << clip;
      highest = std::max(highest, *std::max_element(span.frames.begin(), span.frames.end()));
    };
    for (const auto& [name, clip] : facts.clips()->entries()) {
      if (clip.intro) check(name, *clip.intro);
      check(name, clip.loop);
      if (clip.outro) check(name, *clip.outro);
    }
    EXPECT_EQ(highest, facts.highestFrame) << facts.character;
  }
}

TEST(ClipTablesTest, NamesFromAnotherCharactersTableAreAbsent) {
  EXPECT_FALSE(DravitWidget::clips()->contains("yawn"));
  // Lookup is case-sensitive: "Default" misses even though "default" is present.
  EXPECT_FALSE(DravitWidget::clips()->contains("Default"));
  for (const char* name : {"walking", "running", "waking_up", "walking_left"}) {
    EXPECT_FALSE(MirulWidget::clips()->contains(name)) << name;
  }
  EXPECT_FALSE(FennuWidget::clips()->contains("walk"));
}

TEST(ClipTablesTest, DefaultAlternatesTwoFramesOfNineStepsForAThreeQuarterSecondLoop) {
  for (const TableFacts& facts : allTables()) {
    const SpriteClip* clip = facts.clips()->find("default");
    ASSERT_NE(clip, nullptr) << facts.character;
    EXPECT_EQ(clip->intro, std::nullopt);
    EXPECT_EQ(clip->outro, std::nullopt);
    // Frames 0 and 1 are held 9 steps each, which gives 9 / 24 = 0.375 s per frame and 18 / 24 =
    // 0.75 s per cycle, for every character.
    EXPECT_EQ(clip->loop, span({0, 1}, {9, 9})) << facts.character;
    EXPECT_DOUBLE_EQ(clip->loop.holds[0] / kStepsPerSecond, 0.375);
    EXPECT_DOUBLE_EQ(steps(clip->loop) / kStepsPerSecond, 0.75);
  }
}

TEST(ClipTablesTest, HappyClipsHaveTheirIntroLoopAndOutro) {
  EXPECT_EQ(*DravitWidget::clips()->find("happy"),
            (SpriteClip{span({4}, {5}), span({5, 6}, {4, 5}), span({7, 8}, {4, 4})}));
  EXPECT_EQ(*MirulWidget::clips()->find("happy"),
            (SpriteClip{span({5, 6, 7}, {3, 3, 3}), span({8, 9, 8}, {32, 3, 32}), span({5}, {3})}));
  EXPECT_EQ(*FennuWidget::clips()->find("happy"),
            (SpriteClip{span({4, 5}, {5, 2}), span({6, 7}, {5, 4}), span({8}, {4})}));
}

TEST(ClipTablesTest, CharacterSpecificClipsMatchTheirChoreography) {
  const SpriteClip* mirulBlink = MirulWidget::clips()->find("default_blink");
  ASSERT_NE(mirulBlink, nullptr);
  // 9 + 4 + 5 = 18 steps, the same 0.75 s cycle as default.
  EXPECT_EQ(mirulBlink->loop, span({2, 3, 4}, {9, 4, 5}));

  EXPECT_EQ(DravitWidget::clips()->find("walking_left")->loop,
            span({163, 164, 165, 166, 167, 168}, {4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(MirulWidget::clips()->find("walk_left")->loop,
            span({152, 153, 154, 155, 156, 157}, {4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(FennuWidget::clips()->find("walking_left")->loop,
            span({142, 143, 144, 145, 146, 147}, {4, 4, 4, 4, 4, 4}));

  const SpriteClip* sleepy = FennuWidget::clips()->find("sleepy");
  ASSERT_NE(sleepy, nullptr);
  // This clip has a two-frame intro and no outro.
  EXPECT_EQ(sleepy->intro, span({110, 111}, {9, 5}));
  EXPECT_EQ(sleepy->outro, std::nullopt);

  // Equal content, yet two separate entries.
  EXPECT_EQ(*FennuWidget::clips()->find("yawn_daytime"),
            *FennuWidget::clips()->find("yawn_sleepy"));
  // find returns each entry's own clip, so equal content still yields two distinct addresses.
  EXPECT_NE(FennuWidget::clips()->find("yawn_daytime"), FennuWidget::clips()->find("yawn_sleepy"));
}

TEST(ClipTablesTest, EveryCostumeOfACharacterSharesTheCharactersOneClipTable) {
  for (const TuvoSpec* spec : {&DravitWidget::spec(), &DravitWidget::specQuillet(),
                               &DravitWidget::specRovan(), &DravitWidget::specAmbrel()}) {
    // Compares raw pointers: every costume's spec holds the very table that clips() returns.
    EXPECT_EQ(spec->clips.get(), DravitWidget::clips().get()) << spec->imagePath;
  }
  EXPECT_EQ(MirulWidget::spec().clips.get(), MirulWidget::clips().get());
  for (const TuvoSpec* spec : {&FennuWidget::spec(), &FennuWidget::specVerdon(),
                               &FennuWidget::specGlissa(), &FennuWidget::specPellum()}) {
    EXPECT_EQ(spec->clips.get(), FennuWidget::clips().get()) << spec->imagePath;
  }

  // Although they share one clip table, costumes still compare unequal as specs.
  EXPECT_NE(DravitWidget::spec(), DravitWidget::specRovan());
  EXPECT_NE(FennuWidget::spec(), FennuWidget::specGlissa());
}

TEST(ClipTablesTest, SheetRecordsNameTheirCostumeFolders) {
  struct Case {
    const TuvoSpec& spec;
    const char* folder;
  };
  const Case cases[] = {
      {DravitWidget::spec(), "dravit/Default"},    {DravitWidget::specQuillet(), "dravit/Quillet"},
      {DravitWidget::specRovan(), "dravit/Rovan"}, {DravitWidget::specAmbrel(), "dravit/Ambrel"},
      {MirulWidget::spec(), "mirul/Default"},      {FennuWidget::spec(), "fennu/Default"},
      {FennuWidget::specVerdon(), "fennu/Verdon"}, {FennuWidget::specGlissa(), "fennu/Glissa"},
      {FennuWidget::specPellum(), "fennu/Pellum"},
  };
  for (const Case& c : cases) {
    // For example "assets/sprites/tuvos/dravit/Rovan/sprite_sheet." plus "png" or "json": image
    // and data share one folder and one stem.
    const std::string base = std::string("assets/sprites/tuvos/") + c.folder + "/sprite_sheet.";
    EXPECT_EQ(c.spec.imagePath, base + "png");
    EXPECT_EQ(c.spec.jsonPath, base + "json");
  }
}

TEST(ClipTablesTest, AVariantSelectsItsOwnCharactersCostumeAndAnyOtherTheDefault) {
  struct Case {
    CharacterVariant variant;
    const TuvoSpec& dravit;
    const TuvoSpec& fennu;
  };
  const Case cases[] = {
      {CharacterVariant::defaultt, DravitWidget::spec(), FennuWidget::spec()},
      {CharacterVariant::fennuVerdon, DravitWidget::spec(), FennuWidget::specVerdon()},
      {CharacterVariant::dravitQuillet, DravitWidget::specQuillet(), FennuWidget::spec()},
      {CharacterVariant::fennuGlissa, DravitWidget::spec(), FennuWidget::specGlissa()},
      {CharacterVariant::fennuPellum, DravitWidget::spec(), FennuWidget::specPellum()},
      {CharacterVariant::dravitRovan, DravitWidget::specRovan(), FennuWidget::spec()},
      {CharacterVariant::dravitAmbrel, DravitWidget::specAmbrel(), FennuWidget::spec()},
  };
  for (const Case& c : cases) {
    // Addresses are compared, so specForVariant returns the same object as the named accessor. A
    // variant belonging to another character yields the default, and Mirul gets its only spec for
    // every variant.
    EXPECT_EQ(&DravitWidget::specForVariant(c.variant), &c.dravit) << toString(c.variant);
    EXPECT_EQ(&FennuWidget::specForVariant(c.variant), &c.fennu) << toString(c.variant);
    EXPECT_EQ(&MirulWidget::specForVariant(c.variant), &MirulWidget::spec()) << toString(c.variant);
  }
}

}  // namespace
}  // namespace tuvo
