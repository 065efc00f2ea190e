#pragma once

#include <memory>
#include <optional>

#include "runner/instance_lock.h"

namespace tuvo {

// What the host checks before Qt starts, when Qt is to run on X (its xcb platform): that the X
// display opens (without one Qt aborts), and that no other companion runs for this user on that
// display. The instance lock goes to `lock` and must be kept for the rest of the run.
//
// Returns the exit code to end with, having printed why, when the host must not start: 1 when the
// display does not open, 0 when another companion runs. On other platforms (tests) nothing is
// checked.
std::optional<int> checkBeforeStart(int argc, char** argv, std::unique_ptr<InstanceLock>& lock);

}  // namespace tuvo
