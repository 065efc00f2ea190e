// Desktop_Tuvo: the host program. It makes the one overlay window and starts the engine in
// it; everything the companion does comes from App, which the engine loads.
//
// --exit-after-start     quit with 0 as soon as App's entry point returned (start-up checks).
// --test-click-through   end-to-end tests only: see runner/overlay_test_hook.h.
#include "runner/application_main.h"

int main(int argc, char** argv) {
  return tuvo::applicationMain(argc, argv);
}
