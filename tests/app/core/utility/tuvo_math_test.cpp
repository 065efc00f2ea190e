/*
 * Exercises TuvoMath's random helpers and its number formatting. ScriptedRandom supplies exact
 * draws and records the bound of each integer draw. A seeded DefaultRandom supplies bulk draws for
 * range and spread checks. Argument errors are checked by message and must come before any draw is
 * taken. Normal samples are placed exactly by choosing draws that fix the Box–Muller factors.
 */
#include "app/core/utility/tuvo_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/errors.h"
#include "tests/app/core/test_support.h"

namespace tuvo {
namespace {

using test::ScriptedRandom;

// Returns the ArgumentError's message, or "no error" when nothing was thrown; any other exception
// passes through.
template <typename F>
std::string argumentErrorOf(F&& f) {
  try {
    f();
  } catch (const engine::ArgumentError& e) {
    return e.what();
  }
  return "no error";
}

TEST(TuvoMathTest, RandomIntIsFiveToElevenFromOneDrawBelowSeven) {
  // Each call draws once below 7 and adds 5: a draw of 0 gives 5, and 6 gives 11.
  ScriptedRandom scripted({}, {0, 6});
  EXPECT_EQ(TuvoMath::getRandomInt(scripted), 5);
  EXPECT_EQ(TuvoMath::getRandomInt(scripted), 11);
  EXPECT_EQ(scripted.bounds, (std::vector<int>{7, 7}));

  DefaultRandom real(42);
  std::map<int, int> counts;
  // 70,000 draws over seven values average 10,000 each, checked to within 500.
  for (int i = 0; i < 70'000; ++i) ++counts[TuvoMath::getRandomInt(real)];
  ASSERT_EQ(counts.size(), 7u);
  EXPECT_EQ(counts.begin()->first, 5);
  EXPECT_EQ(counts.rbegin()->first, 11);
  for (const auto& [value, n] : counts) EXPECT_NEAR(n, 10'000, 500) << value;
}

TEST(TuvoMathTest, RandomDoubleScalesOneDrawIntoTheHalfOpenRange) {
  ScriptedRandom scripted({0.0, 0.5, 0.999});
  // The draw scales linearly into [min, max): 0.0 gives 2 + 0 × 2 = 2, and 0.5 gives 2 + 0.5 × 2 =
  // 3.
  EXPECT_EQ(TuvoMath::getRandomDouble(scripted, 2, 4), 2.0);
  EXPECT_EQ(TuvoMath::getRandomDouble(scripted, 2, 4), 3.0);
  EXPECT_LT(TuvoMath::getRandomDouble(scripted, 0, 1), 1.0);
  DefaultRandom real;
  for (int i = 0; i < 10'000; ++i) {
    const double d = TuvoMath::getRandomDouble(real, 0, 1);
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

TEST(TuvoMathTest, BadBoundsAndDeviationsAreArgumentErrorsWithoutADraw) {
  ScriptedRandom empty({});
  // Equal bounds are rejected, and numbers in messages print with ".0".
  EXPECT_EQ(argumentErrorOf([&] { TuvoMath::getRandomDouble(empty, 1, 1); }),
            "min must be less than max. Got min: 1.0, max: 1.0");
  EXPECT_EQ(argumentErrorOf([&] { TuvoMath::getRandomDouble(empty, 1, 0.5); }),
            "min must be less than max. Got min: 1.0, max: 0.5");
  EXPECT_EQ(argumentErrorOf([&] { TuvoMath::normalIntAtLeast1(empty, 12, 0); }),
            "stdDev must be positive. Got: 0.0");
  EXPECT_EQ(argumentErrorOf([&] { TuvoMath::getRandomNormal(empty, 12, -0.25); }),
            "stdDev must be positive. Got: -0.25");
  // The script is empty, so a single draw would have thrown a StateError.
  EXPECT_EQ(empty.doublesDrawn, 0);
  // A NaN bound passes the ordered comparison.
  ScriptedRandom one({0.5});
  // Every comparison with NaN is false, so no error is raised and the NaN flows into the result.
  EXPECT_TRUE(std::isnan(TuvoMath::getRandomDouble(one, std::nan(""), 1)));
}

TEST(TuvoMathTest, NormalSamplesFollowBoxMullerAndAZeroFirstDrawGivesTheMean) {
  ScriptedRandom zero({0.0, 0.3});
  // A first draw of 0 gives exactly the mean, yet both draws are still taken.
  EXPECT_EQ(TuvoMath::getRandomNormal(zero, 7.5, 2), 7.5);
  EXPECT_EQ(zero.doublesDrawn, 2);

  ScriptedRandom scripted({0.25, 0.125});
  // Box–Muller with u1 = 0.25 and u2 = 0.125, where 6.283185307179586 is 2π, scaled by stdDev 1.5
  // and shifted by mean 5.
  const double expected =
      5 + ((std::sqrt(-2 * std::log(0.25)) * std::cos(6.283185307179586 * 0.125)) * 1.5);
  EXPECT_EQ(TuvoMath::getRandomNormal(scripted, 5, 1.5), expected);
}

// A generator whose first draw is 1/e^2 gives √(−2 ln u1) = 2, and u2 = 0 gives cos = 1: the
// sample is mean + 2 × stdDev, so the sample can be placed exactly.
double sampleWith(double mean, double target) {
  // −2 ln(e^−2) = 4, whose root is 2, and cos(0) = 1.
  ScriptedRandom r({std::exp(-2.0), 0.0});
  const double stdDev = (target - mean) / 2;
  return TuvoMath::getRandomNormal(r, mean, stdDev);
}

TEST(TuvoMathTest, NormalIntsRoundHalvesAwayFromZeroAndAreAtLeastOne) {
  struct Case {
    double sample;
    int expected;
  };
  // Halves round away from zero: 4.5 gives 5 and 2.5 gives 3. Results below 1 become 1: 0.4 gives
  // 1.
  for (const Case c : {Case{4.5, 5}, Case{5.49, 5}, Case{0.4, 1}, Case{2.5, 3}, Case{11.51, 12}}) {
    ScriptedRandom r({std::exp(-2.0), 0.0});
    // With mean 0, a stdDev of half the sample puts mean + 2 × stdDev on the sample.
    const double stdDev = (c.sample - 0) / 2;
    // Confirms that the construction lands on the sample before the rounding is tested.
    EXPECT_NEAR(sampleWith(0, c.sample), c.sample, 1e-12);
    EXPECT_EQ(TuvoMath::normalIntAtLeast1(r, 0, stdDev), c.expected) << c.sample;
  }
  // Negative samples: a mean below zero, positive deviation.
  ScriptedRandom negative({std::exp(-2.0), 0.5});  // cos(π) = −1: mean − 2 × stdDev
  EXPECT_EQ(TuvoMath::normalIntAtLeast1(negative, -1.2, 1), 1);  // −3.2 → 1

  DefaultRandom real;
  // Even samples far below the mean never come back below 1.
  for (int i = 0; i < 10'000; ++i) ASSERT_GE(TuvoMath::normalIntAtLeast1(real, 5, 1), 1);
}

TEST(TuvoMathTest, NumbersInMessagesUseTheirShortestFormWithPointZeroWhenIntegral) {
  // Integral values gain ".0".
  EXPECT_EQ(TuvoMath::formatDouble(1), "1.0");
  EXPECT_EQ(TuvoMath::formatDouble(0.5), "0.5");
  EXPECT_EQ(TuvoMath::formatDouble(0), "0.0");
  EXPECT_EQ(TuvoMath::formatDouble(-3), "-3.0");
  EXPECT_EQ(TuvoMath::formatDouble(0.1), "0.1");
  // Large and tiny magnitudes use exponent form, with "+" only on positive exponents.
  EXPECT_EQ(TuvoMath::formatDouble(1e21), "1e+21");
  EXPECT_EQ(TuvoMath::formatDouble(-1e-7), "-1e-7");
  EXPECT_EQ(TuvoMath::formatDouble(1.5e-7), "1.5e-7");
  EXPECT_EQ(TuvoMath::formatDouble(0.00001), "0.00001");
  EXPECT_EQ(TuvoMath::formatDouble(123456.5), "123456.5");
  // NaN prints as "NaN".
  EXPECT_EQ(TuvoMath::formatDouble(std::nan("")), "NaN");
}

}  // namespace
}  // namespace tuvo
