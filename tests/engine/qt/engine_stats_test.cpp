/*
 * Tests the counters that an EngineStats keeps for one view's window as Qt repaints and flushes
 * it, and the lines it hands to its sink. Scene builds a 300 × 300 translucent window whose view
 * holds a Patch child. It attaches an EngineStats to the view with a lambda that collects lines,
 * shows the window, settles, and clears the lines, so each test starts from a painted window and
 * an empty log. Most tests change the child or the window, call settle, and compare counters taken
 * before and after. A second fixture checks installation driven by the TUVO_STATS variable, which
 * names a file in a temporary directory that then receives lines, including one on SIGUSR1.
 */
#include "engine/qt/engine_stats.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <csignal>
#include <fstream>
#include <regex>

#include "engine/qt/view_controller.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// A widget that fills its rectangle with `colour` (transparent paints nothing visible).
class Patch : public QWidget {
 public:
  Patch(QWidget* parent, QRect geometry) : QWidget(parent) { setGeometry(geometry); }
  QColor colour = Qt::transparent;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included, so a transparent colour leaves the child's
    // area transparent instead of blending over what is beneath.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), colour);
  }
};

// A translucent 300 × 300 window holding a view with a 140 × 210 child, as the host does.
struct Scene {
  explicit Scene(FrameScheduler& scheduler, bool characterShown = true) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setGeometry(0, 0, 300, 300);
    view = new QWidget(&window);
    view->setGeometry(0, 0, 300, 300);
    character = new Patch(view, QRect(80, 90, 140, 210));
    // Passing false starts with an empty view, as the first-frame test needs.
    character->setVisible(characterShown);
    // The sink captures this, so a Scene must stay where it was built; lines keeps every line in
    // the order it came.
    stats = new EngineStats(view, scheduler, [this](const std::string& l) { lines.push_back(l); });
    window.show();
    settle();
    // Clearing drops whatever the first paint logged, so a test sees only the lines its own steps
    // cause.
    lines.clear();
  }

  // Delivers the pending updates, then ends the pass of the loop as the running loop does
  // before it waits.
  static void settle() {
    // More than one pass delivers updates that are posted while earlier events are being handled.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
  }

  QWidget window;
  QWidget* view;
  Patch* character;
  EngineStats* stats;
  std::vector<std::string> lines;
};

class EngineStatsTest : public ::testing::Test {
 protected:
  static void settle() { Scene::settle(); }

  test::FakeRuntime rt;
  // rt is declared before scene, so the scheduler exists when the Scene is built; the aliases
  // below are initialised after scene for the same reason.
  Scene scene{rt.scheduler()};
  Patch* character = scene.character;
  EngineStats* stats = scene.stats;
  std::vector<std::string>& lines = scene.lines;
};

TEST_F(EngineStatsTest, AnUpdateCountsOneRepaintAndItsAreaOnceAtFourBytesAPixel) {
  const auto before = stats->counters();
  character->update();
  settle();
  auto after = stats->counters();
  EXPECT_EQ(after.repaints - before.repaints, 1u);
  // The translucent view under the child repaints the same pixels: they are sent once.
  EXPECT_EQ(after.flushedBytes - before.flushedBytes, 140u * 210u * 4u);
  EXPECT_GE(after.paintEvents - before.paintEvents, 1u);

  // Two 10 × 10 corners of the child are expected to cost 2 × 10 × 10 × 4 = 800 bytes in one
  // repaint, not the 140 × 210 × 4 of their bounding box.
  character->update(QRect(0, 0, 10, 10));
  character->update(QRect(130, 200, 10, 10));
  settle();
  const auto last = stats->counters();
  EXPECT_EQ(last.repaints - after.repaints, 1u);
  EXPECT_EQ(last.flushedBytes - after.flushedBytes, 2u * 10u * 10u * 4u);
}

TEST_F(EngineStatsTest, NothingIsCountedWhileTheWindowIsHiddenOrForOtherWindows) {
  const auto before = stats->counters();
  // A second top-level window, whose update must not reach the scene's counters.
  QWidget menu;
  menu.setGeometry(400, 0, 100, 100);
  menu.show();
  settle();
  menu.update();
  // Hidden before the child's update, so that update must count for nothing.
  scene.window.hide();
  character->update();
  settle();
  const auto after = stats->counters();
  EXPECT_EQ(after.repaints, before.repaints);
  EXPECT_EQ(after.paintEvents, before.paintEvents);
  EXPECT_EQ(after.flushedBytes, before.flushedBytes);
}

