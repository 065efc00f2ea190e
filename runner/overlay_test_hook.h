#pragma once

namespace engine {
class BinaryMessenger;
}

class QWidget;

namespace tuvo {

// The command-line switch that turns the hook on.
inline constexpr const char* kTestClickThroughFlag = "--test-click-through";

// For end-to-end tests of the host alone (App is not loaded in this mode): sends over the
// overlay channel what App sends at start-up ("showInactive", then "enableClickThrough" and
// the companion's rectangle left 101, top 153, width 98, height 147), each after the previous
// reply, and writes one debug-log line per reply ("overlay test: <method> -> <reply>") and one
// per mouse press on `content` ("overlay test: mouse press at <x>,<y>", in the view's
// coordinates).
void startOverlayTestHook(engine::BinaryMessenger& messenger, QWidget* content);

}  // namespace tuvo
