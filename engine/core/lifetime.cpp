/*
 * Gives each Lifetime its own new shared flag, which its tokens observe.
 */
#include "engine/core/lifetime.h"

namespace engine {

Lifetime::Lifetime() : _flag(std::make_shared<const char>(0)) {}

}  // namespace engine
