// Renders the speech bubble over a stand-in for the character into PNG files for review, and
// checks in each picture what the eye would look for: every character's longest greeting half
// typed and complete (only words differ), a bubble held at the minimum top (nothing above it)
// and one in a window that hangs 50 pixels off the screen (nothing on the part off the screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <QImage>
#include <QPainter>

#include "app/widgets/dialogue/dialogue_pools.h"
#include "app/widgets/dialogue/speaker_spots.h"
#include "app/widgets/dialogue/speech_bubble_slot.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/test_services.h"

using namespace tuvo;
using namespace std::chrono_literals;

namespace {

const QRectF kCharacter(80, 90, 140, 210);

// The overlay window with a stand-in for the character: its box, the head line and the mouth.
// It hands the bubble the services.
class Stage : public AppServicesScope {
 public:
  Stage(AppServices services, SpeakerAnchor anchor, int offscreenLeft)
      : AppServicesScope(std::move(services)), _anchor(anchor), _offscreenLeft(offscreenLeft) {
    resize(300, 300);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xDDE6EE));
    if (_offscreenLeft > 0) {
      p.fillRect(QRect(0, 0, _offscreenLeft, 300), QBrush(QColor(0x8A8F99), Qt::BDiagPattern));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5A6B7A), 1, Qt::DashLine));
    p.setBrush(QColor(0xB9CCDA));
    p.drawRect(kCharacter.adjusted(0.5, 0.5, -0.5, -0.5));
    p.drawLine(QPointF(kCharacter.left(), _anchor.headTop),
               QPointF(kCharacter.right(), _anchor.headTop));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0304A));
    p.drawEllipse(_anchor.mouth, 4, 4);
  }

 private:
  SpeakerAnchor _anchor;
  int _offscreenLeft;
};

// How many pixels differ between `a` and `b`, outside `except`.
int differencesOutside(const QImage& a, const QImage& b, const QRect& except = QRect()) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!except.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++count;
    }
  }
  return count;
}

// How many pixels of `area` are dark enough to be ink or words on the bubble.
int darkPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 110) ++count;
    }
  }
  return count;
}

QString longestGreeting(const DialoguePools& pools) {
  QString longest;
  for (const DialogueSequence& s : pools.greetings) {
    const QString text = QString::fromStdString(s.front().forDisplay(std::nullopt));
    if (text.size() > longest.size()) longest = text;
  }
  return longest;
}

class DialoguePicturesTest : public ::testing::Test {
 protected:
  DialoguePicturesTest() { std::filesystem::create_directories(TUVO_PICTURE_DIR); }

  // A stage with a slot showing `text`.
  void show(const QString& text, SpeakerAnchor anchor, double leftInset, double rightInset,
            int offscreenLeft = 0) {
    stage = std::make_unique<Stage>(own.services(), anchor, offscreenLeft);
    SpeechBubbleSlot::Props p;
    p.anchor = anchor;
    p.leftInset = leftInset;
    p.rightInset = rightInset;
    const double maxWidth = 300 - leftInset - rightInset;
    p.sizers = {BubbleSizer{text, maxWidth}};
    p.bubble.text = text;
    p.bubble.maxWidth = maxWidth;
    p.bubble.controller = &controller;
    slot = new SpeechBubbleSlot(p, stage.get());
    slot->setGeometry(0, 0, 300, 300);
    stage->show();
    rt.pumpFrame();
  }
  void typeHalf() {
    SpeechBubble* bubble = slot->bubble();
    while (bubble->revealed() < bubble->clusterCount() / 2) rt.pump(12ms);
  }
  void typeAll() {
    rt.pump(3s);
    ASSERT_TRUE(slot->bubble()->isComplete());
  }
  // The stage at its own size: with the bubble, or only the stand-in behind it.
  QImage picture(bool withBubble = true) {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    stage->render(&image, QPoint(), QRegion(),
                  withBubble ? QWidget::DrawChildren : QWidget::RenderFlags());
    return image;
  }
  // The bubble's box in the stage.
  QRect bubbleBox() const {
    SpeechBubble* bubble = slot->bubble();
    return bubble->boxRect().translated(bubble->mapTo(stage.get(), QPoint(0, 0)));
  }
  // Saves the stage at twice the size, as on a high-density screen.
  void save(const std::string& name) {
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.scale(2, 2);
      stage->render(&painter);
    }
    const std::string path = std::string(TUVO_PICTURE_DIR) + "/" + name + ".png";
    ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
  }

  engine::test::FakeRuntime rt;
  tuvo::test::TestServices own{rt.messenger()};
  SpeechBubbleController controller;
  std::unique_ptr<Stage> stage;
  SpeechBubbleSlot* slot = nullptr;
};

