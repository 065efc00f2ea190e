#pragma once

#include <string>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/future.h"

namespace engine {

// A missing or unreadable asset. The message names the asset path.
class AssetError : public EngineError {
 public:
  explicit AssetError(const std::string& message) : EngineError(message) {}
  std::string describe() const override { return what(); }
};

// Application assets by asset path ("assets/…"), read from one folder. Paths that would leave
// that folder are refused. A value: the engine's view controller makes the one rooted next to
// the executable and hands it to App in the EngineContext; tests make theirs on a folder of
// their own.
class AssetBundle {
 public:
  explicit AssetBundle(std::string root);

  Future<Bytes> load(const std::string& assetPath) const;
  Future<std::string> loadString(const std::string& assetPath) const;
  // Absolute file path of an asset, after the same checks as `load`.
  std::string filePath(const std::string& assetPath) const;
  const std::string& directory() const { return _root; }

  // Synchronous forms, throwing AssetError.
  Bytes readBytes(const std::string& assetPath) const;

 private:
  std::string _root;
};

// Folder holding the running executable.
std::string executableDirectory();

}  // namespace engine
