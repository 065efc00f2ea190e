/*
 * Reads the companion state from the preference store at start and writes it back on each save.
 * Each stored value is checked on its own. A missing value silently takes its default. One that is
 * present but of the wrong type or out of range is replaced, a line is recorded for it, and the
 * lines are logged together while the store is told to keep a copy before its next save. persist
 * hands all writes to the store at once, and TuvoZizozSaves wraps it so that an identical repeated
 * failure is logged only once.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/debug_log.h"
#include "engine/core/errors.h"

#include "engine/platform/preference_store.h"

namespace tuvo {

std::vector<TuvoCharacterType> TuvoZizozBootstrap::selectableCharacters() {
  // Only these types are accepted from storage; any other stored name falls back to mirul.
  return {TuvoCharacterType::mirul, TuvoCharacterType::fennu, TuvoCharacterType::dravit};
}

std::optional<TuvoCharacterType> TuvoZizozBootstrap::selectableCharacterNamed(
    std::string_view valueName) {
  for (TuvoCharacterType type : selectableCharacters()) {
    // The stored text must equal a type's name exactly; it is neither trimmed nor case-folded.
    if (name(type) == valueName) return type;
  }
  return std::nullopt;
}

namespace {

// "companion_variant_index holds 99, not a costume; used defaultt instead".
std::string replacedLine(const char* key, const std::string& problem, const std::string& used) {
  return std::string("Stored companion state: ") + key + " " + problem + "; used " + used +
         " instead";
}

std::string numberText(double value) {
  char text[32];
  // %g keeps the log line short, e.g. 12345678 prints as 1.23457e+07, and snprintf truncates to
  // the 32-byte buffer.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

TuvoCharacterType TuvoZizozBootstrap::_readCharacter(const engine::PreferenceStore& store,
                                                     std::vector<std::string>& replaced) {
  const TuvoCharacterType fallback = TuvoCharacterType::mirul;
  const std::optional<std::string> stored = store.getString(kCharacterTypeKey);
  // getString gives none both when the key is absent and when it holds another type. containsKey
  // tells these apart, so only a wrongly typed value is reported.
  if (!stored) {
    if (store.containsKey(kCharacterTypeKey)) {
      replaced.push_back(
          replacedLine(kCharacterTypeKey, "is not text", std::string(name(fallback))));
    }
    return fallback;
  }
  if (auto type = selectableCharacterNamed(*stored)) return *type;
  replaced.push_back(replacedLine(kCharacterTypeKey,
                                  "holds \"" + *stored + "\", not a character to choose",
                                  std::string(name(fallback))));
  return fallback;
}

CharacterVariant TuvoZizozBootstrap::_readVariant(const engine::PreferenceStore& store,
                                                  std::vector<std::string>& replaced) {
  const CharacterVariant fallback = CharacterVariant::defaultt;
  const std::optional<std::int64_t> stored = store.getInt(kVariantIndexKey);
  if (!stored) {
    if (store.containsKey(kVariantIndexKey)) {
      replaced.push_back(
          replacedLine(kVariantIndexKey, "is not a whole number", std::string(name(fallback))));
    }
    return fallback;
  }
  // An index that characterVariantAt does not map gives none, and the line reads like "holds 99,
  // not a costume".
  if (auto variant = characterVariantAt(*stored)) return *variant;
  replaced.push_back(replacedLine(kVariantIndexKey,
                                  "holds " + std::to_string(*stored) + ", not a costume",
                                  std::string(name(fallback))));
  return fallback;
}

std::optional<std::string> TuvoZizozBootstrap::_readPlayerName(const engine::PreferenceStore& store,
                                                               std::vector<std::string>& replaced) {
  std::optional<std::string> stored = store.getString(kPlayerNameKey);
  // A missing name and a wrongly typed one both give no name; only the latter is reported. The
  // text is returned untrimmed, and persist trims it on save.
  if (!stored && store.containsKey(kPlayerNameKey)) {
    replaced.push_back(replacedLine(kPlayerNameKey, "is not text", "no name"));
  }
  return stored;
}

std::optional<double> TuvoZizozBootstrap::_readCoordinate(const engine::PreferenceStore& store,
                                                          const char* key,
                                                          std::vector<std::string>& replaced) {
  const std::optional<double> stored = store.getDouble(key);
  if (!stored) {
    if (store.containsKey(key)) {
      replaced.push_back(replacedLine(key, "is not a number", "no stored position"));
    }
    return std::nullopt;
  }
  // A NaN, an infinity or a magnitude above kMaxStoredCoordinate drops that coordinate. Each axis
  // is checked alone, so one can survive while the other is dropped.
  if (!std::isfinite(*stored) || std::abs(*stored) > kMaxStoredCoordinate) {
    replaced.push_back(replacedLine(
        key, "holds " + numberText(*stored) + ", not a place on a desktop", "no stored position"));
    return std::nullopt;
  }
  return stored;
}

engine::Future<TuvoZizozState> TuvoZizozBootstrap::init(
    std::shared_ptr<engine::PreferenceStore> store) {
  std::vector<std::string> replaced;
  const TuvoCharacterType characterType = _readCharacter(*store, replaced);
  const CharacterVariant variant = _readVariant(*store, replaced);
  std::optional<std::string> playerName = _readPlayerName(*store, replaced);
  const std::optional<double> windowX = _readCoordinate(*store, kWindowXKey, replaced);
  const std::optional<double> windowY = _readCoordinate(*store, kWindowYKey, replaced);
  for (const std::string& line : replaced) engine::debugLog(line);
  // The next save writes the values used over the ones stored: what was stored stays beside it.
  if (!replaced.empty()) store->keepCopyBeforeNextSave("stored companion values could not be used");
  // Nothing here is awaited, so the state is ready as soon as the reads finish.
  co_return TuvoZizozState(characterType, variant, std::move(playerName), windowX, windowY);
}

engine::Future<void> TuvoZizozBootstrap::persist(std::shared_ptr<engine::PreferenceStore> store,
                                                 TuvoZizozState state) {
  // Every write is handed to the store before any is awaited: the store saves the writes of one
  // turn of the event loop as one file, so a save lands whole or not at all.
  std::vector<engine::Future<void>> writes;
  writes.push_back(store->setString(kCharacterTypeKey, std::string(name(state.characterType()))));
  // The index key is removed in the same batch as the name is written, so after a save only the
  // name key describes the character.
  writes.push_back(store->remove(kLegacyCharacterIndexKey));
  // The variant is stored as its position, a whole number that _readVariant reads back with
  // getInt.
  writes.push_back(store->setInt(kVariantIndexKey, position(state.variant())));
  std::optional<std::string> trimmed;
  if (state.playerName()) {
    // Whitespace is trimmed through QString. A name that is empty after trimming removes the key,
    // so a blank name reads back as no name.
    trimmed = QString::fromStdString(*state.playerName()).trimmed().toStdString();
  }
  if (trimmed && !trimmed->empty()) {
    writes.push_back(store->setString(kPlayerNameKey, *trimmed));
  } else {
    writes.push_back(store->remove(kPlayerNameKey));
  }
  // A position is written only when both axes are known; otherwise both keys are removed, so the
  // store never keeps a single coordinate from this save.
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
  // Every write is awaited even after one fails, so none is left unobserved. Only the first
  // failure is kept and rethrown.
  for (const engine::Future<void>& write : writes) {
    try {
      co_await write;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

TuvoZizozSaves::TuvoZizozSaves(std::shared_ptr<engine::PreferenceStore> store)
    : _shared(std::make_shared<Shared>(Shared{std::move(store), std::nullopt})) {}

engine::Future<void> TuvoZizozSaves::save(TuvoZizozState state) const {
  return _save(_shared, std::move(state));
}

engine::Future<void> TuvoZizozSaves::_save(std::shared_ptr<Shared> shared, TuvoZizozState state) {
  std::exception_ptr failure;
  try {
    co_await TuvoZizozBootstrap::persist(shared->store, std::move(state));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // A successful save clears the remembered failure, so the same failure coming back after a
    // success is logged again.
    shared->lastFailure.reset();
    co_return;
  }
  std::string line;
  try {
    // Rethrowing the stored exception is how its type is tested: a PreferenceSaveError gives its
    // file and reason, and anything else is described generically.
    std::rethrow_exception(failure);
  } catch (const engine::PreferenceSaveError& error) {
    line = "Could not save the companion state to " + error.file() + ": " + error.reason();
  } catch (...) {
    line = "Could not save the companion state: " + engine::describeException(failure);
  }
  // The same reason again says nothing new: a drag on a read-only folder saves many times.
  if (line == shared->lastFailure) co_return;
  shared->lastFailure = line;
  engine::debugLog(line);
}

}  // namespace tuvo
