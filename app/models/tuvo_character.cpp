/*
 * Converts the character and costume enums to their stored names and back. Name lookups are
 * switches. Reverse lookups only accept exact names or in-range positions and return none
 * otherwise.
 */
#include "app/models/tuvo_character.h"

namespace tuvo {

std::string_view name(TuvoCharacterType type) {
  switch (type) {
    case TuvoCharacterType::empty:
      return "empty";
    case TuvoCharacterType::fennu:
      return "fennu";
    case TuvoCharacterType::dravit:
      return "dravit";
    case TuvoCharacterType::mirul:
      return "mirul";
  }
  // Reached only for an integer cast to an enum that has no named value.
  return "?";
}

std::string_view name(CharacterVariant variant) {
  switch (variant) {
    case CharacterVariant::defaultt:
      return "defaultt";
    case CharacterVariant::fennuVerdon:
      return "fennuVerdon";
    case CharacterVariant::dravitQuillet:
      return "dravitQuillet";
    case CharacterVariant::fennuGlissa:
      return "fennuGlissa";
    case CharacterVariant::fennuPellum:
      return "fennuPellum";
    case CharacterVariant::dravitRovan:
      return "dravitRovan";
    case CharacterVariant::dravitAmbrel:
      return "dravitAmbrel";
  }
  return "?";
}

std::string toString(TuvoCharacterType type) {
  return "TuvoCharacterType." + std::string(name(type));
}

std::string toString(CharacterVariant variant) {
  return "CharacterVariant." + std::string(name(variant));
}

std::optional<TuvoCharacterType> tuvoCharacterTypeFromName(std::string_view valueName) {
  for (TuvoCharacterType type : kAllCharacterTypes) {
    // A linear, case-sensitive scan: "Dravit" or an empty string gives none.
    if (name(type) == valueName) return type;
  }
  return std::nullopt;
}

std::optional<CharacterVariant> characterVariantAt(long long position) {
  // Valid positions are 0..6. For example, −1 or 7 gives none.
  if (position < 0 || position >= static_cast<long long>(kAllCharacterVariants.size())) {
    return std::nullopt;
  }
  // The array lists the costumes in value order, so position 3 gives fennuGlissa.
  return kAllCharacterVariants[static_cast<std::size_t>(position)];
}

}  // namespace tuvo
