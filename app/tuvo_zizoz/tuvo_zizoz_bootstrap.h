#pragma once

#include <memory>
#include <optional>
#include <string>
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
// absent, out of range or of another type read as the defaults. A value that is stored but
// cannot be used is not replaced silently: one log line names the key and what is used instead,
// and the store keeps what it holds now aside before the next save writes over it.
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
  // Each reader appends a line to `replaced` for a stored value it cannot use.
  static TuvoCharacterType _readCharacter(const engine::PreferenceStore& store,
                                          std::vector<std::string>& replaced);
  static CharacterVariant _readVariant(const engine::PreferenceStore& store,
                                       std::vector<std::string>& replaced);
  static std::optional<std::string> _readPlayerName(const engine::PreferenceStore& store,
                                                    std::vector<std::string>& replaced);
  static std::optional<double> _readCoordinate(const engine::PreferenceStore& store,
                                               const char* key, std::vector<std::string>& replaced);
};

// The companion's saves, which answer for their own failures: a save that fails says why in one
// log line, and while later saves fail for the same reason they say nothing more (a save that
// succeeds ends that). Copies share what was said last.
class TuvoZizozSaves {
 public:
  explicit TuvoZizozSaves(std::shared_ptr<engine::PreferenceStore> store);

  // Saves `state` with `TuvoZizozBootstrap::persist`. Never fails, and finishes without the
  // one that started it.
  engine::Future<void> save(TuvoZizozState state) const;

 private:
  struct Shared {
    std::shared_ptr<engine::PreferenceStore> store;
    // The line the last failing save logged; none after a save that succeeded.
    std::optional<std::string> lastFailure;
  };
  static engine::Future<void> _save(std::shared_ptr<Shared> shared, TuvoZizozState state);

  std::shared_ptr<Shared> _shared;
};

}  // namespace tuvo
