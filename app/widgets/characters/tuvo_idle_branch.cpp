/*
 * Names each TuvoIdleBranch and adds the type prefix for the pickers' log text.
 */
#include "app/widgets/characters/tuvo_idle_branch.h"

namespace tuvo {

std::string_view name(TuvoIdleBranch branch) {
  switch (branch) {
    case TuvoIdleBranch::yawn:
      return "yawn";
    case TuvoIdleBranch::walk:
      return "walk";
    case TuvoIdleBranch::idle1:
      return "idle1";
    case TuvoIdleBranch::idle2:
      return "idle2";
  }
  // An undeclared position reads "?", so toString gives "TuvoIdleBranch.?".
  return "?";
}

std::string toString(TuvoIdleBranch branch) {
  return "TuvoIdleBranch." + std::string(name(branch));
}

}  // namespace tuvo