TEST_F(EngineStatsTest, TheFirstFrameIsMarkedOnceAtTheFirstUpdateThatShowsTheCharacter) {
  // A second Scene on the same scheduler, with its own stats and lines and with its character
  // hidden.
  Scene empty(rt.scheduler(), false);
  empty.view->update();
  settle();
  EXPECT_FALSE(empty.stats->firstFrameSeen()) << "an empty view is not a frame";
  EXPECT_TRUE(empty.lines.empty());

  // Red makes the child paint something visible; across the show and the later explicit update,
  // exactly one first-frame line is expected.
  empty.character->colour = Qt::red;
  empty.character->show();
  settle();
  empty.character->update();
  settle();
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(empty.lines[0], std::regex("tuvo-stats first-frame mono_ns=[0-9]+")))
      << empty.lines[0];
}

TEST_F(EngineStatsTest, TheCountersLineCarriesTheSchedulersFramesAndTicks) {
  // Frames and ticks come from the scheduler, not from repaints; the regex captures them in that
  // order.
  rt.scheduler().scheduleFrameCallback([](Duration) {});
  rt.scheduler().scheduleFrameCallback([](Duration) {});
  rt.pump(20ms);
  rt.scheduler().scheduleFrame();
  rt.pump(20ms);
  // The reason field echoes the argument given to dump.
  stats->dump("signal");
  ASSERT_EQ(lines.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      lines[0], m,
      std::regex("tuvo-stats counters mono_ns=[0-9]+ reason=signal frames=([0-9]+) ticks=([0-9]+) "
                 "repaints=[0-9]+ paint_events=[0-9]+ flushed_bytes=[0-9]+ direct_puts=[0-9]+")))
      << lines[0];
  EXPECT_EQ(m[1], "2");
  EXPECT_EQ(m[2], "2");
}

class EngineStatsEnvironmentTest : public ::testing::Test {
 protected:
  // Unset on teardown so the variable does not leak into later tests.
  ~EngineStatsEnvironmentTest() override { qunsetenv("TUVO_STATS"); }
  std::vector<std::string> fileLines() const {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  test::FakeRuntime rt;
  QWidget window;
  QTemporaryDir dir;
  // The file lies inside dir, which goes away with the fixture.
  std::string path = dir.filePath("stats.txt").toStdString();
};

TEST_F(EngineStatsEnvironmentTest, WithoutTheVariableNothingIsInstalled) {
  qunsetenv("TUVO_STATS");
  ViewController controller(&window, ViewController::Options{FAKE_APP_PATH, &rt.loop()});
  EXPECT_EQ(EngineStats::installFromEnvironment(controller), nullptr);
  EXPECT_TRUE(controller.findChildren<EngineStats*>().empty());
}

TEST_F(EngineStatsEnvironmentTest, AFilePathGetsTheStartLineAndACountersLineOnSigusr1) {
  qputenv("TUVO_STATS", QByteArray::fromStdString(path));
  ViewController controller(&window, ViewController::Options{FAKE_APP_PATH, &rt.loop()});
  ASSERT_NE(EngineStats::installFromEnvironment(controller), nullptr);
  // Letting the app start writes the app-started line, which must come before the counters line.
  rt.elapse(0us);  // App starts
  std::raise(SIGUSR1);
  // The counters line is expected only after the event loop runs, so the signal reaches the stats
  // through the loop rather than inside the handler.
  QApplication::processEvents();
  const auto lines = fileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("tuvo-stats app-started mono_ns=[0-9]+")));
  // rfind from position 0 is a starts-with test.
  EXPECT_EQ(lines[1].rfind("tuvo-stats counters ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" reason=signal "), std::string::npos) << lines[1];
}

// Its signal pipe goes with it (a SignalPipe closes its pipe as it goes).
TEST_F(EngineStatsEnvironmentTest, GoneWithItsViewItPutsSigusr1sPreviousHandlerBack) {
  qputenv("TUVO_STATS", QByteArray::fromStdString(path));
  // SIG_IGN is put in place and the disposition it replaces is saved, so it can be restored at the
  // end.
  struct sigaction inherited {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &inherited), 0);
  {
    // The block scope destroys the controller, and the stats installed on it with it, before the
    // handler is checked.
    ViewController controller(&window, ViewController::Options{FAKE_APP_PATH, &rt.loop()});
    ASSERT_NE(EngineStats::installFromEnvironment(controller), nullptr);
  }
  struct sigaction now {};
  // Restores the saved disposition while reading the current one, which must be the SIG_IGN set
  // before installing.
  sigaction(SIGUSR1, &inherited, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(EngineStatsEnvironmentTest, AnUnwritablePathIsReportedAndNothingIsInstalled) {
  // The directory does not exist, so the file cannot be opened.
  qputenv("TUVO_STATS", "/nonexistent-dir/stats.txt");
  ViewController controller(&window, ViewController::Options{FAKE_APP_PATH, &rt.loop()});
  EXPECT_EQ(EngineStats::installFromEnvironment(controller), nullptr);
}

}  // namespace
