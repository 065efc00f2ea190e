#pragma once

// What the fake App library leaves in the plug-in registry for the test to read.
struct FakeAppRecord {
  int calls = 0;
  int exitCode = 0;  // what the entry point returns; set by the test beforehand
  void* context = nullptr;
};

inline constexpr const char* kFakeAppRecord = "fake_app.record";
