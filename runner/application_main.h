#pragma once

#include <functional>
#include <string>

namespace engine {
class ViewController;
}

namespace tuvo {

// What the host runs. Desktop_Tuvo's main fills it from its command line; a program that links
// the host's library (an end-to-end test of the host alone) fills it itself.
struct HostOptions {
  // False starts the engine without App; `afterStart` then plays App's part.
  bool loadApp = true;
  // App's library; empty: libApp.so next to the executable.
  std::string appLibraryPath;
  // Quit with 0 as soon as App's entry point returned (the start-up check).
  bool exitAfterStart = false;
  // Runs once the window is set up and the engine started, before the loop runs.
  std::function<void(engine::ViewController& viewController)> afterStart;
};

// The host's application machinery: catches the quit signals, forces Qt's xcb platform, checks
// that the X display opens (else exit code 1) and that no other companion runs on it for this
// user (else exit code 0), starts the engine's event loop, loads the main interface (the
// delegate and the window, whose set-up starts App) and runs the loop until App ends the process
// through engine::AppExit. SIGTERM, SIGINT and SIGHUP go the same way (App's quit handler
// first); before Qt starts they end the process with 0 at once. Returns the exit code.
int applicationMain(int argc, char** argv, const HostOptions& options);

}  // namespace tuvo
