/*
 * Loads the App shared library, finds its entry point and calls it, and reports every failure as a
 * message string rather than an exception. resolveAppEntryPoint does the dlopen and dlsym step,
 * callAppEntryPoint runs the entry once, and loadAndRunApp chains the two, stopping at the first
 * error.
 */
#include "engine/platform/app_loader.h"

#include <dlfcn.h>

#include "engine/core/errors.h"

namespace engine {

AppEntryResolution resolveAppEntryPoint(const std::string& libraryPath, const std::string& symbol) {
  AppEntryResolution result;
  // RTLD_NOW: an App that misses a symbol fails here, with the reason, not later mid-run.
  void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    result.error =
        "Cannot load App library " + libraryPath + ": " + (reason ? reason : "unknown error");
    return result;
  }
  // Clears any pending dlerror state before the symbol lookup.
  dlerror();
  void* address = dlsym(handle, symbol.c_str());
  if (!address) {
    // Nothing will run from a library without the entry point, so its handle is released here. The
    // success path leaves the handle open and does not store it.
    dlclose(handle);
    result.error = "App library " + libraryPath + " has no entry point " + symbol;
    return result;
  }
  result.entry = reinterpret_cast<AppEntryPoint>(address);
  return result;
}

std::optional<std::string> callAppEntryPoint(AppEntryPoint entry, void* engine,
                                             const std::string& symbol) {
  // catch (...) turns any exception the App throws into text, so no failure crosses back into the
  // host as an exception.
  try {
    const int code = entry(engine);
    if (code == 0) return std::nullopt;
    // For example, an entry that returns 3 yields "App entry point tuvo_app_main returned 3".
    return "App entry point " + symbol + " returned " + std::to_string(code);
  } catch (...) {
    return "App entry point " + symbol + " failed: " + describeException(std::current_exception());
  }
}

std::optional<std::string> loadAndRunApp(const std::string& libraryPath, void* engine,
                                         const std::string& symbol) {
  const AppEntryResolution resolved = resolveAppEntryPoint(libraryPath, symbol);
  if (!resolved.entry) return resolved.error;
  return callAppEntryPoint(resolved.entry, engine, symbol);
}

}  // namespace engine
