/*
 * Pins the enum vocabularies the characters use. For character types, costume variants, flow types
 * and idle branches it fixes each value's position, bare name and "Type.name" text form, and for
 * character types the reverse lookup by name. Positions are the numbers that get stored, so
 * renumbering a value would change which character or costume a stored number picks. Each case
 * table is checked value by value, with extra cases for rejected names, out-of-range variant
 * positions and an unnamed flow position.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "app/widgets/characters/tuvo_idle_branch.h"

namespace tuvo {
namespace {

TEST(TuvoCharacterTypeTest, ValuesKeepTheirPositionsNamesAndTextForms) {
  struct Case {
    TuvoCharacterType type;
    int position;
    const char* name;
  };
  // empty takes position 0, ahead of the three characters.
  const Case cases[] = {
      {TuvoCharacterType::empty, 0, "empty"},
      {TuvoCharacterType::fennu, 1, "fennu"},
      {TuvoCharacterType::dravit, 2, "dravit"},
      {TuvoCharacterType::mirul, 3, "mirul"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position(c.type), c.position) << c.name;
    EXPECT_EQ(name(c.type), c.name);
    EXPECT_EQ(toString(c.type), std::string("TuvoCharacterType.") + c.name);
    // The lookup accepts exactly the bare name that name() returns.
    EXPECT_EQ(tuvoCharacterTypeFromName(c.name), c.type);
  }
}

TEST(TuvoCharacterTypeTest, LookupByNameIsExactAndCaseSensitive) {
  // No case folding, trimming, empty match or "TuvoCharacterType." prefix is accepted.
  EXPECT_EQ(tuvoCharacterTypeFromName("Mirul"), std::nullopt);
  EXPECT_EQ(tuvoCharacterTypeFromName("DRAVIT"), std::nullopt);
  EXPECT_EQ(tuvoCharacterTypeFromName(" fennu"), std::nullopt);
  EXPECT_EQ(tuvoCharacterTypeFromName(""), std::nullopt);
  EXPECT_EQ(tuvoCharacterTypeFromName("TuvoCharacterType.mirul"), std::nullopt);
}

TEST(CharacterVariantTest, StoredPositionsSelectTheirCostumes) {
  struct Case {
    int position;
    CharacterVariant variant;
    const char* name;
  };
  // Positions don't group by character: 1 is a Fennu costume, 2 a Dravit one, and 3 and 4 are
  // Fennu again.
  const Case cases[] = {
      {0, CharacterVariant::defaultt, "defaultt"},
      {1, CharacterVariant::fennuVerdon, "fennuVerdon"},
      {2, CharacterVariant::dravitQuillet, "dravitQuillet"},
      {3, CharacterVariant::fennuGlissa, "fennuGlissa"},
      {4, CharacterVariant::fennuPellum, "fennuPellum"},
      {5, CharacterVariant::dravitRovan, "dravitRovan"},
      {6, CharacterVariant::dravitAmbrel, "dravitAmbrel"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterVariantAt(c.position), c.variant) << c.position;
    EXPECT_EQ(position(c.variant), c.position);
    EXPECT_EQ(name(c.variant), c.name);
    EXPECT_EQ(toString(c.variant), std::string("CharacterVariant.") + c.name);
  }
}

TEST(CharacterVariantTest, PositionsOutsideTheStoredRangeSelectNothing) {
  // The last two lie outside 32 bits. Narrowed to int, 4294967296 would become 0 (defaultt) and
  // -2147483649 would become 2147483647, so they catch a lookup that truncates before its range
  // check.
  for (long long bad : {-1LL, 7LL, 100LL, -2147483649LL, 4294967296LL}) {
    EXPECT_EQ(characterVariantAt(bad), std::nullopt) << bad;
  }
}

TEST(TuvoFlowTypeTest, TheEightBehavioursKeepTheirPositionsAndNames) {
  struct Case {
    TuvoFlowType type;
    int position;
    const char* name;
  };
  // Positions are sparse, running from 1 to 26, with only these eight named.
  const Case cases[] = {
      {TuvoFlowType::defaultIdleZizoz, 1, "defaultIdleZizoz"},
      {TuvoFlowType::sleepyYawn, 2, "sleepyYawn"},
      {TuvoFlowType::happyIdleZizoz, 4, "happyIdleZizoz"},
      {TuvoFlowType::asleep, 7, "asleep"},
      {TuvoFlowType::wakingUp, 16, "wakingUp"},
      {TuvoFlowType::walking, 21, "walking"},
      {TuvoFlowType::walkingLeft, 23, "walkingLeft"},
      {TuvoFlowType::running, 26, "running"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position(c.type), c.position) << c.name;
    EXPECT_EQ(toString(c.type), std::string("TuvoFlowType.") + c.name);
  }
}

TEST(TuvoFlowTypeTest, AnUnusedPositionHasNoNameAndShowsItsNumber) {
  // 5 is one of the gaps between named positions, so name() is empty and toString falls back to
  // the number in parentheses.
  const auto unused = static_cast<TuvoFlowType>(5);
  EXPECT_EQ(name(unused), "");
  EXPECT_EQ(toString(unused), "TuvoFlowType(5)");
}

TEST(TuvoIdleBranchTest, OutcomesKeepTheirPositionsAndTextForms) {
  EXPECT_EQ(position(TuvoIdleBranch::yawn), 0);
  EXPECT_EQ(position(TuvoIdleBranch::walk), 1);
  EXPECT_EQ(position(TuvoIdleBranch::idle1), 2);
  EXPECT_EQ(position(TuvoIdleBranch::idle2), 3);
  EXPECT_EQ(toString(TuvoIdleBranch::yawn), "TuvoIdleBranch.yawn");
  EXPECT_EQ(toString(TuvoIdleBranch::walk), "TuvoIdleBranch.walk");
  EXPECT_EQ(toString(TuvoIdleBranch::idle1), "TuvoIdleBranch.idle1");
  EXPECT_EQ(toString(TuvoIdleBranch::idle2), "TuvoIdleBranch.idle2");
}

}  // namespace
}  // namespace tuvo
