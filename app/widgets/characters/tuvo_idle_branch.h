#pragma once

#include <string>
#include <string_view>

namespace tuvo {

// The outcome of an idle picker's roll. The text form is part of the pickers' log line.
enum class TuvoIdleBranch : int {
  yawn = 0,
  walk = 1,
  idle1 = 2,
  idle2 = 3,
};

constexpr int position(TuvoIdleBranch branch) {
  return static_cast<int>(branch);
}

// The value name, e.g. "idle2".
std::string_view name(TuvoIdleBranch branch);

// The text form, e.g. "TuvoIdleBranch.idle2".
std::string toString(TuvoIdleBranch branch);

}  // namespace tuvo
