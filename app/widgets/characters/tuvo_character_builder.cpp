/*
 * Turns a requested character type and costume into a slot key and a placed widget. Each real
 * character is placed in the slot under its key, with props built from the arguments. `empty`
 * falls out of the switch to an inert 0 × 0 box.
 */
#include "app/widgets/characters/tuvo_character_builder.h"

#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"

namespace tuvo {

std::string tuvoCharacterKey(TuvoCharacterType characterType, CharacterVariant variant) {
  // `empty` gives an empty key whatever the variant, so every empty request maps to the same slot
  // entry.
  if (characterType == TuvoCharacterType::empty) return {};
  return std::string(name(characterType)) + "_" + toString(variant);
}

QWidget* buildTuvoCharacterWidget(TuvoCharacterSlot& slot, QWidget* parent,
                                  const TuvoCharacterArgs& args) {
  const std::string key = tuvoCharacterKey(args.characterType, args.variant);
  switch (args.characterType) {
    case TuvoCharacterType::empty:
      break;
    case TuvoCharacterType::fennu: {
      // Aggregate initialisation fills only the TuvoCharacterProps base from `args`. The costume
      // starts at its default and is copied over on the next line.
      FennuWidget::Props props{args};
      props.variant = args.variant;
      return slot.place<FennuWidget>(parent, key, props);
    }
    case TuvoCharacterType::dravit: {
      DravitWidget::Props props{args};
      props.variant = args.variant;
      return slot.place<DravitWidget>(parent, key, props);
    }
    case TuvoCharacterType::mirul:
      return slot.place<MirulWidget>(parent, key, MirulWidget::Props{args});
  }
  return slot.placeWith(key, [parent] {
    auto* box = new QWidget(parent);  // owned by its Qt parent; deleted by the slot
    box->setFixedSize(0, 0);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
  });
}

}  // namespace tuvo
