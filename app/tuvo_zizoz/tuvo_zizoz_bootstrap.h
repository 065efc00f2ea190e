#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "app/models/tuvo_character.h"
#include "app/tuvo_zizoz/tuvo_zizoz_state.h"
#include "engine/core/future.h"

namespace engine {
class PreferenceStore;
}

namespace tuvo {

// Reads and writes the companion state in the per-user preference store it is given (the
// services' store). The keys and their validation are the stored format; values that are
// absent, out of range or of another type read as the defaults.
class TuvoZizozBootstrap {
 public:
  static constexpr const char* kCharacterTypeKey = "companion_character_type";
  static constexpr const char* kVariantIndexKey = "companion_variant_index";
  static constexpr const char* kPlayerNameKey = "companion_player_name";
  static constexpr const char* kWindowXKey = "companion_window_x";
  static constexpr const char* kWindowYKey = "companion_window_y";
  // Written by an earlier version of the format; removed on every save, never read.
  static constexpr const char* kLegacyCharacterIndexKey = "companion_character_index";
  // A stored coordinate further than this from the origin (logical pixels) cannot be a place
  // on any desktop: it reads as absent, as does one that is not a finite number.
  static constexpr double kMaxStoredCoordinate = 1'000'000.0;

  // The state as stored; an empty store gives mirul in the default costume, no name and no
  // window position.
  static engine::Future<TuvoZizozState> init(std::shared_ptr<engine::PreferenceStore> store);

  // Writes every key of `state`: all writes are handed to the store at once, in key order, and
  // then awaited; the save fails with the first failing write.
  static engine::Future<void> persist(std::shared_ptr<engine::PreferenceStore> store,
                                      TuvoZizozState state);

  // The characters the user can choose, in menu order: mirul, fennu, dravit.
  static std::vector<TuvoCharacterType> selectableCharacters();
  // The selectable character of that name (as `name` gives it), or nothing.
  static std::optional<TuvoCharacterType> selectableCharacterNamed(std::string_view valueName);

 private:
  static TuvoCharacterType _readCharacter(const engine::PreferenceStore& store);
  static CharacterVariant _readVariant(const engine::PreferenceStore& store);
  static std::optional<double> _readCoordinate(const engine::PreferenceStore& store,
                                               const char* key);
};

}  // namespace tuvo
