#pragma once

namespace tuvo {

// The host's application machinery: catches the quit signals, forces Qt's xcb platform, checks
// that the X display opens (else exit code 1) and that no other companion runs on it for this
// user (else exit code 0), starts the engine's event loop, loads the main interface (the
// delegate and the window, whose set-up starts App) and runs the loop until App ends the process
// through engine::AppExit. SIGTERM, SIGINT and SIGHUP go the same way (App's quit handler
// first); before Qt starts they end the process with 0 at once. Returns the exit code.
int applicationMain(int argc, char** argv);

}  // namespace tuvo
