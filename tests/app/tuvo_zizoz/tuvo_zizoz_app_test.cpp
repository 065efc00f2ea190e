#include "app/tuvo_zizoz/tuvo_zizoz_app.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/tuvo_zizoz/main.h"
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"
#include "app/utils/time_of_day_rules.h"
#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/tuvo_character_component.h"
#include "app/widgets/dialogue/speech_bubble.h"
#include "engine/core/app_exit.h"
#include "engine/core/debug_log.h"
#include "engine/widgets/page_route.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;
using namespace std::chrono_literals;

namespace {

LocalDateTime at(int day, int hour, int minute = 0, int second = 0) {
  return makeLocalDateTime(2026, 6, day, hour, minute, second);
}

using fixtures::contains;
using fixtures::MovingWindowService;

// The whole of App started through its entry point's start-up, in an engine view of its own,
// on the fake services and virtual time.
class TuvoZizozAppTest : public fixtures::ShellFixture {
 protected:
  TuvoZizozAppTest() {
    window = std::make_shared<MovingWindowService>();
    // Transparent and on screen, like the engine's view in the host's window.
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->resize(300, 300);
    view->show();
  }
  ~TuvoZizozAppTest() override {
    view.reset();
    rt.loop().flushMicrotasks();
  }

  TuvoZizozApp* startAt(LocalDateTime now) {
    rt.clock().setLocalNow(now);
    context = engineContext(view.get());
    TuvoZizozApp* app = run(tuvoZizozMain(context));
    rt.pump(50ms);
    return app;
  }

  LocalDateTime now() { return rt.clock().localNow(); }

  // A click on the middle of the character's tap area.
  void tapCharacter(OverlayScreen& screen) {
    auto* character = dynamic_cast<TuvoCharacterComponent*>(screen.layer()->character());
    ASSERT_NE(character, nullptr);
    QWidget* area = character->tapArea();
    const QPointF local(area->width() / 2.0, area->height() / 2.0);
    const QPointF global = area->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(area, &release);
  }

  void chooseMenuEntry(const std::string& key) {
    const auto item = tray->itemWithKey(key);
    ASSERT_TRUE(item.has_value()) << key;
    tray->simulateMenuItemClick(item->id);
  }

  void forgetRecordedCalls() {
    std::vector<std::string>().swap(window->calls);
    std::vector<std::string>().swap(displays->calls);
    std::vector<std::string>().swap(store->calls);
    std::vector<std::string>().swap(tray->calls);
    std::vector<MethodCall>().swap(host.calls);
  }

  std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
  EngineContext context;
};

TEST_F(TuvoZizozAppTest, StartsFromTheStoredStateInATransparentShellThatFillsTheView) {
  store->values[TuvoZizozBootstrap::kCharacterTypeKey] = std::string("dravit");
  store->values[TuvoZizozBootstrap::kWindowXKey] = 200.0;
  store->values[TuvoZizozBootstrap::kWindowYKey] = 150.0;
  TuvoZizozApp* app = startAt(at(15, 10));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->parentWidget(), view.get());
  EXPECT_EQ(app->geometry(), view->rect());
  view->resize(320, 310);
  EXPECT_EQ(app->geometry(), view->rect());

  // The window was set up and placed at the stored position before the root view came.
  EXPECT_EQ(window->position, (Point{200, 150}));
  EXPECT_EQ(host.methods().front(), "showInactive");

  EXPECT_EQ(app->currentState().characterType(), TuvoCharacterType::dravit);
  OverlayScreen* screen = app->screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(PageRoute::of(screen), nullptr);
  EXPECT_NE(dynamic_cast<DravitWidget*>(screen->layer()->character()), nullptr);
  EXPECT_EQ(app->locale(), QLocale(QLocale::English, QLocale::UnitedStates));

  const ColorScheme& colors = Theme::of(screen->layer()).colorScheme;
  EXPECT_EQ(colors.primary, QColor::fromRgba(0xFF6200EE));
  EXPECT_EQ(colors.onPrimary, QColor(Qt::white));
  EXPECT_EQ(colors.secondary, QColor::fromRgba(0xFF03DAC6));
  EXPECT_EQ(colors.onSecondary, QColor(Qt::black));
  EXPECT_EQ(colors.error, QColor::fromRgba(0xFFB00020));
  EXPECT_EQ(colors.onError, QColor(Qt::white));
  EXPECT_EQ(colors.surface.alpha(), 0);
  EXPECT_EQ(colors.onSurface, QColor(Qt::black));
  EXPECT_EQ(colors.background, QColor(Qt::white));
  EXPECT_EQ(colors.onBackground, QColor(Qt::black));

