#pragma once

#include <QWidget>
#include <string>

#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "engine/widgets/keyed_child.h"

namespace tuvo {

// What the shell's character layer asks for on every build: which character in which
// costume, and what every character takes (the behaviour, the box and the callbacks). All
// fields are required.
struct TuvoCharacterArgs : TuvoCharacterProps {
  TuvoCharacterType characterType = TuvoCharacterType::empty;
  CharacterVariant variant = CharacterVariant::defaultt;
};

// The key a character is held under: "dravit_", "fennu_" or "mirul_" followed by the
// costume's text form (for example "mirul_CharacterVariant.defaultt"); empty for `empty`.
std::string tuvoCharacterKey(TuvoCharacterType characterType, CharacterVariant variant);

// Where the character layer keeps the character it shows (the character component, or the
// empty box), under its key. A new key (another character or costume) makes a new character
// and then disposes the old one, with its view, sprite controller and running flow; so a new
// costume on the same sheet takes that sheet over without loading it again. The same key
// hands the new arguments to the living character.
using TuvoCharacterSlot = engine::KeyedChild<QWidget>;

// Places the character `args` ask for in `slot`, as a child of `parent`, and returns it:
// a DravitWidget, FennuWidget or MirulWidget under its key, or for `empty` an empty box of
// 0 × 0 that has no state, no view and calls nothing. The caller positions the result;
// a character's box is 140 × `height`.
QWidget* buildTuvoCharacterWidget(TuvoCharacterSlot& slot, QWidget* parent,
                                  const TuvoCharacterArgs& args);

}  // namespace tuvo
