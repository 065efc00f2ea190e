#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tuvo {

// A run of sheet frames, each shown for a whole number of grid steps.
struct FrameSpan {
  std::vector<int> frames;  // frame indices into the character's sprite sheet
  std::vector<int> holds;   // grid steps per frame; 0 or less counts as 1

  bool operator==(const FrameSpan&) const = default;
};

// An optional intro, a loop and an optional outro.
struct SpriteClip {
  std::optional<FrameSpan> intro;
  FrameSpan loop;
  std::optional<FrameSpan> outro;

  bool operator==(const SpriteClip&) const = default;
};

// A character's clip table: clip name to clip, keeping insertion order. Tables are static
// data shared by identity (a `ClipTableRef`), never copied.
class ClipTable {
 public:
  using Entry = std::pair<std::string, SpriteClip>;

  ClipTable() = default;
  explicit ClipTable(std::vector<Entry> entries) : _entries(std::move(entries)) {}

  // The clip named exactly `name`, or nullptr.
  const SpriteClip* find(const std::string& name) const {
    for (const auto& [key, clip] : _entries) {
      if (key == name) return &clip;
    }
    return nullptr;
  }
  bool contains(const std::string& name) const { return find(name) != nullptr; }
  std::size_t size() const { return _entries.size(); }
  const std::vector<Entry>& entries() const { return _entries; }

 private:
  std::vector<Entry> _entries;
};

using ClipTableRef = std::shared_ptr<const ClipTable>;

}  // namespace tuvo
