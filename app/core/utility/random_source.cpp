#include "app/core/utility/random_source.h"

#include "engine/core/errors.h"

namespace tuvo {

DefaultRandom::DefaultRandom() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  _engine.seed(seed);
}

double DefaultRandom::nextDouble() {
  // The top 53 bits as a fraction: exactly uniform on the doubles k / 2^53, never 1.
  return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

int DefaultRandom::nextInt(int max) {
  if (max < 1) throw engine::RangeError("max must be at least 1. Got: " + std::to_string(max));
  std::uniform_int_distribution<int> distribution(0, max - 1);
  return distribution(_engine);
}

std::shared_ptr<RandomSource> makeRandomSource() {
  return std::make_shared<DefaultRandom>();
}

}  // namespace tuvo
