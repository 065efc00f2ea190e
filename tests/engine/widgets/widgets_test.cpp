#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <string>
#include <vector>

#include "engine/testing/fake_runtime.h"
#include "engine/widgets/component.h"
#include "engine/widgets/gestures.h"
#include "engine/widgets/keyed_child.h"
#include "engine/widgets/page_route.h"
#include "engine/widgets/ticker_mode_scope.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> gBuilds;

struct LeafProps {
  std::string name;
  int value = 0;
};

// A leaf that records its builds and how it came to be.
class Leaf : public PropsComponent<LeafProps> {
 public:
  Leaf(const Props& props, QWidget* parent)
      : PropsComponent(props, parent), leavesWhenMade(living) {
    ++constructed;
    ++living;
    markNeedsBuild();
  }
  ~Leaf() override {
    ++destroyed;
    --living;
  }

  static inline int constructed = 0;
  static inline int destroyed = 0;
  static inline int updated = 0;
  static inline int living = 0;
  // How many other leaves there were when this one was made.
  const int leavesWhenMade;

 protected:
  void didUpdateProps(const Props& old) override {
    ++updated;
    if (props().value != old.value) markNeedsBuild();
  }
  void build() override { gBuilds.push_back(props().name); }
};

// A parent whose build places one keyed leaf.
class Parent : public Component {
 public:
  explicit Parent(QWidget* parent = nullptr) : Component(parent) { markNeedsBuild(); }
  std::string key = "a";
  int value = 0;
  KeyedChild<Leaf> child;

 protected:
  void build() override {
    gBuilds.push_back("parent");
    child.place(this, key, {"leaf-" + key, value});
  }
};

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gBuilds.clear();
    Leaf::constructed = Leaf::destroyed = Leaf::updated = Leaf::living = 0;
  }
  test::FakeRuntime rt;
};

TEST_F(WidgetsTest, BuildsRunOnlyInAFrameOncePerFrameParentsFirstWithNewChildrenInTheSameFrame) {
  Parent parent;
  EXPECT_TRUE(gBuilds.empty());
  parent.markNeedsBuild();
  EXPECT_EQ(rt.pump(20ms), 1u);
  EXPECT_EQ(gBuilds, (std::vector<std::string>{"parent", "leaf-a"}));

  // Child and parent dirty in one frame: the parent goes first, each builds once.
  gBuilds.clear();
  parent.child.get()->markNeedsBuild();
  parent.value = 1;
  parent.markNeedsBuild();
  parent.markNeedsBuild();
  rt.pump(20ms);
  EXPECT_EQ(gBuilds, (std::vector<std::string>{"parent", "leaf-a"}));
  EXPECT_EQ(parent.buildCount(), 2);

  // Nothing dirty: no frames at all.
  EXPECT_EQ(rt.pump(1s), 0u);
}

TEST_F(WidgetsTest, AKeyedChildIsUpdatedUnderTheSameKeyAndReplacedUnderAnother) {
  Parent parent;
  rt.pump(20ms);
  Leaf* first = parent.child.get();
  ASSERT_NE(first, nullptr);

  parent.value = 5;
  parent.markNeedsBuild();
  rt.pump(20ms);
  EXPECT_EQ(parent.child.get(), first);
  EXPECT_EQ(first->props().value, 5);
  EXPECT_EQ(Leaf::updated, 1);

  parent.key = "b";
  parent.markNeedsBuild();
  rt.pump(20ms);
  EXPECT_EQ(Leaf::destroyed, 1);
  EXPECT_EQ(Leaf::constructed, 2);
  EXPECT_EQ(parent.child.get()->props().name, "leaf-b");
  EXPECT_EQ(parent.child.get()->parentWidget(), &parent);
  // The old leaf went only after the new one was made: what it held could be taken over.
  EXPECT_EQ(parent.child.get()->leavesWhenMade, 1);
  EXPECT_EQ(Leaf::living, 1);
}

TEST_F(WidgetsTest, AKeyedChildOfAnotherKindUnderTheSameKeyIsReplaced) {
  QWidget parent;
  KeyedChild<QWidget> child;
  QWidget* box = child.placeWith("same", [&] { return new QWidget(&parent); });
  EXPECT_EQ(child.placeWith("same", [&] { return new QWidget(&parent); }), box);

  QPointer<QWidget> boxAlive = box;
  Leaf* leaf = child.place<Leaf>(&parent, "same", {"leaf", 1});
  EXPECT_TRUE(boxAlive.isNull());
  EXPECT_EQ(child.get(), leaf);
  EXPECT_EQ(child.place<Leaf>(&parent, "same", {"leaf", 2}), leaf);
  EXPECT_EQ(leaf->props().value, 2);
}

