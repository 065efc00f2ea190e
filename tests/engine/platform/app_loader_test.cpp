/*
 * Tests loadAndRunApp against fake App libraries built for the test, whose paths come from
 * FAKE_APP_PATH and FAKE_APP_WITHOUT_ENTRY_PATH. The fake entry point records its calls and the
 * context it was given in the registry that context points to, so the fixture wires its own
 * registry into the context and reads the record back from it. loadAndRunApp returns nullopt on
 * success and an error message otherwise.
 */
#include "engine/platform/app_loader.h"

#include <gtest/gtest.h>

#include "engine/platform/engine_context.h"
#include "engine/platform/plugin_registry.h"
#include "tests/engine/platform/fake_app/fake_app_record.h"

using namespace engine;

namespace {

class AppLoaderTest : public ::testing::Test {
 protected:
  // The fake entry point finds the registry through the context, so this must be set before any
  // load.
  AppLoaderTest() { context.plugins = &registry; }

  std::shared_ptr<FakeAppRecord> record() const {
    return registry.lookup<FakeAppRecord>(kFakeAppRecord);
  }

  PluginRegistry registry;
  EngineContext context;
};

TEST_F(AppLoaderTest, LoadsTheLibraryAndCallsItsEntryPointOnceWithTheContext) {
  // No error: the library loaded and its entry point returned 0.
  EXPECT_EQ(loadAndRunApp(FAKE_APP_PATH, &context), std::nullopt);
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->calls, 1);
  EXPECT_EQ(record()->context, &context);
}

TEST_F(AppLoaderTest, AMissingLibraryIsAnErrorNamingItAndTheReason) {
  const std::string path = "/nonexistent/libApp.so";
  const auto error = loadAndRunApp(path, &context);
  ASSERT_TRUE(error.has_value());
  // An rfind at position 0 checks that the message starts with this prefix; the system's reason
  // follows it.
  EXPECT_EQ(error->rfind("Cannot load App library /nonexistent/libApp.so: ", 0), 0u) << *error;
  EXPECT_NE(error->find("No such file or directory"), std::string::npos) << *error;
}

TEST_F(AppLoaderTest, ALibraryWithoutTheEntryPointIsAnError) {
  EXPECT_EQ(loadAndRunApp(FAKE_APP_WITHOUT_ENTRY_PATH, &context),
            std::string("App library ") + FAKE_APP_WITHOUT_ENTRY_PATH +
                " has no entry point tuvo_app_main");
}

TEST_F(AppLoaderTest, AnEntryPointThatFailsOrThrowsIsReportedNotRethrown) {
  // Registered before loading, so the entry point finds this record with calls 0 and exitCode 3
  // and returns 3 instead of creating a fresh record.
  registry.registerService(kFakeAppRecord, std::make_shared<FakeAppRecord>(FakeAppRecord{0, 3}));
  EXPECT_EQ(loadAndRunApp(FAKE_APP_PATH, &context), "App entry point tuvo_app_main returned 3");
  // The third argument names another exported entry point; its exception is caught and turned into
  // the returned message.
  EXPECT_EQ(loadAndRunApp(FAKE_APP_PATH, &context, "fake_app_throwing_main"),
            "App entry point fake_app_throwing_main failed: Bad state: no window to draw in");
}

}  // namespace
