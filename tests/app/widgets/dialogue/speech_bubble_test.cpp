#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>

#include "app/widgets/dialogue/dialogue_pools.h"
#include "app/widgets/dialogue/speech_bubble.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/test_services.h"

using namespace tuvo;
using namespace std::chrono_literals;

namespace {

// The widget alone on a transparent ground, without any window background. A masked widget
// renders from the corner of its mask, so that corner goes where it lies in the widget.
QImage renderAlone(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget->render(&image, widget->mask().boundingRect().topLeft(), QRegion(), QWidget::DrawChildren);
  return image;
}

class SpeechBubbleTest : public ::testing::Test {
 protected:
  SpeechBubbleTest() {
    host.resize(300, 300);
    host.show();
  }

  SpeechBubble::Props props(const QString& text) {
    SpeechBubble::Props p;
    p.text = text;
    p.onComplete = [this] { ++completions; };
    p.maxWidth = 284;
    p.controller = &controller;
    return p;
  }
  SpeechBubble* make(const QString& text) {
    auto* bubble = new SpeechBubble(props(text), &host);
    bubble->show();
    rt.pumpFrame();
    return bubble;
  }
  void tapWithPointer(SpeechBubble* bubble) {
    const QPointF at = bubble->boxRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bubble->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bubble->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bubble, &press);
    QApplication::sendEvent(bubble, &release);
  }

  engine::test::FakeRuntime rt;
  tuvo::test::TestServices own{rt.messenger()};
  AppServicesScope host{own.services()};
  SpeechBubbleController controller;
  int completions = 0;
};

TEST_F(SpeechBubbleTest, RevealsOneWholeGraphemeClusterPerTick) {
  // Emoji with a skin tone, a family joined by zero-width joiners, a letter with two combining
  // marks, a flag and a Hangul syllable spelt with conjoining jamo.
  const std::vector<QString> clusters = {
      "a",
      QString::fromUtf8("\U0001F44D\U0001F3FD"),
      QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
      QString::fromUtf8("e\u0301\u0323"),
      " ",
      QString::fromUtf8("\U0001F1EB\U0001F1F7"),
      QString::fromUtf8("\u1112\u1161\u11AB"),
      "!",
  };
  QString text;
  for (const QString& c : clusters) text += c;
  SpeechBubble* bubble = make(text);
  ASSERT_EQ(bubble->clusterCount(), static_cast<int>(clusters.size()));

  QString expected;
  EXPECT_EQ(bubble->shownText(), expected);
  rt.pump(10ms);  // 11 ms in: still nothing
  EXPECT_EQ(bubble->revealed(), 0);
  for (const QString& c : clusters) {
    rt.pump(12ms);
    expected += c;
    EXPECT_EQ(bubble->shownText(), expected);
  }
  EXPECT_TRUE(bubble->isComplete());
}

