#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tuvo {

// The one placeholder a line may hold; it stands for the player's name.
inline constexpr const char* kPlayerNamePlaceholder = "{playerName}";

// `text` with every "{playerName}" replaced by the player's name, trimmed of surrounding white
// space; an absent or blank name reads "friend". A text without the placeholder comes back as
// it is.
std::string resolveDialogueText(const std::string& text,
                                const std::optional<std::string>& playerName);

// One line the companion says. Immutable.
struct DialogueLine {
  std::string text;

  // The words as shown to the player: the placeholder resolved with `playerName`.
  std::string forDisplay(const std::optional<std::string>& playerName) const {
    return resolveDialogueText(text, playerName);
  }

  bool operator==(const DialogueLine&) const = default;
};

// Lines shown one after the other.
using DialogueSequence = std::vector<DialogueLine>;
// The sequences one of which is chosen at a time.
using DialoguePool = std::vector<DialogueSequence>;

}  // namespace tuvo
