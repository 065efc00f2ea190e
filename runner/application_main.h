#pragma once

namespace tuvo {

// The host's application machinery: forces Qt's xcb platform, starts the engine's event
// loop, loads the main interface (the delegate and the window, whose set-up starts App)
// and runs the loop until App ends the process through engine::AppExit. SIGTERM, SIGINT and
// SIGHUP go the same way (App's quit handler first). Returns the exit code.
int applicationMain(int argc, char** argv);

}  // namespace tuvo
