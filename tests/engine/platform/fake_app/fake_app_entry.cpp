// A stand-in for libApp.so: its entry point counts its calls and notes the context it got
// in the plug-in registry that context names.
#include <memory>

#include "engine/core/errors.h"
#include "engine/platform/engine_context.h"
#include "engine/platform/plugin_registry.h"
#include "tests/engine/platform/fake_app/fake_app_record.h"

extern "C" __attribute__((visibility("default"))) int tuvo_app_main(void* engine) {
  auto* context = static_cast<engine::EngineContext*>(engine);
  auto record = context->plugins->lookup<FakeAppRecord>(kFakeAppRecord);
  if (!record) {
    record = std::make_shared<FakeAppRecord>();
    context->plugins->registerService(kFakeAppRecord, record);
  }
  ++record->calls;
  record->context = engine;
  return record->exitCode;
}

extern "C" __attribute__((visibility("default"))) int fake_app_throwing_main(void*) {
  throw engine::StateError("no window to draw in");
}
