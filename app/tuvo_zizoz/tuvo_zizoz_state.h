#pragma once

#include <optional>
#include <string>

#include "app/models/tuvo_character.h"

namespace tuvo {

// The fields `copyWith` replaces; an absent field keeps the old value.
struct TuvoZizozStateChanges {
  std::optional<TuvoCharacterType> characterType = std::nullopt;
  std::optional<CharacterVariant> variant = std::nullopt;
  std::optional<double> windowX = std::nullopt;
  std::optional<double> windowY = std::nullopt;
};

// What the companion remembers between runs: the character, its costume, the player's name and
// where the window was (top-left corner, logical pixels in screen space). Immutable; a change
// makes a new state. Deliberately without equality: states are compared by identity only.
class TuvoZizozState {
 public:
  TuvoZizozState(TuvoCharacterType characterType, CharacterVariant variant,
                 std::optional<std::string> playerName, std::optional<double> windowX,
                 std::optional<double> windowY)
      : _characterType(characterType),
        _variant(variant),
        _playerName(std::move(playerName)),
        _windowX(windowX),
        _windowY(windowY) {}

  TuvoCharacterType characterType() const { return _characterType; }
  CharacterVariant variant() const { return _variant; }
  const std::optional<std::string>& playerName() const { return _playerName; }
  std::optional<double> windowX() const { return _windowX; }
  std::optional<double> windowY() const { return _windowY; }

  // A new state with the given fields replaced; the player name always stays. No field can be
  // cleared this way.
  TuvoZizozState copyWith(const TuvoZizozStateChanges& changes) const {
    return TuvoZizozState(changes.characterType.value_or(_characterType),
                          changes.variant.value_or(_variant), _playerName,
                          changes.windowX ? changes.windowX : _windowX,
                          changes.windowY ? changes.windowY : _windowY);
  }

 private:
  TuvoCharacterType _characterType;
  CharacterVariant _variant;
  std::optional<std::string> _playerName;
  std::optional<double> _windowX;
  std::optional<double> _windowY;
};

}  // namespace tuvo
