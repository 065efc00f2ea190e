#include "app/widgets/characters/tuvo_character_builder.h"

#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"

namespace tuvo {

std::string tuvoCharacterKey(TuvoCharacterType characterType, CharacterVariant variant) {
  if (characterType == TuvoCharacterType::empty) return {};
  return std::string(name(characterType)) + "_" + toString(variant);
}

void TuvoCharacterSlot::clear() {
  delete _widget.data();
  _widget = nullptr;
  _key.clear();
  _empty = false;
}

template <typename W>
W* TuvoCharacterSlot::_place(QWidget* parent, const std::string& key,
                             const typename W::Props& props) {
  if (!_empty && _widget && _key == key) {
    if (auto* living = dynamic_cast<W*>(_widget.data())) {
      living->update(props);
      return living;
    }
  }
  // The new character first, then the old one goes: a new costume on the same sheet takes
  // the sheet over while it is still held, so it starts at once without loading it again.
  auto* widget = new W(props, parent);  // owned by its Qt parent; deleted by clear()
  clear();
  widget->show();
  _widget = widget;
  _key = key;
  return widget;
}

QWidget* TuvoCharacterSlot::_placeEmpty(QWidget* parent) {
  if (_empty && _widget) return _widget;
  clear();
  auto* box = new QWidget(parent);
  box->setFixedSize(0, 0);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->show();
  _widget = box;
  _empty = true;
  return box;
}

QWidget* buildTuvoCharacterWidget(TuvoCharacterSlot& slot, QWidget* parent,
                                  const TuvoCharacterArgs& args) {
  const std::string key = tuvoCharacterKey(args.characterType, args.variant);
  switch (args.characterType) {
    case TuvoCharacterType::empty:
      break;
    case TuvoCharacterType::fennu: {
      FennuWidget::Props props{args};
      props.variant = args.variant;
      return slot._place<FennuWidget>(parent, key, props);
    }
    case TuvoCharacterType::dravit: {
      DravitWidget::Props props{args};
      props.variant = args.variant;
      return slot._place<DravitWidget>(parent, key, props);
    }
    case TuvoCharacterType::mirul:
      return slot._place<MirulWidget>(parent, key, MirulWidget::Props{args});
  }
  return slot._placeEmpty(parent);
}

}  // namespace tuvo