TEST_F(WidgetsTest, AComponentDestroyedWhileDirtyIsNotBuilt) {
  Parent parent;
  rt.pump(20ms);
  gBuilds.clear();
  parent.child.get()->markNeedsBuild();
  parent.child.clear();
  rt.pump(20ms);
  EXPECT_TRUE(gBuilds.empty());
}

// The components waiting for a build belong to the frame scheduler that was current when they
// asked: another runtime's frames never build them, and a scheduler that goes owes nothing.
TEST_F(WidgetsTest, EachSchedulerBuildsOnlyItsOwnComponentsAndOneThatGoesDropsWhatItOwed) {
  Parent ours;
  rt.pump(20ms);
  gBuilds.clear();
  {
    test::FakeRuntime other;
    Parent theirs;
    ours.markNeedsBuild();  // asks the other runtime's scheduler, current now
    rt.pumpFrame(true);
    EXPECT_TRUE(gBuilds.empty()) << "a frame of this runtime built the other's components";
    other.pumpFrame();
    EXPECT_EQ(gBuilds, (std::vector<std::string>{"parent", "parent", "leaf-a"}));

    gBuilds.clear();
    ours.markNeedsBuild();
  }
  // The other scheduler went with its build owed: nothing builds it, and the component can
  // ask again.
  rt.pump(20ms);
  EXPECT_TRUE(gBuilds.empty());
  EXPECT_FALSE(ours.needsBuild());
  ours.markNeedsBuild();
  rt.pump(20ms);
  EXPECT_EQ(gBuilds, (std::vector<std::string>{"parent"}));
}

TEST(ComponentTest, WithoutAFrameSchedulerAComponentCannotAskForABuild) {
  ASSERT_FALSE(FrameScheduler::hasCurrent());
  EXPECT_THROW(Parent orphan, StateError);
}

struct Page : RouteAware {
  int pushes = 0;
  void didPush() override { ++pushes; }
};

TEST_F(WidgetsTest, AViewJoiningARouteHearsDidPushOnceAndLeavesItWhenItGoes) {
  PageRoute a, b;
  Page view;
  a.subscribe(&view);
  a.subscribe(&view);
  EXPECT_EQ(view.pushes, 1);
  EXPECT_TRUE(a.isSubscribed(&view));
  b.subscribe(&view);
  EXPECT_EQ(view.pushes, 2);
  EXPECT_FALSE(a.isSubscribed(&view)) << "one route at a time";
  EXPECT_EQ(view.subscribedRoute(), &b);
  view.leaveRoute();
  EXPECT_FALSE(b.isSubscribed(&view));
  a.subscribe(&view);
  EXPECT_EQ(view.pushes, 3);

  // A view that goes leaves its route; a route that goes lets its views go.
  const RouteAware* goneView = nullptr;
  {
    Page gone;
    a.subscribe(&gone);
    goneView = &gone;
  }
  EXPECT_FALSE(a.isSubscribed(goneView));
  EXPECT_TRUE(a.isSubscribed(&view));
  auto route = std::make_unique<PageRoute>();
  route->subscribe(&view);
  route.reset();
  EXPECT_EQ(view.subscribedRoute(), nullptr);
}

TEST_F(WidgetsTest, TickersOfAComponentFollowTheNearestEnclosingSwitch) {
  TickerModeScope outer;
  auto* inner = new TickerModeScope(&outer);
  auto* holder = new QWidget(inner);
  ComponentTickerProvider provider(holder);
  int ticks = 0;
  auto ticker = provider.createTicker([&](Duration) { ++ticks; });
  ticker->start();
  rt.pump(50ms);
  const int before = ticks;
  EXPECT_GT(before, 0);

  outer.setTickersEnabled(false);
  EXPECT_FALSE(inner->tickersEnabled());
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(ticks, before);

  outer.setTickersEnabled(true);
  rt.pump(50ms);
  EXPECT_GT(ticks, before);

  // A provider outside any switch makes free-running tickers.
  QWidget alone;
  EXPECT_EQ(TickerModeScope::of(&alone), nullptr);
}

