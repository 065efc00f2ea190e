// Desktop_Tuvo: the host program. It makes the one overlay window and starts the engine in
// it; everything the companion does comes from App, which the engine loads.
//
// --exit-after-start     quit with 0 as soon as App's entry point returned (start-up checks).
#include <string_view>

#include "runner/application_main.h"

int main(int argc, char** argv) {
  tuvo::HostOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--exit-after-start") options.exitAfterStart = true;
  }
  return tuvo::applicationMain(argc, argv, options);
}
