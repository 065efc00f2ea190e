#pragma once

#include <optional>
#include <string>

namespace engine {

// The one function App exports: `extern "C" int tuvo_app_main(void* engine)`, where
// `engine` is the EngineContext. It returns 0 when App started.
using AppEntryPoint = int (*)(void* engine);
inline constexpr const char* kAppEntryPointName = "tuvo_app_main";
inline constexpr const char* kAppLibraryName = "libApp.so";

// An App library opened and its entry point resolved, or why not.
struct AppEntryResolution {
  AppEntryPoint entry = nullptr;
  std::string error;  // empty when `entry` is set
};

// Opens the library and looks up `symbol`. The library stays loaded for the rest of the
// process once its entry point was found (App's code runs as long as the process does);
// a library without the symbol is closed again. Never throws. Errors read
// "Cannot load App library <path>: <reason>" or
// "App library <path> has no entry point <symbol>".
AppEntryResolution resolveAppEntryPoint(const std::string& libraryPath,
                                        const std::string& symbol = kAppEntryPointName);

// Calls the entry point once. Returns nullopt when it returned 0, otherwise the failure:
// "App entry point <symbol> returned <code>" or "App entry point <symbol> failed: <error>"
// when it threw. Never throws.
std::optional<std::string> callAppEntryPoint(AppEntryPoint entry, void* engine,
                                             const std::string& symbol = kAppEntryPointName);

// Both of the above: opens, resolves, calls once. Returns nullopt on success, else the error.
std::optional<std::string> loadAndRunApp(const std::string& libraryPath, void* engine,
                                         const std::string& symbol = kAppEntryPointName);

}  // namespace engine
