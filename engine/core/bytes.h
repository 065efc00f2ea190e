#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// Raw bytes: an asset's contents, an encoded channel message.
using Bytes = std::vector<std::uint8_t>;

}  // namespace engine