TEST_F(SpeechBubbleTest, HasItsFinalSizeFromTheFirstTickAndOnlyTheTypedWordsShow) {
  SpeechBubble* bubble = make("Hello there, friend. The tide is out and the crabs are dancing!");
  rt.pump(12ms);
  ASSERT_EQ(bubble->revealed(), 1);
  const QSize first = bubble->size();
  const QImage early = renderAlone(bubble);

  rt.pump(2s);
  ASSERT_TRUE(bubble->isComplete());
  EXPECT_EQ(bubble->size(), first);
  EXPECT_EQ(bubble->layout(284, 300),
            SpeechBubble(props(bubble->props().text), &host).layout(284, 300));
  const QImage late = renderAlone(bubble);

  // The ink of the words: dark pixels inside the padding.
  auto inkPixels = [&](const QImage& image) {
    const QRect words = bubble->boxRect().adjusted(16, 12, -16, -12);
    int count = 0;
    for (int y = words.top(); y <= words.bottom(); ++y) {
      for (int x = words.left(); x <= words.right(); ++x) {
        if (qGray(image.pixel(x, y)) < 110 && qAlpha(image.pixel(x, y)) > 200) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(inkPixels(early), 0);  // the "H"
  EXPECT_GT(inkPixels(late), 10 * inkPixels(early));
  // Two lines at 284: wrapped at the width limit, 22.1 px per line plus the padding.
  EXPECT_EQ(bubble->boxRect().size(), QSize(284, 69));
}

// Reads pictures of a partly typed bubble against its finished picture and its picture
// before the first cluster: the text area line by line, left to right, one pixel column of one
// line at a time. Each column with ink in the finished picture reads 'F' when it shows the
// finished ink, 'B' when it shows the bare bubble and 'X' otherwise; a column without ink in
// the finished picture reads 'X' when it shows anything but what both pictures have there.
class ReadingAgainstTheFinishedLine {
 public:
  ReadingAgainstTheFinishedLine(const QImage& finished, const QImage& bare, const QRect& words)
      : _finished(finished), _bare(bare) {
    const double lineHeight = SpeechBubbleStyle::kFontPixelSize * SpeechBubbleStyle::kLineHeight;
    const int lines = static_cast<int>(std::lround(words.height() / lineHeight));
    for (int line = 0; line < lines; ++line) {
      Band band;
      band.top = words.top() + static_cast<int>(std::floor(line * lineHeight));
      band.bottom = std::min(words.bottom(),
                             words.top() + static_cast<int>(std::floor((line + 1) * lineHeight)));
      band.left = words.left();
      band.inked.assign(static_cast<std::size_t>(words.width()), false);
      for (int y = band.top; y <= band.bottom; ++y) {
        for (int x = words.left(); x <= words.right(); ++x) {
          const QRgb f = row(finished, y)[x], b = row(bare, y)[x];
          if (std::abs(qGray(f) - qGray(b)) > 40 || std::abs(qAlpha(f) - qAlpha(b)) > 40) {
            band.inked[static_cast<std::size_t>(x - words.left())] = true;
          }
        }
      }
      _bands.push_back(std::move(band));
    }
  }

  std::string read(const QImage& partial) const {
    std::string reading;
    for (const Band& band : _bands) {
      const std::size_t width = band.inked.size();
      std::vector<char> showsFinished(width, true), showsBare(width, true);
      for (int y = band.top; y <= band.bottom; ++y) {
        const QRgb* p = row(partial, y) + band.left;
        const QRgb* f = row(_finished, y) + band.left;
        const QRgb* b = row(_bare, y) + band.left;
        for (std::size_t i = 0; i < width; ++i) {
          if (p[i] != f[i]) showsFinished[i] = false;
          if (p[i] != b[i]) showsBare[i] = false;
        }
      }
      for (std::size_t i = 0; i < width; ++i) {
        if (band.inked[i]) {
          reading += showsFinished[i] ? 'F' : showsBare[i] ? 'B' : 'X';
        } else if (!showsFinished[i] && !showsBare[i]) {
          reading += 'X';
        }
      }
    }
    return reading;
  }

 private:
  struct Band {
    int top = 0, bottom = 0, left = 0;
    std::vector<char> inked;
  };
  // The pictures are premultiplied ARGB, read as they are stored.
  static const QRgb* row(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
  }

  QImage _finished, _bare;
  std::vector<Band> _bands;
};

TEST_F(SpeechBubbleTest, TypedWordsSitWhereTheFinishedLineHasThemAndNothingElseShows) {
  // Pool lines whose words sit near the wrap width at some of the widths the overlay gives a
  // bubble (284 on a screen's middle, less as the window's overhang grows).
  const QString lines[] = {
      QString::fromStdString(dravitDialoguePools().greetings[3].front().text),   // Pokkat, a crab
      QString::fromStdString(dravitDialoguePools().greetings[4].front().text),   // a cheer
      QString::fromStdString(dravitDialoguePools().greetings[10].front().text),  // starfish
      QString::fromStdString(fennuDialoguePools().greetings[13].front().text),   // the kettle
  };
  for (const QString& text : lines) {
    for (const double width : {204.0, 224.0, 244.0, 264.0, 284.0}) {
      SCOPED_TRACE(text.toStdString() + " at " + std::to_string(static_cast<int>(width)));
      SpeechBubble::Props p = props(text);
      p.maxWidth = width;
      auto bubble = std::make_unique<SpeechBubble>(p, &host);
      bubble->show();
      rt.pumpFrame();
      const QImage bare = renderAlone(bubble.get());
      std::vector<QImage> typed;
      while (!bubble->isComplete()) {
        rt.pump(12ms);
        typed.push_back(renderAlone(bubble.get()));
      }
      const QImage& finished = typed.back();
      const ReadingAgainstTheFinishedLine reader(finished, bare,
                                                 bubble->boxRect().adjusted(16, 12, -16, -12));

      // In reading order: the finished ink up to the cursor, then the bare bubble. Where the
      // typed glyph and the next one share columns (a full stop tucked under an "r"), up to
      // three columns at the cursor show only the typed glyph's part.
      std::size_t shown = 0;
      for (std::size_t tick = 1; tick <= typed.size(); ++tick) {
        const std::string reading = reader.read(typed[tick - 1]);
        const std::size_t cursor = std::min(reading.find_first_not_of('F'), reading.size());
        const std::size_t rest = std::min(reading.find_first_not_of('X', cursor), reading.size());
        EXPECT_LE(rest - cursor, 3u) << "tick " << tick << ": " << reading;
        EXPECT_EQ(reading.find_first_not_of('B', rest), std::string::npos)
            << "tick " << tick << ": " << reading;
        EXPECT_GE(cursor, shown) << "tick " << tick << ": typed words went away";
        shown = cursor;
      }
      EXPECT_EQ(shown, reader.read(finished).size());
    }
  }
}

TEST_F(SpeechBubbleTest, AShortLineIsAsWideAsItsWordsAndAnEmptyOneStillMakesABubble) {
  SpeechBubble* shortLine = make("Hi!");
  EXPECT_LT(shortLine->boxRect().width(), 80);
  EXPECT_EQ(shortLine->boxRect().height(), 47);
  SpeechBubble* empty = make("");
  EXPECT_EQ(empty->boxRect().size(), QSize(32, 47));
}

TEST_F(SpeechBubbleTest, ALineCompletesAfterOneTickPerClusterAndAdvancesFourSecondsLater) {
  SpeechBubble* bubble = make("abc");
  rt.elapse(35ms);
  EXPECT_FALSE(bubble->isComplete());
  rt.elapse(1ms);  // the third tick
  EXPECT_TRUE(bubble->isComplete());
  // The fourth tick arms the wait: 48 ms + 4 s.
  rt.elapse(4011ms);
  EXPECT_EQ(completions, 0);
  rt.elapse(1ms);
  EXPECT_EQ(completions, 1);
  rt.elapse(10s);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpeechBubbleTest, AnEmptyLineArmsItsWaitOnTheFirstTick) {
  make("");
  rt.elapse(4011ms);
  EXPECT_EQ(completions, 0);
  rt.elapse(1ms);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpeechBubbleTest, ATapWhileTypingShowsTheLineAndASecondTapEndsIt) {
  SpeechBubble* bubble = make("A rather long line that takes a while to type out.");
  rt.elapse(30ms);
  ASSERT_EQ(bubble->revealed(), 2);

  tapWithPointer(bubble);
  EXPECT_TRUE(bubble->isComplete());
  EXPECT_EQ(completions, 0);
  // The wait runs from the tap.
  rt.elapse(3999ms);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(bubble->isComplete());

  controller.tap();
  EXPECT_EQ(completions, 1);
  rt.elapse(10s);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpeechBubbleTest, AfterAFastForwardTheWaitEndsFourSecondsAfterTheTap) {
  make("Another line to skip through.");
  rt.elapse(30ms);
  controller.tap();
  rt.elapse(3999ms);
  EXPECT_EQ(completions, 0);
  rt.elapse(1ms);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpeechBubbleTest, ANewTextRestartsTypingAndCancelsThePendingWait) {
  SpeechBubble* bubble = make("First.");
  rt.elapse(2s);
  ASSERT_TRUE(bubble->isComplete());

  bubble->setProps(props("Second line."));
  EXPECT_EQ(bubble->revealed(), 0);
  rt.elapse(2500ms);  // past the first line's wait
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(bubble->isComplete());

  // The same text again changes nothing: typing and timers stay as they are.
  bubble->setProps(props("Second line."));
  EXPECT_TRUE(bubble->isComplete());
  rt.elapse(4s);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpeechBubbleTest, RemovalWithATimerPendingNeverCompletes) {
  for (const auto wait : {std::chrono::milliseconds(20), std::chrono::milliseconds(2000)}) {
    SpeechBubble* bubble = make("Going away.");
    rt.elapse(wait);
    delete bubble;
    rt.elapse(10s);
    EXPECT_EQ(completions, 0);
    controller.tap();  // detached: nothing happens
    EXPECT_EQ(completions, 0);
  }
}

TEST_F(SpeechBubbleTest, TheControllerTapsOnlyTheBubbleAttachedLast) {
  SpeechBubbleController idle;
  idle.tap();  // nothing attached: nothing happens

  SpeechBubble* first = make("One.");
  SpeechBubble* second = make("Two.");
  controller.tap();
  EXPECT_TRUE(second->isComplete());
  EXPECT_FALSE(first->isComplete());

  // Removing a bubble that is not attached leaves the attached one in place.
  delete first;
  controller.tap();
  EXPECT_EQ(completions, 1);

  // Moving the bubble to another controller detaches it from the old one.
  SpeechBubble::Props moved = props("Two.");
  moved.controller = &idle;
  second->setProps(moved);
  controller.tap();
  EXPECT_EQ(completions, 1);
  idle.tap();
  EXPECT_EQ(completions, 2);
}

TEST_F(SpeechBubbleTest, ABubbleMayOutliveItsController) {
  auto shortLived = std::make_unique<SpeechBubbleController>();
  SpeechBubble::Props p = props("Still here.");
  p.controller = shortLived.get();
  QPointer<SpeechBubble> bubble = new SpeechBubble(p, &host);
  rt.pump(20ms);
  shortLived.reset();
  rt.elapse(5s);
  EXPECT_EQ(completions, 1);
  delete bubble.data();
}

TEST_F(SpeechBubbleTest, MarkupInTheTextIsShownAsWritten) {
  SpeechBubble* markup = make("<b>Bo</b>");
  SpeechBubble* words = make("Bo");
  EXPECT_EQ(markup->clusterCount(), 9);
  // All nine characters are laid out, not just the "Bo" the markup would leave.
  EXPECT_GT(markup->boxRect().width(), words->boxRect().width() + 40);
}

TEST(SpeechBubbleStyleTest, WordsAreSetInComicNeueBoldAtSeventeenPixels) {
  const QFont font = SpeechBubbleStyle::font(*test::bundledFonts());
  const QFontInfo info(font);
  EXPECT_EQ(info.family(), "Comic Neue");
  EXPECT_EQ(info.pixelSize(), 17);
  EXPECT_TRUE(info.bold());
}

TEST_F(SpeechBubbleTest, OnItsOwnTheBubbleIsFilledOffWhiteWithAnInkOutlineAndNoTail) {
  SpeechBubble* bubble = make("Hi!");
  rt.pump(1s);
  const QImage image = renderAlone(bubble);
  const QRect box = bubble->boxRect();
  const QColor fill = image.pixelColor(box.left() + 8, box.center().y());
  EXPECT_NEAR(fill.alphaF(), 0.95, 0.01);
  EXPECT_NEAR(fill.red(), 0xFF, 1);
  EXPECT_NEAR(fill.green(), 0xFD, 1);
  EXPECT_NEAR(fill.blue(), 0xF8, 1);
  const QColor edge = image.pixelColor(box.center().x(), box.bottom());
  EXPECT_LT(qGray(edge.rgb()), 110);
  // Below the box, in the margin, nothing is drawn.
  for (int y = box.bottom() + 1; y < bubble->height(); ++y) {
    EXPECT_EQ(image.pixelColor(box.center().x(), y).alpha(), 0) << y;
  }
}

}  // namespace
