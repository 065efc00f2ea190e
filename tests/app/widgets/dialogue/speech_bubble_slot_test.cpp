/*
 * Tests how SpeechBubbleSlot places and draws a speech bubble in a 300×300 host over a `Below`
 * widget that counts the presses reaching it. `make` adds a slot above `Below` and pumps a frame
 * so the bubble is built and laid out. `rebuild` swaps the props and pumps again. The sizers list
 * the dialogue's lines so the slot can reserve height for the tallest one. The tests cover
 * vertical and horizontal placement, the minimum and inset tops, the aim handed to the bubble, the
 * tail, pointer pass-through and the bubble's lifetime across rebuilds and removal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>

#include "app/core/widgets/ink/tuvo_ink_bubble.h"
#include "app/widgets/dialogue/speaker_spots.h"
#include "app/widgets/dialogue/speech_bubble_slot.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/test_services.h"

using namespace tuvo;
using namespace std::chrono_literals;

namespace {

const QString kShort = "Hi!";
// This line is long enough to need more rows than kShort at the 284-pixel width, so it serves as
// the tallest sizer.
const QString kLong =
    "Velmora and I counted starfish on the pier. Forty-two! One waved. I'm almost sure it waved.";

// Whatever lies under the slot (the character); counts the presses that reach it.
class Below : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class SpeechBubbleSlotTest : public ::testing::Test {
 protected:
  SpeechBubbleSlotTest() {
    host.resize(300, 300);
    // Below fills the host and is created before any slot, so every slot stacks above it. Showing
    // the host gives it the window handle that click sends events to.
    below = new Below(&host);
    below->setGeometry(0, 0, 300, 300);
    host.show();
  }

  SpeechBubbleSlot::Props props(const QString& text, std::vector<QString> lines = {},
                                double leftInset = 8, double rightInset = 8) {
    SpeechBubbleSlot::Props p;
    // Dravit's spots in the box (80, 90, 140, 210) give headTop 155.1 and mouth (154.2, 207.6), as
    // the SpeakerSpots test confirms; the expected numbers in the other tests come from these.
    p.anchor = kDravitSpeakerSpots.inBox(QRectF(80, 90, 140, 210));
    p.leftInset = leftInset;
    p.rightInset = rightInset;
    // With the default insets of 8 the width is 300 − 16 = 284; with insets 58 and 8 it is 234.
    const double maxWidth = 300 - leftInset - rightInset;
    for (const QString& line : lines) p.sizers.push_back(BubbleSizer{line, maxWidth});
    p.bubble.text = text;
    p.bubble.maxWidth = maxWidth;
    p.bubble.controller = &controller;
    p.bubble.onComplete = [this] { ++completions; };
    return p;
  }
  SpeechBubbleSlot* make(const SpeechBubbleSlot::Props& p) {
    auto* slot = new SpeechBubbleSlot(p, &host);
    slot->setGeometry(0, 0, 300, 300);
    slot->show();
    rt.pumpFrame();
    return slot;
  }
  void rebuild(SpeechBubbleSlot* slot, const SpeechBubbleSlot::Props& p) {
    slot->setProps(p);
    rt.pumpFrame();
  }
  // The bubble's box in slot coordinates.
  static QRect box(SpeechBubbleSlot* slot) {
    // boxRect is in bubble coordinates; shifting it by the bubble's position gives slot
    // coordinates, which equal host coordinates because every slot sits at (0, 0).
    return slot->bubble()->boxRect().translated(slot->bubble()->pos());
  }
  // A press and release at `at` (window coordinates), routed as the window system would.
  void click(QPoint at) {
    QWindow* window = host.windowHandle();
    QMouseEvent press(QEvent::MouseButtonPress, at, host.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, host.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Sending the events to the QWindow lets Qt pick the receiving widget by position, so
    // pass-through depends on what the slot and bubble accept at that point.
    QApplication::sendEvent(window, &press);
    QApplication::sendEvent(window, &release);
  }

  engine::test::FakeRuntime rt;
  tuvo::test::TestServices own{rt.messenger()};
  AppServicesScope host{own.services()};
  Below* below = nullptr;
  SpeechBubbleController controller;
  int completions = 0;
};

TEST(SpeakerSpotsTest, AnchorsEachCharacterInItsRectangle) {
  const QRectF character(80, 90, 140, 210);
  const struct {
    TuvoCharacterType type;
    double headTop;
    QPointF mouth;
  } cases[] = {
      {TuvoCharacterType::dravit, 155.1, {154.2, 207.6}},
      {TuvoCharacterType::mirul, 155.1, {150, 199.2}},
      {TuvoCharacterType::fennu, 142.5, {150, 203.4}},
      {TuvoCharacterType::empty, 142.5, {150, 203.4}},
  };
  for (const auto& c : cases) {
    const SpeakerAnchor anchor = SpeakerSpots::of(c.type).inBox(character);
    // Expected values are absolute coordinates inside the character box; the empty type uses
    // Fennu's spots.
    EXPECT_NEAR(anchor.headTop, c.headTop, 1e-9) << toString(c.type);
    EXPECT_NEAR(anchor.mouth.x(), c.mouth.x(), 1e-9) << toString(c.type);
    EXPECT_NEAR(anchor.mouth.y(), c.mouth.y(), 1e-9) << toString(c.type);
  }
}

TEST_F(SpeechBubbleSlotTest, TheTopStaysWhereTheTallestLineOfTheDialogueNeedsIt) {
  SpeechBubbleSlot* slot = make(props(kShort, {kShort, kLong}));
  // The tallest height is measured independently, laying kLong out at 284 wide with the bubble's
  // font.
  const int tallest =
      BubbleSizer{kLong, 284}.layoutSize(SpeechBubbleStyle::font(*own.fonts), 284, 300).height();
  const QRect first = box(slot);
  EXPECT_LT(first.height(), tallest);
  // The top comes from the tallest sizer, not the line shown: floor(155.1 − 9 − tallest). The
  // short bubble therefore starts at the same row the long one would.
  EXPECT_EQ(first.top(), static_cast<int>(std::floor(155.1 - 9 - tallest)));
  // Centred between the insets.
  EXPECT_NEAR(first.left() + first.width() / 2.0, 150, 0.5);

  // The second line is the taller one and ends 9 (and a fraction) above the head.
  rebuild(slot, props(kLong, {kShort, kLong}));
  const QRect second = box(slot);
  // The box grows downward from the fixed top. A full-width line spans the whole 284 pixels
  // between the insets.
  EXPECT_EQ(second.top(), first.top());
  EXPECT_EQ(second.height(), tallest);
  EXPECT_EQ(second.width(), 284);
  EXPECT_EQ(second.left(), 8);
  // Flooring the top leaves the 0.1 fraction of headTop in the gap. If tallest were 60, the top is
  // floor(86.1) = 86, the bottom 146, and the gap 9.1.
  EXPECT_NEAR(155.1 - (second.top() + second.height()), 9.1, 1e-9);

  // An empty list of sizers keeps the ones in use.
  rebuild(slot, props(kShort));
  // Props with no sizers keep the earlier ones, so the top does not move.
  EXPECT_EQ(box(slot).top(), first.top());
}

TEST_F(SpeechBubbleSlotTest, TheAimIsTheSpeakerInTheBubblesCoordinates) {
  SpeechBubbleSlot* slot = make(props(kShort));
  const QRect b = box(slot);
  const auto& aim = slot->aim().value();
  ASSERT_TRUE(aim.has_value());
  // The aim is the speaker anchor with the box's top-left subtracted, giving bubble coordinates.
  EXPECT_NEAR(aim->headTop, 155.1 - b.top(), 1e-9);
  EXPECT_NEAR(aim->mouth.x(), 154.2 - b.left(), 1e-9);
  EXPECT_NEAR(aim->mouth.y(), 207.6 - b.top(), 1e-9);
  EXPECT_EQ(SpeechBubbleSlot::aimOf(slot->bubble()), &slot->aim());
  // aimOf finds the aim through the bubble widget and returns null for a widget that is no slot's
  // bubble.
  EXPECT_EQ(SpeechBubbleSlot::aimOf(&host), nullptr);
}

TEST_F(SpeechBubbleSlotTest, TheTailIsDrawnBelowTheBoxTowardsTheMouth) {
  SpeechBubbleSlot* slot = make(props(kShort));
  const QRect b = box(slot);
  const SpeakerAnchor aim = *slot->aim().value();
  // The tail is recomputed here from a body one pixel inside the box with corner radius 16.
  const InkRoundedRect body{QRectF(1, 1, b.width() - 2, b.height() - 2), 16, 16};
  const InkBubbleTail tail = aimedTail(body, aim.mouth, aim.headTop);
  // The tail's tip lies 8 below the box (the mouth is almost straight below).
  ASSERT_NEAR(tail.tip.y(), b.height() + 8, 0.01);

  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  slot->render(&image, slot->mask().boundingRect().topLeft(), QRegion(), QWidget::DrawChildren);
  const QPointF tip = tail.tip + QPointF(b.topLeft());
  // This point lies 3 pixels below the middle of the tail's base, inside the tail just under the
  // box.
  const QPointF inside = (tail.baseStart + tail.baseEnd) / 2 + QPointF(b.topLeft()) + QPointF(0, 3);
  // Ink at the tip, fill inside the tail below the box, nothing beside the tail.
  const QRgb tipInk = image.pixel(tip.toPoint() - QPoint(0, 1));
  EXPECT_GT(qAlpha(tipInk), 200);
  EXPECT_LT(qGray(tipInk), 110);
  EXPECT_GT(qAlpha(image.pixel(inside.toPoint())), 200);
  EXPECT_GT(qGray(image.pixel(inside.toPoint())), 230);
  // Twelve pixels to the side of the inside point lies outside the tail, where nothing is drawn.
  EXPECT_EQ(qAlpha(image.pixel(inside.toPoint() + QPoint(12, 0))), 0);
}

TEST_F(SpeechBubbleSlotTest, ATallBubbleIsHeldAtTheMinimumTopAndItsTailPointsStraightDown) {
  SpeechBubbleSlot::Props p = props(kLong, {kLong});
  // A headTop of 40 would put the natural top far above the window, so the box is clamped to the
  // minimum top of 8.
  p.anchor = SpeakerAnchor{40, QPointF(150, 70)};
  SpeechBubbleSlot* slot = make(p);
  const QRect b = box(slot);
  EXPECT_EQ(b.top(), 8);

  const SpeakerAnchor aim = *slot->aim().value();
  const InkRoundedRect body{QRectF(1, 1, b.width() - 2, b.height() - 2), 16, 16};
  const InkBubbleTail tail = aimedTail(body, aim.mouth, aim.headTop);
  // The tail is symmetric: the tip is centred over a horizontal base and lies below it.
  EXPECT_DOUBLE_EQ(tail.tip.x(), (tail.baseStart.x() + tail.baseEnd.x()) / 2);
  EXPECT_DOUBLE_EQ(tail.baseStart.y(), tail.baseEnd.y());
  EXPECT_GT(tail.tip.y(), tail.baseStart.y());
}

TEST_F(SpeechBubbleSlotTest, AWindowHangingFiftyPixelsOffTheLeftCentresTheBubbleInTheRest) {
  SpeechBubbleSlot* slot = make(props(kShort, {kShort}, 58, 8));
  QRect b = box(slot);
  // Insets 58 and 8 leave 234 pixels, so a narrow bubble centres at 58 + 117 = 175.
  EXPECT_NEAR(b.left() + b.width() / 2.0, 58 + 234 / 2.0, 0.5);

  rebuild(slot, props(kLong, {kLong}, 58, 8));
  b = box(slot);
  EXPECT_EQ(b.left(), 58);
  EXPECT_EQ(b.width(), 234);
}

TEST_F(SpeechBubbleSlotTest, TheTopInsetKeepsTheBubblesTopRowBelowIt) {
  const int tallest =
      BubbleSizer{kLong, 284}.layoutSize(SpeechBubbleStyle::font(*own.fonts), 284, 300).height();
  // This is the top with no inset, using the same formula as above.
  const int natural = static_cast<int>(std::floor(155.1 - 9 - tallest));
  ASSERT_GT(natural, 8);
  const struct {
    double topInset;
    int top;
  } cases[] = {
      {0, natural},
      {natural - 0.5, natural},  // an inset above the bubble changes nothing
      {natural + 30.0, natural + 30},
      {97.4, 98},  // the next whole row below a fractional inset
  };
  // An inset above the natural top has no effect, one below it pushes the box down, and a
  // fractional inset rounds up to the next whole row (97.4 gives 98).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topInset);
    SpeechBubbleSlot::Props p = props(kLong, {kLong});
    p.topInset = c.topInset;
    SpeechBubbleSlot* slot = make(p);
    const QRect b = box(slot);
    EXPECT_EQ(b.top(), c.top);
    EXPECT_EQ(b.height(), tallest);
    // The aim follows the moved box, so headTop in bubble coordinates shrinks as the top drops.
    EXPECT_NEAR(slot->aim().value()->headTop, 155.1 - c.top, 1e-9);
    // Each case deletes its slot so the next one is alone on the host.
    delete slot;
  }
}

TEST_F(SpeechBubbleSlotTest, InsetsWiderThanTheWindowLeaveNoRoomAndTakeNoPointer) {
  // Insets of 400 exceed the 300-pixel width, so the box has zero width and the click falls
  // through to Below.
  SpeechBubbleSlot* slot = make(props(kShort, {kShort}, 200, 200));
  EXPECT_EQ(box(slot).width(), 0);
  click(QPoint(150, 100));
  EXPECT_EQ(below->presses, 1);
}

TEST_F(SpeechBubbleSlotTest, OnlyTheBubbleTakesThePointer) {
  SpeechBubbleSlot* slot = make(props(kShort));
  const QRect b = box(slot);
  // Only points inside the bubble's box resolve to the bubble. Points beside or below it reach
  // Below, so the rest of the slot takes no pointer.
  EXPECT_EQ(host.childAt(b.center()), slot->bubble());
  EXPECT_EQ(host.childAt(QPoint(150, 250)), below);
  EXPECT_EQ(host.childAt(QPoint(b.left() - 3, b.center().y())), below);

  click(QPoint(150, 250));
  EXPECT_EQ(below->presses, 1);
  EXPECT_EQ(completions, 0);

  // Once the short line is typed out, a click on the bubble completes it once and does not reach
  // Below.
  rt.elapse(1s);  // typed out
  click(b.center());
  EXPECT_EQ(below->presses, 1);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpeechBubbleSlotTest, RelayingOutWithNothingChangedTellsTheAimListenersNothing) {
  SpeechBubbleSlot* slot = make(props(kShort));
  int told = 0;
  // aim() is only exposed as const, so the test casts that away to attach a counting listener.
  const_cast<SpeechBubbleAim&>(slot->aim()).addListener([&] { ++told; });

  rebuild(slot, props(kShort));
  slot->resize(300, 300);
  slot->markNeedsBuild();
  // The same props, the same size and a forced rebuild produce an identical aim, so no listener is
  // told.
  rt.pumpFrame();
  EXPECT_EQ(told, 0);

  SpeechBubbleSlot::Props moved = props(kShort);
  moved.anchor.mouth += QPointF(3, 0);
  rebuild(slot, moved);
  // Moving the mouth 3 pixels changes the aim and notifies exactly once.
  EXPECT_EQ(told, 1);
}

TEST_F(SpeechBubbleSlotTest, TheBubbleKeepsTypingAcrossRebuildsWithTheSameLine) {
  SpeechBubbleSlot* slot = make(props(kLong, {kLong}));
  SpeechBubble* bubble = slot->bubble();
  // Sixty milliseconds of virtual time reveal at least one cluster, as the assertion below checks.
  rt.elapse(60ms);
  const int revealed = bubble->revealed();
  ASSERT_GT(revealed, 0);
  rebuild(slot, props(kLong));
  // With the same line and the earlier sizers kept, the rebuild reuses the same bubble, and typing
  // progress survives.
  EXPECT_EQ(slot->bubble(), bubble);
  EXPECT_EQ(bubble->revealed(), revealed);
}

TEST_F(SpeechBubbleSlotTest, RemovingTheSlotRemovesTheBubbleWithoutCompleting) {
  SpeechBubbleSlot* slot = make(props(kShort));
  rt.elapse(1s);
  delete slot;
  rt.elapse(10s);
  // After the slot is deleted, neither elapsed time nor a tap on the shared controller fires
  // onComplete.
  controller.tap();
  EXPECT_EQ(completions, 0);
}

}  // namespace
