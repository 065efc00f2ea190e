#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/models/tuvo_character.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/characters/tuvo_flows.h"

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

// Where the character layer keeps the character it shows, under its key. A new key (another
// character or costume) makes a new character and then disposes the old one, with its view,
// sprite controller and running flow; so a new costume on the same sheet takes that sheet
// over without loading it again. The same key hands the new arguments to the living
// character.
class TuvoCharacterSlot {
 public:
  TuvoCharacterSlot() = default;
  TuvoCharacterSlot(const TuvoCharacterSlot&) = delete;
  TuvoCharacterSlot& operator=(const TuvoCharacterSlot&) = delete;
  ~TuvoCharacterSlot() { clear(); }

  // The character component or the empty box, or null before the first build.
  QWidget* widget() const { return _widget; }
  const std::string& key() const { return _key; }
  // Disposes what the slot holds.
  void clear();

 private:
  friend QWidget* buildTuvoCharacterWidget(TuvoCharacterSlot& slot, QWidget* parent,
                                           const TuvoCharacterArgs& args);
  template <typename W>
  W* _place(QWidget* parent, const std::string& key, const typename W::Props& props);
  QWidget* _placeEmpty(QWidget* parent);

  QPointer<QWidget> _widget;
  std::string _key;
  bool _empty = false;
};

// Places the character `args` ask for in `slot`, as a child of `parent`, and returns it:
// a DravitWidget, FennuWidget or MirulWidget under its key, or for `empty` an empty box of
// 0 × 0 that has no state, no view and calls nothing. The caller positions the result;
// a character's box is 140 × `height`.
QWidget* buildTuvoCharacterWidget(TuvoCharacterSlot& slot, QWidget* parent,
                                  const TuvoCharacterArgs& args);

}  // namespace tuvo