  // Nothing of the shell paints behind the companion: outside the character and its bubble
  // the view stays fully transparent.
  screen->dialogue().end();
  rt.pump(100ms);
  const QImage image = app->grab().toImage();
  EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
  EXPECT_EQ(qAlpha(image.pixel(290, 290)), 0);
}

TEST_F(TuvoZizozAppTest, AStartUpThatCannotSetTheWindowUpStartsNoRootView) {
  window->failOn("setAsFrameless");
  rt.clock().setLocalNow(at(15, 10));
  context = engineContext(view.get());
  const auto started = settle(tuvoZizozMain(context));
  EXPECT_TRUE(started.isFailed());
  started.ignore();
  EXPECT_TRUE(view->findChildren<TuvoZizozApp*>().empty());
}

TEST_F(TuvoZizozAppTest, TheBubbleFontIsTheStartsOwnAndIsLoadedBeforeTheWindowShows) {
  // A bubble of the test program's asset folder comes first, in Comic Neue.
  {
    AppServicesScope earlier(services());
    SpeechBubble::Props props;
    props.text = "Hi";
    SpeechBubble bubble(props, &earlier);
    EXPECT_EQ(QFontInfo(bubble.textFont()).family().toStdString(), "Comic Neue");
  }

  // The start's own asset folder: the program's sheets and icon, and under the bubble font's
  // name a font of another family.
  QTemporaryDir dir;
  const QDir bundled(QString::fromStdString(executableDirectory()) + "/assets");
  ASSERT_TRUE(QDir(dir.path()).mkpath("assets/fonts"));
  for (const QFileInfo& entry : bundled.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (entry.fileName() == "fonts") continue;
    ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), dir.filePath("assets/" + entry.fileName())));
  }
  const QString font = dir.filePath("assets/fonts/ComicNeue-Bold.ttf");
  ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", font))
      << "fonts-dejavu-core";
  const AssetBundle assets(dir.path().toStdString());
  // Once the window shows, the font file is gone: a font read after that finds nothing.
  bool fontThereAtShow = false;
  host.answers["showInactive"] = [&](const MethodCall&, MethodReply& reply) {
    fontThereAtShow = QFile::exists(font);
    QFile::remove(font);
    reply.success();
  };
  DebugLogCapture log;

  rt.clock().setLocalNow(at(15, 10));
  context = engineContext(view.get());
  context.assets = &assets;
  TuvoZizozApp* app = run(tuvoZizozMain(context));
  rt.pump(50ms);
  ASSERT_TRUE(fontThereAtShow);
  ASSERT_TRUE(app->screen()->dialogue().isShowing()) << "the greeting";
  ASSERT_NE(app->screen()->bubbleSlot(), nullptr);
  const QFont shown = app->screen()->bubbleSlot()->bubble()->textFont();
  EXPECT_EQ(shown.family().toStdString(), "DejaVu Sans");
  EXPECT_EQ(QFontInfo(shown).family().toStdString(), "DejaVu Sans");
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("Speech bubble font"), std::string::npos) << line;
  }
}

TEST_F(TuvoZizozAppTest, AHiddenCompanionProducesNoFrames) {
  TuvoZizozApp* app = startAt(at(15, 10));
  app->screen()->dialogue().end();
  EXPECT_GT(rt.pump(10s), 10u) << "the character animates";
  chooseMenuEntry("toggle_visibility");
  rt.pump(1s);
  ASSERT_FALSE(window->visible);
  EXPECT_EQ(rt.pump(10min), 0u);
  chooseMenuEntry("toggle_visibility");
  rt.pump(1s);
  EXPECT_EQ(host.methods().back(), "showInactive");
  EXPECT_GT(rt.pump(10s), 10u) << "and animates again";
}

