#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"

#include <QString>
#include <cmath>
#include <exception>

#include "engine/platform/preference_store.h"

namespace tuvo {

std::vector<TuvoCharacterType> TuvoZizozBootstrap::selectableCharacters() {
  return {TuvoCharacterType::mirul, TuvoCharacterType::fennu, TuvoCharacterType::dravit};
}

std::optional<TuvoCharacterType> TuvoZizozBootstrap::selectableCharacterNamed(
    std::string_view valueName) {
  for (TuvoCharacterType type : selectableCharacters()) {
    if (name(type) == valueName) return type;
  }
  return std::nullopt;
}

TuvoCharacterType TuvoZizozBootstrap::_readCharacter(const engine::PreferenceStore& store) {
  const std::optional<std::string> stored = store.getString(kCharacterTypeKey);
  if (!stored) return TuvoCharacterType::mirul;
  return selectableCharacterNamed(*stored).value_or(TuvoCharacterType::mirul);
}

CharacterVariant TuvoZizozBootstrap::_readVariant(const engine::PreferenceStore& store) {
  const std::optional<std::int64_t> stored = store.getInt(kVariantIndexKey);
  if (!stored) return CharacterVariant::defaultt;
  return characterVariantAt(*stored).value_or(CharacterVariant::defaultt);
}

std::optional<double> TuvoZizozBootstrap::_readCoordinate(const engine::PreferenceStore& store,
                                                          const char* key) {
  const std::optional<double> stored = store.getDouble(key);
  if (!stored || !std::isfinite(*stored) || std::abs(*stored) > kMaxStoredCoordinate) {
    return std::nullopt;
  }
  return stored;
}

engine::Future<TuvoZizozState> TuvoZizozBootstrap::init(
    std::shared_ptr<engine::PreferenceStore> store) {
  const TuvoCharacterType characterType = _readCharacter(*store);
  const CharacterVariant variant = _readVariant(*store);
  std::optional<std::string> playerName = store->getString(kPlayerNameKey);
  const std::optional<double> windowX = _readCoordinate(*store, kWindowXKey);
  const std::optional<double> windowY = _readCoordinate(*store, kWindowYKey);
  co_return TuvoZizozState(characterType, variant, std::move(playerName), windowX, windowY);
}

engine::Future<void> TuvoZizozBootstrap::persist(std::shared_ptr<engine::PreferenceStore> store,
                                                 TuvoZizozState state) {
  // Every write is handed to the store before any is awaited: the store saves the writes of one
  // turn of the event loop as one file, so a save lands whole or not at all.
  std::vector<engine::Future<void>> writes;
  writes.push_back(store->setString(kCharacterTypeKey, std::string(name(state.characterType()))));
  writes.push_back(store->remove(kLegacyCharacterIndexKey));
  writes.push_back(store->setInt(kVariantIndexKey, position(state.variant())));
  std::optional<std::string> trimmed;
  if (state.playerName()) {
    trimmed = QString::fromStdString(*state.playerName()).trimmed().toStdString();
  }
  if (trimmed && !trimmed->empty()) {
    writes.push_back(store->setString(kPlayerNameKey, *trimmed));
  } else {
    writes.push_back(store->remove(kPlayerNameKey));
  }
  if (state.windowX() && state.windowY()) {
    writes.push_back(store->setDouble(kWindowXKey, *state.windowX()));
    writes.push_back(store->setDouble(kWindowYKey, *state.windowY()));
  } else {
    writes.push_back(store->remove(kWindowXKey));
    writes.push_back(store->remove(kWindowYKey));
  }
  // The save answers for every write: a failing save is one failure, not one for every key,
  // even for the writes whose failure comes before they are awaited.
  for (const engine::Future<void>& write : writes) write.ignore();
  std::exception_ptr failure;
  for (const engine::Future<void>& write : writes) {
    try {
      co_await write;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tuvo
