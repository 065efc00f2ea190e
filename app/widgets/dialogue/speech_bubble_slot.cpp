#include "app/widgets/dialogue/speech_bubble_slot.h"

#include <algorithm>
#include <cmath>

namespace tuvo {

SpeechBubbleSlot::SpeechBubbleSlot(const Props& props, QWidget* parent)
    : engine::Component(parent),
      _props(props),
      _run(props.sizers),
      _aim(std::make_unique<SpeechBubbleAim>(std::nullopt)) {
  markNeedsBuild();
}

SpeechBubbleSlot::~SpeechBubbleSlot() {
  // The bubble listens to the aim: it goes before the aim does.
  _bubble.clear();
}

void SpeechBubbleSlot::update(const Props& props) {
  _props = props;
  if (!_props.sizers.empty()) _run = _props.sizers;
  markNeedsBuild();
}

SpeechBubbleAim* SpeechBubbleSlot::aimOf(const QWidget* widget) {
  SpeechBubbleSlot* slot = engine::findAncestor<SpeechBubbleSlot>(widget);
  return slot ? slot->_aim.get() : nullptr;
}

void SpeechBubbleSlot::build() {
  SpeechBubble* bubble = _bubble.place(this, "bubble", _props.bubble);
  _layout(*bubble);
}

void SpeechBubbleSlot::resizeEvent(QResizeEvent* event) {
  engine::Component::resizeEvent(event);
  markNeedsBuild();
}

void SpeechBubbleSlot::_layout(SpeechBubble& bubble) {
  const double available = width() - _props.leftInset - _props.rightInset;
  const double widthLimit = std::max(0.0, available);
  const double heightLimit = height();

  // Every line of the dialogue is measured with the same limits; the tallest sets the top.
  const QSize box = bubble.layout(widthLimit, heightLimit);
  int tallest = box.height();
  for (const BubbleSizer& sizer : _run) {
    tallest =
        std::max(tallest, sizer.layoutSize(bubble.textFont(), widthLimit, heightLimit).height());
  }

  // Whole pixels: the top rounds up the gap above the head, the left to the nearest pixel. A
  // fractional top inset goes to the next pixel row below it, so that no row of the bubble is
  // above the inset.
  const double minTop = std::max(kMinTop, std::ceil(_props.topInset));
  const double top = std::max(std::floor(_props.anchor.headTop - kHeadGap - tallest), minTop);
  const double left = std::round(_props.leftInset + (available - box.width()) / 2);
  const QPoint offset(static_cast<int>(left), static_cast<int>(top));
  bubble.placeBox(QRect(offset, box));

  const SpeakerAnchor aim{_props.anchor.headTop - top, _props.anchor.mouth - QPointF(offset)};
  // Only the bubble takes the pointer; elsewhere presses fall through to what lies below.
  const QRegion region = SpeechBubble::hitRegion(box, aim);
  if (region.isEmpty()) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    clearMask();
  } else {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const QRegion slotRegion = region.translated(bubble.pos());
    if (mask() != slotRegion) setMask(slotRegion);
  }
  _aim->setValue(aim);
}

}  // namespace tuvo