// Two days of the companion's life, from six in the morning: it rests by the time of day,
// walks, greets when tapped, hides for an hour, and uses no more of anything on the second day
// than on the first.
TEST_F(TuvoZizozAppTest, FortyEightHoursFromSixInTheMorning) {
  store->values[TuvoZizozBootstrap::kCharacterTypeKey] = std::string("dravit");
  store->values[TuvoZizozBootstrap::kWindowXKey] = 500.0;
  store->values[TuvoZizozBootstrap::kWindowYKey] = 400.0;
  TuvoZizozApp* app = startAt(at(15, 6));
  OverlayScreen& screen = *app->screen();
  RestPosePolicy& policy = screen.restPolicy();

  struct Usage {
    std::size_t timers = 0, frameCallbacks = 0, widgets = 0, heap = 0;
  };
  std::vector<Usage> usage[2];
  int walkStarts = 0, walkEnds = 0, greetings = 0, poseChanges = 0;
  Duration longestWalk{0}, walkSoFar{0}, longestMismatch{0}, mismatch{0};
  bool wasWalking = false;
  auto lastClass = TuvoZizozDialogueHelper::restClassOf(screen.layer()->flowType());
  std::uint64_t framesWhileHidden = 0;

  const LocalDateTime start = now();
  const auto step = 1s;
  for (Duration elapsed{0}; elapsed < 48h; elapsed += step) {
    const LocalDateTime t = now();
    const auto fields = fieldsOf(t);
    const int day = elapsed < 24h ? 0 : 1;

    // Taps on the hour and at half past, by day, while the companion is on the screen: a happy
    // reaction and a greeting.
    if (fields.hour >= 8 && fields.hour < 19 && fields.hour != 15 && fields.minute % 30 == 0 &&
        fields.second == 0 && !screen.dialogue().isShowing()) {
      tapCharacter(screen);
      if (screen.dialogue().isShowing() &&
          contains(dravitDialoguePools().greetings, screen.dialogue().lines())) {
        ++greetings;
      }
    }
    // Hidden from 15:00 to 16:00 on either day, through the tray menu.
    if (fields.hour == 15 && fields.minute == 0 && fields.second == 0) {
      chooseMenuEntry("toggle_visibility");
    }
    if (fields.hour == 16 && fields.minute == 0 && fields.second == 0) {
      chooseMenuEntry("toggle_visibility");
    }
    const auto frames = rt.pump(step);
    if (fields.hour == 15 && fields.minute >= 1) framesWhileHidden += frames;

    // Walks start and end.
    const bool walking = screen.walkController().walking();
    if (walking && !wasWalking) ++walkStarts;
    if (!walking && wasWalking) ++walkEnds;
    walkSoFar = walking ? walkSoFar + step : Duration{0};
    longestWalk = std::max(longestWalk, walkSoFar);
    wasWalking = walking;

    // The rest pose follows the hour, each change made within 180 s.
    const auto shown = TuvoZizozDialogueHelper::restClassOf(screen.layer()->flowType());
    if (shown != lastClass) ++poseChanges;
    lastClass = shown;
    mismatch = shown == policy.rest() ? Duration{0} : mismatch + step;
    longestMismatch = std::max(longestMismatch, mismatch);

    // Usage, every three hours at the same local times on both days.
    if (fields.minute == 0 && fields.second == 0 && fields.hour % 3 == 0 && fields.hour != 6) {
      // The fakes' records of every call are the test's, not App's.
      forgetRecordedCalls();
      const struct mallinfo2 heap = mallinfo2();
      usage[day].push_back({rt.loop().pendingTimerCount(), rt.scheduler().transientCallbackCount(),
                            static_cast<std::size_t>(QApplication::allWidgets().size()),
                            heap.uordblks});
    }
  }
  EXPECT_EQ(now() - start, 48h);

  EXPECT_LE(longestMismatch, 180s);
  // 7:00, 20:00 and 22:00 on each day (the 7:00 of the first day comes after an hour asleep).
  EXPECT_EQ(poseChanges, 6);
  EXPECT_GE(walkStarts, 4);
  EXPECT_GE(walkEnds, walkStarts - 1);
  EXPECT_LE(longestWalk, 30s);
  EXPECT_GE(greetings, 30);
  EXPECT_EQ(framesWhileHidden, 0u);

  ASSERT_EQ(usage[0].size(), usage[1].size());
  auto most = [](const std::vector<Usage>& samples, auto field) {
    std::size_t m = 0;
    for (const Usage& u : samples) m = std::max(m, u.*field);
    return m;
  };
  EXPECT_LE(most(usage[1], &Usage::timers), most(usage[0], &Usage::timers) + 2);
  EXPECT_LE(most(usage[1], &Usage::frameCallbacks), most(usage[0], &Usage::frameCallbacks) + 2);
  EXPECT_LE(most(usage[1], &Usage::widgets), most(usage[0], &Usage::widgets));
  // Freed chunks parked in glibc's per-thread cache count as in use, up to some 230 KB; the
  // test runs with the cache off (see the CMake list) and then allows only noise.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const bool exact = tunables && std::string(tunables).find("tcache_count=0") != std::string::npos;
  const std::size_t slack = exact ? 32 * 1024 : 512 * 1024;
  EXPECT_LE(most(usage[1], &Usage::heap), most(usage[0], &Usage::heap) + slack);
}

}  // namespace