QMouseEvent mouse(QEvent::Type type, QWidget* w, QPointF local,
                  Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  return QMouseEvent(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
}

void send(QWidget* w, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent event = mouse(type, w, local, button);
  QApplication::sendEvent(w, &event);
}

TEST_F(WidgetsTest, TapGestureTellsTapsWithinTheSlopFromDragStarts) {
  QWidget target;
  target.resize(100, 100);
  int taps = 0;
  std::vector<QPointF> drags;
  TapGesture gesture(
      &target, [&] { ++taps; }, [&](QPointF pressedAt) { drags.push_back(pressedAt); });

  struct Case {
    const char* what;
    QPointF press, move, release;
    Qt::MouseButton button;
    int taps, drags;
  };
  const Case cases[] = {
      {"still", {50, 50}, {50, 50}, {50, 50}, Qt::LeftButton, 1, 0},
      {"moved exactly the slop", {50, 50}, {68, 50}, {68, 50}, Qt::LeftButton, 1, 0},
      {"moved past the slop", {50, 50}, {69, 50}, {50, 50}, Qt::LeftButton, 0, 1},
      {"released outside", {95, 50}, {99, 50}, {105, 50}, Qt::LeftButton, 0, 0},
      {"right button", {50, 50}, {50, 50}, {50, 50}, Qt::RightButton, 0, 0},
  };
  for (const Case& c : cases) {
    taps = 0;
    drags.clear();
    send(&target, QEvent::MouseButtonPress, c.press, c.button);
    QMouseEvent move(QEvent::MouseMove, c.move, target.mapToGlobal(c.move), Qt::NoButton,
                     Qt::MouseButtons(c.button), Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    send(&target, QEvent::MouseButtonRelease, c.release, c.button);
    EXPECT_EQ(taps, c.taps) << c.what;
    EXPECT_EQ(static_cast<int>(drags.size()), c.drags) << c.what;
    // A drag starts from where the target was grabbed, not where the slop was left.
    for (const QPointF& at : drags) EXPECT_EQ(at, target.mapToGlobal(c.press)) << c.what;
  }
}

TEST_F(WidgetsTest, AnObservingTapGestureSeesDragsAnywhereInItsSubtreeAndTakesNothing) {
  QWidget root;
  root.resize(100, 100);
  auto* child = new QWidget(&root);
  child->setGeometry(10, 10, 50, 50);
  int childTaps = 0;
  TapGesture childTap(child, [&] { ++childTaps; });
  std::vector<QPointF> drags;
  TapGesture observer(
      &root, {}, [&](QPointF pressedAt) { drags.push_back(pressedAt); },
      TapGesture::Role::observer);
  QWidget outside;
  outside.resize(100, 100);
  auto moveTo = [](QWidget* w, QPointF local) {
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  };

  // A tap on the child is still the child's.
  send(child, QEvent::MouseButtonPress, {20, 20});
  send(child, QEvent::MouseButtonRelease, {20, 20});
  EXPECT_EQ(childTaps, 1);
  EXPECT_TRUE(drags.empty());

  // A drag from the child: told once, from where the press was; the child sees no tap.
  send(child, QEvent::MouseButtonPress, {20, 20});
  moveTo(child, {30, 25});  // within the slop
  EXPECT_TRUE(drags.empty());
  moveTo(child, {45, 30});
  moveTo(child, {48, 40});
  send(child, QEvent::MouseButtonRelease, {48, 40});
  EXPECT_EQ(drags, std::vector<QPointF>{child->mapToGlobal(QPointF(20, 20))});
  EXPECT_EQ(childTaps, 1);

  // A press that the child does not take reaches the root too: still one drag.
  send(&root, QEvent::MouseButtonPress, {80, 80});
  moveTo(&root, {80, 40});
  moveTo(&root, {80, 20});
  send(&root, QEvent::MouseButtonRelease, {80, 20});
  EXPECT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags.back(), root.mapToGlobal(QPointF(80, 80)));

  // Outside the subtree: nothing.
  send(&outside, QEvent::MouseButtonPress, {20, 20});
  moveTo(&outside, {80, 80});
  send(&outside, QEvent::MouseButtonRelease, {80, 80});
  EXPECT_EQ(drags.size(), 2u);
}

TEST_F(WidgetsTest, ATapGestureWithAHitAreaTakesOnlyPointsOfThatAreaAndLeavesTheRestToItsParent) {
  QWidget parent;
  parent.resize(40, 40);
  auto* target = new QWidget(&parent);
  target->setGeometry(10, 10, 10, 10);
  int taps = 0, parentTaps = 0;
  TapGesture gesture(target, [&] { ++taps; });
  gesture.setHitArea(QRectF(0.5, 0, 9, 9.75));
  TapGesture parentGesture(&parent, [&] { ++parentTaps; });

  const struct {
    QPointF press, release;
    int taps, parentTaps;
  } cases[] = {
      {{0.49, 5}, {0.49, 5}, 0, 1}, {{0.5, 5}, {0.5, 5}, 1, 0},  // the left edge belongs to it
      {{9.49, 5}, {9.49, 5}, 1, 0}, {{9.5, 5}, {9.5, 5}, 0, 1},  // the right edge does not
      {{5, 0}, {5, 0}, 1, 0},       {{5, 9.74}, {5, 9.74}, 1, 0},
      {{5, 9.75}, {5, 9.75}, 0, 1},  // nor does the bottom one
      {{5, 5}, {9.5, 5}, 0, 0},      // pressed inside, released outside: no tap at all
  };
  for (const auto& c : cases) {
    taps = parentTaps = 0;
    send(target, QEvent::MouseButtonPress, c.press);
    send(target, QEvent::MouseButtonRelease, c.release);
    EXPECT_EQ(taps, c.taps) << c.press.x() << "," << c.press.y();
    EXPECT_EQ(parentTaps, c.parentTaps) << c.press.x() << "," << c.press.y();
  }
}

TEST_F(WidgetsTest, PointerListenerSeesPressesOfTheSubtreeWithoutTakingThem) {
  QWidget root;
  auto* child = new QWidget(&root);
  child->resize(50, 50);
  int childTaps = 0;
  TapGesture childTap(child, [&] { ++childTaps; });
  std::vector<std::string> seen;
  PointerListener listener(&root, {[&] { seen.push_back("down"); }, [&] { seen.push_back("up"); },
                                   [&] { seen.push_back("cancel"); }});
  QWidget outside;

  send(child, QEvent::MouseButtonPress, {10, 10});
  send(child, QEvent::MouseButtonRelease, {10, 10});
  send(&outside, QEvent::MouseButtonPress, {10, 10});
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(childTaps, 1);

  // A press whose release never comes (a native window drag took it) ends with a cancel.
  send(&root, QEvent::MouseButtonPress, {60, 60});
  EXPECT_TRUE(listener.isDown());
  listener.cancel();
  listener.cancel();
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "down", "cancel"}));
}

