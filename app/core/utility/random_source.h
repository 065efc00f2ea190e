#pragma once

#include <cstdint>
#include <memory>
#include <random>

namespace tuvo {

// A pseudo-random generator as the behaviours use it: uniform doubles in [0, 1) and uniform
// integers below a bound. Tests substitute scripted sources.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform in [0, 1).
  virtual double nextDouble() = 0;
  // Uniform in [0, max); `max` must be at least 1 (engine::RangeError otherwise).
  virtual int nextInt(int max) = 0;
};

// std::mt19937_64 seeded from std::random_device: a different sequence for every instance.
class DefaultRandom : public RandomSource {
 public:
  DefaultRandom();
  explicit DefaultRandom(std::uint64_t seed) : _engine(seed) {}

  double nextDouble() override;
  int nextInt(int max) override;

 private:
  std::mt19937_64 _engine;
};

// A fresh, unseeded generator.
std::shared_ptr<RandomSource> makeRandomSource();

}  // namespace tuvo