TEST_F(DialoguePicturesTest, EachCharactersLongestGreetingHalfTypedAndComplete) {
  const struct {
    const char* name;
    TuvoCharacterType type;
  } characters[] = {{"dravit", TuvoCharacterType::dravit},
                    {"mirul", TuvoCharacterType::mirul},
                    {"fennu", TuvoCharacterType::fennu}};
  for (const auto& c : characters) {
    const SpeakerAnchor anchor = SpeakerSpots::of(c.type).inBox(kCharacter);
    show(longestGreeting(dialoguePoolsFor(c.type)), anchor, 8, 8);
    typeHalf();
    const QRect halfBox = slot->bubble()->geometry();
    const QImage half = picture();
    save(std::string(c.name) + "_half");
    typeAll();
    EXPECT_EQ(slot->bubble()->geometry(), halfBox);
    const QImage complete = picture();
    save(std::string(c.name) + "_complete");

    // The half-typed bubble is the complete one, outline, tail and size, with fewer words.
    const QRect words =
        bubbleBox().adjusted(SpeechBubbleStyle::kPaddingX - 2, SpeechBubbleStyle::kPaddingY - 2,
                             2 - SpeechBubbleStyle::kPaddingX, 2 - SpeechBubbleStyle::kPaddingY);
    EXPECT_EQ(differencesOutside(half, complete, words), 0) << c.name;
    const int halfWords = darkPixels(half, words);
    EXPECT_GT(halfWords, 0) << c.name;
    EXPECT_GT(darkPixels(complete, words), halfWords + halfWords / 2) << c.name;
  }
}

TEST_F(DialoguePicturesTest, ABubbleHeldAtTheMinimumTop) {
  const SpeakerAnchor anchor = kDravitSpeakerSpots.inBox(kCharacter);
  show(longestGreeting(dravitDialoguePools()), anchor, 92, 92);
  typeAll();
  EXPECT_EQ(bubbleBox().top(), 8);
  // Nothing of the bubble above its top row.
  const QImage behind = picture(false);
  const QImage shown = picture();
  EXPECT_EQ(differencesOutside(behind.copy(0, 0, 300, 8), shown.copy(0, 0, 300, 8)), 0);
  EXPECT_GT(differencesOutside(behind, shown), 0);
  save("min_top");
}

TEST_F(DialoguePicturesTest, ABubbleInAWindowHangingFiftyPixelsOffTheScreen) {
  const SpeakerAnchor anchor = kFennuSpeakerSpots.inBox(kCharacter);
  show(longestGreeting(fennuDialoguePools()), anchor, 58, 8, 50);
  typeAll();
  // The bubble, tail and ink included, keeps off the 50 pixels beyond the screen's edge, and 8
  // more; it is drawn in full on the rest.
  const QImage behind = picture(false);
  const QImage shown = picture();
  EXPECT_EQ(differencesOutside(behind.copy(0, 0, 58, 300), shown.copy(0, 0, 58, 300)), 0);
  EXPECT_GE(bubbleBox().left(), 58);
  EXPECT_LE(bubbleBox().right(), 300 - 8);
  EXPECT_GT(darkPixels(shown, bubbleBox()), 0);
  save("overhang_50");
}

}  // namespace
