#pragma once

#include <memory>

#include "runner/content_controller.h"

namespace tuvo {

// The engine's view controller as the window's content.
std::unique_ptr<ContentController> makeEngineContentController();

}  // namespace tuvo
