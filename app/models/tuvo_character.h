#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tuvo {

// Which character the companion shows. The shell stores the choice by its value name
// ("mirul", "fennu", "dravit", "empty"), so names must not change.
enum class TuvoCharacterType : int {
  empty = 0,  // no character at all
  fennu = 1,
  dravit = 2,
  mirul = 3,
};

// Which costume a character wears.
// Stored format: the shell persists a costume by its position, so this enumeration is
// append-only. Never reorder, renumber or remove a value; add new costumes at the end.
enum class CharacterVariant : int {
  defaultt = 0,  // every character's default costume (two t: "default" is a keyword)
  fennuVerdon = 1,
  dravitQuillet = 2,
  fennuGlissa = 3,
  fennuPellum = 4,
  dravitRovan = 5,
  dravitAmbrel = 6,
};

inline constexpr std::array<TuvoCharacterType, 4> kAllCharacterTypes = {
    TuvoCharacterType::empty, TuvoCharacterType::fennu, TuvoCharacterType::dravit,
    TuvoCharacterType::mirul};

inline constexpr std::array<CharacterVariant, 7> kAllCharacterVariants = {
    CharacterVariant::defaultt,    CharacterVariant::fennuVerdon, CharacterVariant::dravitQuillet,
    CharacterVariant::fennuGlissa, CharacterVariant::fennuPellum, CharacterVariant::dravitRovan,
    CharacterVariant::dravitAmbrel};

constexpr int position(TuvoCharacterType type) {
  return static_cast<int>(type);
}
constexpr int position(CharacterVariant variant) {
  return static_cast<int>(variant);
}

// The bare value name, e.g. "dravit" or "fennuGlissa".
std::string_view name(TuvoCharacterType type);
std::string_view name(CharacterVariant variant);

// The text form: type name, a point and the value name, e.g. "CharacterVariant.fennuGlissa".
std::string toString(TuvoCharacterType type);
std::string toString(CharacterVariant variant);

// The character whose value name is exactly `valueName` (case-sensitive), or none.
std::optional<TuvoCharacterType> tuvoCharacterTypeFromName(std::string_view valueName);

// The costume at `position`, or none when the position is outside 0..6.
std::optional<CharacterVariant> characterVariantAt(long long position);

}  // namespace tuvo
