#pragma once

#include <memory>
#include <vector>

#include "app/widgets/dialogue/speaker_spots.h"
#include "app/widgets/dialogue/speech_bubble.h"
#include "engine/widgets/component.h"
#include "engine/widgets/keyed_child.h"

namespace tuvo {

struct SpeechBubbleSlotProps {
  // The speaker, in slot coordinates.
  SpeakerAnchor anchor;
  // Room kept free at the left and right, so the bubble stays on the visible screen.
  double leftInset = 0;
  double rightInset = 0;
  // Room kept free at the top, for the same reason: the bubble's top goes no higher. Below
  // `kMinTop` it changes nothing.
  double topInset = 0;
  // One per line of the dialogue shown. An empty list keeps the ones given before.
  std::vector<BubbleSizer> sizers;
  SpeechBubbleProps bubble;
};

// Places the speech bubble above the speaking character and tells it where the speaker's head
// and mouth are. The slot covers the whole overlay (its parent stretches it over the window),
// centres the bubble between the two insets, and puts the bubble's bottom 9 pixels above the
// head, for the tallest line of the dialogue, so the top edge stays put from line to line; it is
// held at `kMinTop`, or below the top inset, when there is not enough room. Only the bubble takes
// the pointer: presses elsewhere in the slot reach whatever lies below it.
class SpeechBubbleSlot : public engine::PropsComponent<SpeechBubbleSlotProps> {
 public:
  // Gap between the bubble and the top of the head.
  static constexpr double kHeadGap = 9;
  // Highest the bubble's top may go. A desktop window has no safe-area padding at the top, so
  // this is the larger of nothing and 8.
  static constexpr double kMinTop = 8;

  explicit SpeechBubbleSlot(const Props& props, QWidget* parent = nullptr);
  ~SpeechBubbleSlot() override;

  // The aim of the nearest slot at or above `widget`, or none outside any slot.
  static SpeechBubbleAim* aimOf(const QWidget* widget);

  SpeechBubble* bubble() const { return _bubble.get(); }
  const SpeechBubbleAim& aim() const { return *_aim; }

 protected:
  void build() override;
  void didUpdateProps(const Props& old) override;
  // Places the bubble for the slot's size and the dialogue's lines, and aims it.
  void layoutChildren() override;

 private:
  void _layout(SpeechBubble& bubble);

  // The measuring lines in use: the first non-empty list given.
  std::vector<BubbleSizer> _run;
  // Declared before the bubble, so the bubble (which listens to it) goes first.
  std::unique_ptr<SpeechBubbleAim> _aim;
  engine::KeyedChild<SpeechBubble> _bubble;
};

}  // namespace tuvo
