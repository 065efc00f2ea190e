#pragma once

#include <string>
#include <string_view>

namespace tuvo {

// The behaviour the shell asks a character for. The type has room for 35 positions
// (0 to 34); only these eight are in use, and their positions are fixed because the
// shell switches on and compares them. Positions that are not declared are never used.
enum class TuvoFlowType : int {
  defaultIdleZizoz = 1,  // awake rest, and after a walk
  sleepyYawn = 2,        // evening rest
  happyIdleZizoz = 4,    // reaction to a tap by day
  asleep = 7,            // night rest
  wakingUp = 16,         // waking from sleep
  walking = 21,          // walking to the right
  walkingLeft = 23,      // walking to the left
  running = 26,          // running (to the right)
};

constexpr int position(TuvoFlowType type) {
  return static_cast<int>(type);
}

// The value name, e.g. "walkingLeft"; empty for a position that has no value.
std::string_view name(TuvoFlowType type);

// The text form, e.g. "TuvoFlowType.walkingLeft". A position without a value reads
// "TuvoFlowType(<position>)".
std::string toString(TuvoFlowType type);

}  // namespace tuvo
