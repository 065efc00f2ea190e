#pragma once

#include <string>

#include "app/core/utility/random_source.h"

namespace tuvo {

// The chance helpers of the behaviours. None owns a generator: each draws from the one the
// caller passes.
class TuvoMath {
 public:
  // Uniform from 5 to 11 inclusive.
  static int getRandomInt(RandomSource& random);
  // Uniform in [min, max). engine::ArgumentError when min >= max; nothing is drawn then.
  static double getRandomDouble(RandomSource& random, double min, double max);
  // Normally distributed (Box–Muller, cosine branch); always draws two doubles.
  // engine::ArgumentError when stdDev <= 0; nothing is drawn then.
  static double getRandomNormal(RandomSource& random, double mean, double stdDev);
  // A normal sample rounded to the nearest integer (halves away from zero), at least 1.
  static int normalIntAtLeast1(RandomSource& random, double mean, double stdDev);

  // `value` in its shortest round-trip form, with ".0" after an integral value (1.0, 0.5).
  static std::string formatDouble(double value);
};

}  // namespace tuvo
