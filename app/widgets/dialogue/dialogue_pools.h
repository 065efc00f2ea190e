#pragma once

#include "app/models/tuvo_character.h"
#include "app/widgets/dialogue/dialogue_line.h"

namespace tuvo {

// The lines of one character: greetings (for intros and greetings) and tired lines (for a
// sleepy companion). Every sequence holds one line.
struct DialoguePools {
  DialoguePool greetings;
  DialoguePool tired;
};

const DialoguePools& dravitDialoguePools();
const DialoguePools& mirulDialoguePools();
const DialoguePools& fennuDialoguePools();

// The pools a character speaks from; the empty character borrows Fennu's.
const DialoguePools& dialoguePoolsFor(TuvoCharacterType type);

}  // namespace tuvo
