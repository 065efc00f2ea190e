#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include "app/widgets/dialogue/speaker_spots.h"
#include "engine/core/change_notifier.h"
#include "engine/core/lifetime.h"
#include "engine/core/timer.h"
#include "engine/widgets/component.h"

namespace tuvo {

class AppFonts;
struct AppServices;
class SpeechBubble;
class BubbleText;

// The head and mouth of the speaker in the bubble's own coordinates, or none while the bubble
// has not been placed: a bubble draws its tail from it.
using SpeechBubbleAim = engine::ValueNotifier<std::optional<SpeakerAnchor>>;

// The look of the bubble and its words.
struct SpeechBubbleStyle {
  static constexpr double kFontPixelSize = 17;
  static constexpr double kLineHeight = 1.3;  // times the font size
  static constexpr QRgb kTextColor = 0xFF2A2230;
  static constexpr double kPaddingX = 16;
  static constexpr double kPaddingY = 12;
  static constexpr double kCornerRadius = 16;
  static constexpr QRgb kFillColor = 0xFFFFFDF8;
  static constexpr double kFillOpacity = 0.95;

  // Comic Neue from `fonts` (those of one asset folder), 17 px, its boldest face.
  static QFont font(const AppFonts& fonts);
  // The same from the fonts of `services`; a StateError when they have none.
  static QFont font(const AppServices& services);
  // The bubble's fill: the warm off-white at 0.95 opacity.
  static QColor fill();
};

// Lets the overlay pass a tap on the character to the bubble that is showing. One controller
// serves every bubble the overlay builds; at most one bubble is attached at a time.
class SpeechBubbleController {
 public:
  SpeechBubbleController();
  ~SpeechBubbleController();
  SpeechBubbleController(const SpeechBubbleController&) = delete;
  SpeechBubbleController& operator=(const SpeechBubbleController&) = delete;

  // Taps the attached bubble (finishes its typing, or ends a complete line); nothing without
  // one.
  void tap();
  // Forgets `bubble` if it is the attached one.
  void _detach(SpeechBubble* bubble);

 private:
  friend class SpeechBubble;
  class BubbleText;
  void _attach(SpeechBubble* bubble);

  SpeechBubble* _attached = nullptr;
  // Lets bubbles that outlive the controller notice it is gone.
  engine::Lifetime _lifetime;
};

// Measures a bubble that shows `text` in full, at most `maxWidth` wide. Never painted: the slot
// uses one per line of a dialogue, so that the bubble's top edge stays put from line to line.
struct BubbleSizer {
  QString text;
  double maxWidth = 0;

  // The bubble's size within the given limits (logical pixels, rounded up to whole pixels), its
  // words set in `font` (the bubble's `textFont`).
  QSize layoutSize(const QFont& font, double maxWidthLimit, double maxHeightLimit) const;
};

struct SpeechBubbleProps {
  // The line, already resolved for display; plain text, never markup.
  QString text;
  std::function<void()> onComplete;
  engine::Duration typingInterval = std::chrono::milliseconds(12);
  // Largest width of the bubble, padding included.
  double maxWidth = 0;
  SpeechBubbleController* controller = nullptr;
  engine::Duration autoAdvanceDelay = std::chrono::seconds(4);
};

// One line of dialogue in an ink bubble, typed out one grapheme cluster at a time. A tap while
// typing shows the whole line; a tap on a complete line, or the wait after it, calls
// `onComplete`. The words not yet typed are laid out but not drawn, so the bubble has its final
// size and line breaks from the first tick. Inside a `SpeechBubbleSlot` it is placed and aimed by
// the slot; on its own it sizes itself and draws no tail. Its font comes from the fonts of the
// AppServices above its parent, registered before any bubble shows.
class SpeechBubble : public engine::PropsComponent<SpeechBubbleProps> {
 public:
  explicit SpeechBubble(const Props& props, QWidget* parent = nullptr);
  ~SpeechBubble() override;

  // The words' font (SpeechBubbleStyle::font).
  const QFont& textFont() const { return _font; }

  // How far the widget reaches beyond the bubble's box on every side: room for the tail, which
  // points out of the box.
  static constexpr int kOverflow = 12;

  // Lays the bubble out within the limits and returns the size of its box; the size depends on
  // the whole text only, never on how much of it is shown.
  QSize layout(double maxWidthLimit, double maxHeightLimit);
  // Puts the bubble's box at `box` (parent coordinates); the widget reaches `kOverflow` beyond.
  void placeBox(const QRect& box);
  // The box within the widget.
  QRect boxRect() const;
  // What of a bubble with a box of `boxSize` takes the pointer, in widget coordinates: the box,
  // and the tail's corner of the margin when it has a tail.
  static QRegion hitRegion(QSize boxSize, const std::optional<SpeakerAnchor>& aim);

  // How many grapheme clusters are shown, of how many.
  int revealed() const { return _revealed; }
  int clusterCount() const { return static_cast<int>(_boundaries.size()) - 1; }
  bool isComplete() const { return _revealed >= clusterCount(); }
  // The part of the text on show: whole clusters only.
  QString shownText() const;

 protected:
  void build() override;
  // Another controller takes the bubble over; another text starts the typing over.
  void didUpdateProps(const Props& old) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class SpeechBubbleController;

  void _attachTo(SpeechBubbleController* controller);
  void _detachFrom(SpeechBubbleController* controller);
  void _startTypewriter();
  void _onTypingTick();
  void _scheduleAutoAdvance();
  void _fastForward();
  void _handleTap();
  void _followAim(SpeechBubbleAim* aim);
  void _updateMask();

  QFont _font;
  engine::Lifetime::Token _controllerLifetime;
  // Code-unit offsets of the cluster boundaries of the text, 0 first and its length last.
  std::vector<int> _boundaries{0};
  int _revealed = 0;
  engine::Timer _typingTimer;
  engine::Timer _autoAdvanceTimer;
  // Width at which the words wrap, fixed by the last layout.
  double _textWidth = 0;
  // The words as last painted, kept while the text and the wrap width stay.
  std::unique_ptr<BubbleText> _words;
  SpeechBubbleAim* _aim = nullptr;
  engine::ChangeNotifier::ListenerId _aimListener = 0;
};

}  // namespace tuvo
