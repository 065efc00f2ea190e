// The one entry point the engine calls after loading libApp.so.
extern "C" __attribute__((visibility("default"))) int tuvo_app_main(void* /*engine*/) {
  return 0;
}
