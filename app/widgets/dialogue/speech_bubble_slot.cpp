#include "app/widgets/dialogue/speech_bubble_slot.h"

#include <algorithm>
#include <cmath>

namespace tuvo {

SpeechBubbleSlot::SpeechBubbleSlot(const Props& props, QWidget* parent)
    : PropsComponent(props, parent),
      _run(props.sizers),
      _aim(std::make_unique<SpeechBubbleAim>(std::nullopt)) {
  markNeedsBuild();
}

SpeechBubbleSlot::~SpeechBubbleSlot() {
  // The bubble listens to the aim: it goes before the aim does.
  _bubble.clear();
}

void SpeechBubbleSlot::didUpdateProps(const Props&) {
  if (!props().sizers.empty()) _run = props().sizers;
  markNeedsBuild();
}

SpeechBubbleAim* SpeechBubbleSlot::aimOf(const QWidget* widget) {
  SpeechBubbleSlot* slot = engine::findAncestor<SpeechBubbleSlot>(widget);
  return slot ? slot->_aim.get() : nullptr;
}

void SpeechBubbleSlot::build() {
  _bubble.place(this, "bubble", props().bubble);
}

void SpeechBubbleSlot::layoutChildren() {
  engine::Component::layoutChildren();
  if (SpeechBubble* bubble = _bubble.get()) _layout(*bubble);
}

void SpeechBubbleSlot::_layout(SpeechBubble& bubble) {
  const double available = width() - props().leftInset - props().rightInset;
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
  const double minTop = std::max(kMinTop, std::ceil(props().topInset));
  const double top = std::max(std::floor(props().anchor.headTop - kHeadGap - tallest), minTop);
  const double left = std::round(props().leftInset + (available - box.width()) / 2);
  const QPoint offset(static_cast<int>(left), static_cast<int>(top));
  bubble.placeBox(QRect(offset, box));

  const SpeakerAnchor aim{props().anchor.headTop - top, props().anchor.mouth - QPointF(offset)};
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
