// A library that is not an App: it exports something, but not the entry point.
extern "C" __attribute__((visibility("default"))) int not_an_app_entry(void*) {
  return 0;
}
