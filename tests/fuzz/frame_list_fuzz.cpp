// Feeds arbitrary bytes to the frame-list parser and the bounds check. Any input must end in
// a list of rectangles or one of the engine's error kinds; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/core/animations/frame_list.h"
#include "engine/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  try {
    const auto rects = tuvo::parseFrameList(json);
    if (rects.empty()) __builtin_trap();  // an empty list must have been an error
    if (const auto outside = tuvo::firstRectOutside(rects, 1024, 768)) {
      (void)tuvo::rectOutsideMessage(*outside, 1024, 768);
    }
  } catch (const engine::EngineError&) {
  }
  return 0;
}