TEST_F(WidgetsTest, ATickerSwitchMutesTickersNotInputAndTheInputSwitchLeavesTickersAlone) {
  TickerModeScope scope;
  auto* holder = new QWidget(&scope);
  ComponentTickerProvider provider(holder);
  int ticks = 0;
  auto ticker = provider.createTicker([&](Duration) { ++ticks; });
  ticker->start();

  // Tickers off: the subtree stands still, yet it still takes input.
  scope.setTickersEnabled(false);
  EXPECT_EQ(rt.pump(1s), 0u);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(scope.isEnabled());
  EXPECT_TRUE(holder->isEnabled());
  scope.setTickersEnabled(true);

  // Input off through the widget the switch also is: the tickers go on.
  QWidget& widget = scope;
  widget.setEnabled(false);
  EXPECT_FALSE(holder->isEnabled());
  EXPECT_TRUE(scope.tickersEnabled());
  EXPECT_GT(rt.pump(1s), 0u);
  EXPECT_GT(ticks, 0);
}

// Keeps one child on its top left quarter; the child holds a component that fills it.
class Quarters : public Component {
 public:
  explicit Quarters(QWidget* parent = nullptr) : Component(parent) {
    corner = new Component(this);
    filler = new Component(corner);
    filler->setFillsParent(true);
  }
  Component* corner;
  Component* filler;

 protected:
  void layoutChildren() override {
    Component::layoutChildren();
    corner->setGeometry(0, 0, width() / 2, height() / 2);
  }
};

TEST_F(WidgetsTest, ChildrenAreLaidOutAfterEveryBuildAndOnEveryResizeWithoutWaitingForAFrame) {
  // A hidden tree hears of no resize until it is shown: its build lays the whole subtree out.
  Quarters hidden;
  hidden.resize(100, 60);
  hidden.markNeedsBuild();
  Component::flushBuilds();
  EXPECT_EQ(hidden.corner->geometry(), QRect(0, 0, 50, 30));
  EXPECT_EQ(hidden.filler->geometry(), QRect(0, 0, 50, 30));

  // On screen, in a parent that is no component: it follows the parent's resizes at once, and
  // so do its children and theirs.
  QWidget view;
  view.resize(200, 200);
  view.show();
  auto* shown = new Quarters(&view);
  shown->setFillsParent(true);
  shown->show();
  EXPECT_EQ(shown->filler->geometry(), QRect(0, 0, 100, 100));
  view.resize(80, 40);
  EXPECT_EQ(shown->geometry(), QRect(0, 0, 80, 40));
  EXPECT_EQ(shown->filler->geometry(), QRect(0, 0, 40, 20));
}

}  // namespace
