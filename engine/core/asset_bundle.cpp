/*
 * Resolves asset paths under one root folder and reads files whole. load and loadString wrap the
 * synchronous readBytes and turn any thrown error into a failed Future, so callers of the
 * asynchronous forms see no exception.
 */
#include "engine/core/asset_bundle.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {
namespace fs = std::filesystem;

std::string executableDirectory() {
  std::error_code ec;
  // On Linux /proc/self/exe links to the running binary; if it can't be read, the working
  // directory is used instead.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path().string();
  return exe.parent_path().string();
}

AssetBundle::AssetBundle(std::string root) : _root(std::move(root)) {}

std::string AssetBundle::filePath(const std::string& assetPath) const {
  const fs::path relative(assetPath);
  bool escapes = assetPath.empty() || relative.is_absolute();
  // Every path component is checked, so "assets/../x" is refused even though it would resolve
  // inside the root.
  for (const auto& part : relative) {
    if (part == "..") escapes = true;
  }
  if (escapes) throw AssetError("Unable to load asset: \"" + assetPath + "\" (not an asset path)");
  return (fs::path(_root) / relative).string();
}

Bytes AssetBundle::readBytes(const std::string& assetPath) const {
  const std::string path = filePath(assetPath);
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // An ifstream can open a directory, so directories are refused separately.
  if (!in || fs::is_directory(path, ec)) {
    throw AssetError("Unable to load asset: \"" + assetPath + "\"");
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Future<Bytes> AssetBundle::load(const std::string& assetPath) const {
  try {
    return Future<Bytes>::value(readBytes(assetPath));
  } catch (...) {
    return Future<Bytes>::error(std::current_exception());
  }
}

Future<std::string> AssetBundle::loadString(const std::string& assetPath) const {
  try {
    const Bytes bytes = readBytes(assetPath);
    return Future<std::string>::value(std::string(bytes.begin(), bytes.end()));
  } catch (...) {
    return Future<std::string>::error(std::current_exception());
  }
}

}  // namespace engine
