/*
 * Chance helpers that draw from a caller's RandomSource, plus the double formatting their error
 * messages use. Each argument check runs before any draw, so a rejected call leaves the source
 * untouched.
 */
#include "app/core/utility/tuvo_math.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "engine/core/errors.h"

namespace tuvo {
namespace {

void requirePositiveDeviation(double stdDev) {
  // Written so that a NaN deviation passes, as a plain "<= 0" test lets it.
  if (stdDev <= 0) {
    throw engine::ArgumentError("stdDev must be positive. Got: " + TuvoMath::formatDouble(stdDev));
  }
}

}  // namespace

std::string TuvoMath::formatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  // An integral value below 1e21 is printed in fixed form with ".0" added, so 3 becomes "3.0".
  if (value == std::trunc(value) && std::fabs(value) < 1e21) {
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr) + ".0";
  }
  // Plain decimals between 1e-6 and 1e21, the shortest exponent form outside, with the
  // exponent written without padding ("1e-7", "1.5e+21").
  const double magnitude = std::fabs(value);
  // Fixed form uses to_chars' shortest round-trip digits, so 0.5 becomes "0.5".
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
  }
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  const auto e = text.find('e');
  std::size_t firstDigit = e + 2;
  while (firstDigit + 1 < text.size() && text[firstDigit] == '0') ++firstDigit;
  return text.substr(0, e + 2) + text.substr(firstDigit);
}

int TuvoMath::getRandomInt(RandomSource& random) {
  // nextInt(7) gives 0 to 6, so the result runs from 5 to 11.
  return 5 + random.nextInt(7);
}

double TuvoMath::getRandomDouble(RandomSource& random, double min, double max) {
  if (min >= max) {
    throw engine::ArgumentError("min must be less than max. Got min: " + formatDouble(min) +
                                ", max: " + formatDouble(max));
  }
  // With min 2, max 4 and a draw of 0.25, the result is 2 + 0.25 * 2 = 2.5.
  return min + random.nextDouble() * (max - min);
}

double TuvoMath::getRandomNormal(RandomSource& random, double mean, double stdDev) {
  requirePositiveDeviation(stdDev);
  const double u1 = random.nextDouble();
  const double u2 = random.nextDouble();
  // When u1 is 0, log(0) would be infinite, so the mean is returned instead; both doubles have
  // been drawn by then.
  if (u1 == 0) return mean;
  constexpr double kTwoPi = 6.283185307179586;
  // With u1 = e^-2 and u2 = 0, sqrt(4) * cos(0) = 2, so mean 10 and stdDev 3 give 16.
  return mean + ((std::sqrt(-2 * std::log(u1)) * std::cos(kTwoPi * u2)) * stdDev);
}

int TuvoMath::normalIntAtLeast1(RandomSource& random, double mean, double stdDev) {
  requirePositiveDeviation(stdDev);
  const double x = getRandomNormal(random, mean, stdDev);
  // A NaN mean makes the sample NaN, and this rejects it before it is rounded.
  if (std::isnan(x)) {
    throw engine::ArgumentError("Cannot round a sample that is not a number: NaN");
  }
  // std::round rounds halves away from zero; samples beyond int's range are clamped.
  const double rounded = std::round(x);
  // The clamp comes before the cast, because casting an out-of-range double to int is undefined.
  // As examples, 0.4 rounds to 0 and is raised to 1, and 2.5 rounds to 3.
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (rounded <= 1) return 1;
  return static_cast<int>(rounded);
}

}  // namespace tuvo
