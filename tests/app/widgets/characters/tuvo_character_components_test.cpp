/*
 * Builds character widgets through buildTuvoCharacterWidget into one TuvoCharacterSlot on the
 * fixture's window, using the sheets in the build's assets, and checks what the builder chooses.
 * The slot keeps one widget per key made of character name and costume. The same key returns the
 * same widget, a new key destroys the old widget, and clearing the slot destroys the current one.
 * Tests cover which sheet and flow machine each character starts with, where taps land, and when a
 * machine is rebuilt. They also cover how a sheet passes between costumes without reloading, and
 * the empty character. Callbacks are recorded in the fixture's states, taps and walkRequests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "app/widgets/characters/tuvo_character_builder.h"
#include "app/widgets/characters/tuvo_widget.h"
#include "tests/app/widgets/characters/view_fixture.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;

// The characters on the generated sheets of the build's asset folder.
class CharacterComponentsTest : public test::ViewFixture {
 protected:
  // rt, window and atlases() used below come from ViewFixture.
  CharacterComponentsTest() : test::ViewFixture(TUVO_ASSET_ROOT) {}

  TuvoCharacterArgs args(TuvoCharacterType type,
                         CharacterVariant variant = CharacterVariant::defaultt) {
    // Every test starts from these defaults: the idle flow at revision 0, height 210, speed 1 and
    // the given costume, with callbacks writing into this fixture.
    TuvoCharacterArgs a;
    a.characterType = type;
    a.flowRevision = 0;
    a.flowType = TuvoFlowType::defaultIdleZizoz;
    // Each entered state name is appended, so tests can read the order in which states were
    // entered.
    a.onFlowState = [this](const std::string& name) { states.push_back(name); };
    a.onTap = [this] { ++taps; };
    a.onWalkRequested = [this] { ++walkRequests; };
    a.height = 210;
    a.speed = 1.0;
    a.variant = variant;
    return a;
  }

  // Places the character as the character layer would, and lets it build and load.
  QWidget* build(const TuvoCharacterArgs& a) {
    // With an unchanged key the slot hands back the widget it already holds, which the tests
    // compare by pointer.
    QWidget* widget = buildTuvoCharacterWidget(slot, &window, a);
    settle();
    return widget;
  }

  // A press and release at `pos` of the component, delivered to the widget under it: the one
  // that holds the pixel nearest to it, as the windowing system picks it.
  void click(QWidget* component, QPointF pos) {
    // childAt returns the deepest child at the point, or null over empty space, in which case the
    // component itself receives the event.
    QWidget* target = component->childAt(pos.toPoint());
    if (!target) target = component;
    const QPointF local = target->mapFrom(component, QPointF(pos));
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The press carries the left button as held and the release carries none. sendEvent delivers
      // synchronously, so taps is already updated when click returns.
      QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(target, &event);
    }
  }

  // Holds the current character between build calls; clear() destroys it.
  TuvoCharacterSlot slot;
  std::vector<std::string> states;
  int taps = 0;
  int walkRequests = 0;
};

// A key is the type's bare name, "_" and the variant's full toString, even for another character's
// costume. The empty type yields "" whatever the variant.
TEST(TuvoCharacterKey, IsTheCharacterNameAndTheCostumesFullTextForm) {
  struct Case {
    TuvoCharacterType type;
    CharacterVariant variant;
    const char* key;
  };
  const Case cases[] = {
      {TuvoCharacterType::mirul, CharacterVariant::defaultt, "mirul_CharacterVariant.defaultt"},
      {TuvoCharacterType::mirul, CharacterVariant::dravitRovan,
       "mirul_CharacterVariant.dravitRovan"},
      {TuvoCharacterType::dravit, CharacterVariant::dravitRovan,
       "dravit_CharacterVariant.dravitRovan"},
      {TuvoCharacterType::fennu, CharacterVariant::fennuGlissa,
       "fennu_CharacterVariant.fennuGlissa"},
      {TuvoCharacterType::empty, CharacterVariant::fennuGlissa, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tuvoCharacterKey(c.type, c.variant), c.key);
}

TEST_F(CharacterComponentsTest, EachCharacterWearsTheSheetOfItsOwnCostumesAndTheDefaultOtherwise) {
  struct Case {
    TuvoCharacterType type;
    CharacterVariant variant;
    const TuvoSpec& sheet;
    const char* name;
  };
  const Case cases[] = {
      {TuvoCharacterType::dravit, CharacterVariant::dravitQuillet, DravitWidget::specQuillet(),
       "Dravit"},
      {TuvoCharacterType::dravit, CharacterVariant::dravitRovan, DravitWidget::specRovan(),
       "Dravit"},
      {TuvoCharacterType::dravit, CharacterVariant::dravitAmbrel, DravitWidget::specAmbrel(),
       "Dravit"},
      {TuvoCharacterType::dravit, CharacterVariant::fennuGlissa, DravitWidget::spec(), "Dravit"},
      {TuvoCharacterType::fennu, CharacterVariant::fennuVerdon, FennuWidget::specVerdon(), "Fennu"},
      {TuvoCharacterType::fennu, CharacterVariant::fennuGlissa, FennuWidget::specGlissa(), "Fennu"},
      {TuvoCharacterType::fennu, CharacterVariant::fennuPellum, FennuWidget::specPellum(), "Fennu"},
      {TuvoCharacterType::fennu, CharacterVariant::dravitQuillet, FennuWidget::spec(), "Fennu"},
      {TuvoCharacterType::mirul, CharacterVariant::dravitAmbrel, MirulWidget::spec(), "Mirul"},
      {TuvoCharacterType::mirul, CharacterVariant::defaultt, MirulWidget::spec(), "Mirul"},
  };
  for (const Case& c : cases) {
    // build returns a TuvoCharacterComponent for every non-empty type, so the cast must succeed.
    auto* character = dynamic_cast<TuvoCharacterComponent*>(build(args(c.type, c.variant)));
    ASSERT_NE(character, nullptr);
    const std::string what = tuvoCharacterKey(c.type, c.variant);
    EXPECT_EQ(character->spec(), c.sheet) << what;
    EXPECT_EQ(character->displayName(), c.name) << what;
    ASSERT_NE(character->view(), nullptr) << what;
    EXPECT_EQ(character->view()->props().spec, c.sheet) << what;
    EXPECT_TRUE(character->view()->controller()) << what;
    // 140 by 210 at height 210; the width stays 140 when the height changes in a later test.
    EXPECT_EQ(character->size(), QSize(140, 210)) << what;
  }
}

TEST_F(CharacterComponentsTest, EachFlowTypeStartsTheCharactersOwnMachine) {
  struct Case {
    TuvoCharacterType type;
    TuvoFlowType flow;
    const char* state;
    const char* clip;
  };
  using T = TuvoCharacterType;
  using F = TuvoFlowType;
  const Case cases[] = {
      {T::dravit, F::defaultIdleZizoz, "default_1", "default"},
      {T::dravit, F::sleepyYawn, "default_sleepy", "default_sleepy"},
      {T::dravit, F::happyIdleZizoz, "happy", "happy"},
      {T::dravit, F::asleep, "asleep", "asleep"},
      {T::dravit, F::wakingUp, "waking_up", "waking_up"},
      {T::dravit, F::walking, "walking", "walking"},
      {T::dravit, F::walkingLeft, "walking_left", "walking_left"},
      {T::dravit, F::running, "running", "running"},
      {T::mirul, F::defaultIdleZizoz, "default_1", "default"},
      {T::mirul, F::sleepyYawn, "default_sleepy", "default_sleepy"},
      {T::mirul, F::happyIdleZizoz, "happy", "happy"},
      {T::mirul, F::asleep, "asleep", "asleep"},
      {T::mirul, F::wakingUp, "wakeup", "wakeup"},
      {T::mirul, F::walking, "walk", "walk"},
      {T::mirul, F::walkingLeft, "walk_left", "walk_left"},
      {T::mirul, F::running, "run", "run"},
      {T::fennu, F::defaultIdleZizoz, "default_1", "default"},
      {T::fennu, F::sleepyYawn, "default_sleepy", "default_sleepy"},
      {T::fennu, F::happyIdleZizoz, "happy", "happy"},
      {T::fennu, F::asleep, "asleep", "asleep"},
      {T::fennu, F::wakingUp, "waking_up", "waking_up"},
      {T::fennu, F::walking, "walking", "walking"},
      {T::fennu, F::walkingLeft, "walking_left", "walking_left"},  // Dravit's machine
      {T::fennu, F::running, "running", "running"},                // Dravit's machine
  };
  for (const Case& c : cases) {
    TuvoCharacterArgs a = args(c.type);
    a.flowType = c.flow;
    // Cleared per case so states holds only this build's entries; exactly one entry means the flow
    // stayed on its first state.
    states.clear();
    auto* character = dynamic_cast<TuvoCharacterComponent*>(build(a));
    ASSERT_NE(character, nullptr);
    const std::string what = tuvoCharacterKey(c.type, a.variant) + " " + toString(c.flow);
    // default_1 for the idle flow plays clip "default". Mirul's states follow its own clip names:
    // wakeup, walk, walk_left and run.
    EXPECT_EQ(states, std::vector<std::string>{c.state}) << what;
    EXPECT_EQ(character->view()->controller()->animator().currentClip(), c.clip) << what;
    // Clearing makes the next case build a fresh widget instead of reusing one under the same key.
    slot.clear();
  }
}

TEST_F(CharacterComponentsTest, OnlyTapsOnTheLowerMiddleOfTheBoxReachOnTap) {
  // Dravit at height 210, so the box is 140 by 210 and the tap area is the rectangle checked at
  // the end.
  QWidget* character = build(args(TuvoCharacterType::dravit));
  struct Case {
    QPointF at;
    int taps;
  };
  // The area starts a hair right of 21 and ends at 119, both exactly: the column at x = 21 is
  // outside it and the one at x = 118 is its last.
  const Case cases[] = {
      // The top 30 % lets taps through.
      {{70, 200}, 1},
      {{70, 209}, 1},
      {{70, 63}, 1},
      {{70, 62.99}, 0},
      {{70, 62}, 0},
      {{70, 10}, 0},
      // So do 21 units on the left...
      {{20, 150}, 0},
      {{21, 150}, 0},
      {{21.01, 150}, 1},
      {{22, 150}, 1},
      // ...and on the right.
      {{118, 150}, 1},
      {{118.99, 150}, 1},
      {{119, 150}, 0},
  };

  for (const Case& c : cases) {
    // Reset per case so each count covers one press and release alone.
    taps = 0;
    click(character, c.at);
    EXPECT_EQ(taps, c.taps) << c.at.x() << "," << c.at.y();
  }
  // 210 − 0.7 × 210 = 63 is the top edge, so y 63 lies inside and 62.99 above; the height is 147
  // and the width 98. The left edge is compared exactly, floating-point excess included, which is
  // why x = 21 misses and 21.01 hits.
  EXPECT_EQ(TuvoCharacterComponent::tapAreaRect(210),
            QRectF(21.000000000000004, 210 - 0.7 * 210, 98, 0.7 * 210));
}

TEST_F(CharacterComponentsTest, ANewFlowTypeOrRevisionBuildsANewMachineAndNothingElseDoes) {
  TuvoCharacterArgs a = args(TuvoCharacterType::dravit);
  auto* character = dynamic_cast<DravitWidget*>(build(a));
  ASSERT_NE(character, nullptr);
  // first and firstRun are kept to show that changes other than flow type or revision reuse both.
  const auto first = character->machine();
  const auto firstRun = character->view()->flowController();
  EXPECT_EQ(character->cachedType(), TuvoFlowType::defaultIdleZizoz);
  EXPECT_EQ(character->cachedRevision(), 0);
  EXPECT_EQ(character->view()->props().flowMachine, first);

  // New height, speed and callbacks: the same machine, the same running flow.
  a.height = 240;
  a.speed = 2.0;
  a.onTap = [] {};
  // Same key, so the same widget comes back, resized.
  EXPECT_EQ(build(a), character);
  EXPECT_EQ(character->machine(), first);
  EXPECT_EQ(character->view()->flowController(), firstRun);
  EXPECT_EQ(character->size(), QSize(140, 240));

  struct Step {
    TuvoFlowType type;
    int revision;
  };
  // Each step changes only one of type or revision from the step before: revision 0 to 1, then
  // walking, then running, then revision 2.
  const Step steps[] = {{TuvoFlowType::defaultIdleZizoz, 1},
                        {TuvoFlowType::walking, 1},
                        {TuvoFlowType::running, 1},
                        {TuvoFlowType::running, 2}};
  // Each step is compared with the machine just before it, not only with the first.
  auto previous = first;
  for (const Step& step : steps) {
    a.flowType = step.type;
    a.flowRevision = step.revision;
    states.clear();
    EXPECT_EQ(build(a), character);
    EXPECT_NE(character->machine(), previous) << toString(step.type) << " " << step.revision;
    EXPECT_EQ(character->view()->flowMachine(), character->machine());
    EXPECT_EQ(character->cachedType(), step.type);
    EXPECT_EQ(character->cachedRevision(), step.revision);
    // Restarted from the new machine's first state.
    ASSERT_FALSE(states.empty());
    // The flow restarts at the new machine's initial state rather than carrying on from the old
    // one.
    EXPECT_EQ(states.front(), character->machine()->initial());
    previous = character->machine();
  }
}

TEST_F(CharacterComponentsTest, ANewKeyReplacesTheCharacterAndTheSameKeyKeepsIt) {
  QPointer<QWidget> dravit = build(args(TuvoCharacterType::dravit));
  TuvoCharacterArgs flow = args(TuvoCharacterType::dravit);
  flow.flowType = TuvoFlowType::asleep;
  // Only the flow changed and the key is the same, so the widget survives.
  EXPECT_EQ(build(flow), dravit.data());
  EXPECT_EQ(slot.key(), "dravit_CharacterVariant.defaultt");

  QPointer<QWidget> rovan = build(args(TuvoCharacterType::dravit, CharacterVariant::dravitRovan));
  // A new costume of the same character is a new key, so the previous widget is destroyed.
  EXPECT_TRUE(dravit.isNull());
  EXPECT_EQ(slot.key(), "dravit_CharacterVariant.dravitRovan");

  // Mirul looks the same in every costume, yet a new costume is a new character.
  QPointer<QWidget> mirul = build(args(TuvoCharacterType::mirul));
  EXPECT_TRUE(rovan.isNull());
  QPointer<QWidget> mirulAgain =
      build(args(TuvoCharacterType::mirul, CharacterVariant::fennuVerdon));
  EXPECT_TRUE(mirul.isNull());
  EXPECT_NE(dynamic_cast<MirulWidget*>(mirulAgain.data()), nullptr);
  // Only one atlas is held, because the destroyed characters gave theirs back.
  EXPECT_EQ(atlases().heldCount(), 1u);

  slot.clear();
  EXPECT_TRUE(mirulAgain.isNull());
  // Clearing the slot releases the last atlas.
  EXPECT_EQ(atlases().heldCount(), 0u);
}

TEST_F(CharacterComponentsTest, ANewCostumeOnTheSameSheetTakesItOverWithoutLoadingIt) {
  using T = TuvoCharacterType;
  using V = CharacterVariant;
  const struct {
    T type;
    V from, to;
  } cases[] = {
      {T::mirul, V::defaultt, V::dravitRovan},   // Mirul wears one sheet in every costume
      {T::dravit, V::defaultt, V::fennuGlissa},  // another character's costume: the default
      {T::fennu, V::dravitAmbrel, V::defaultt},
  };
  for (const auto& c : cases) {
    const std::string what = tuvoCharacterKey(c.type, c.to);
    // build settles, so before has already loaded its sheet.
    auto* before = dynamic_cast<TuvoCharacterComponent*>(build(args(c.type, c.from)));
    ASSERT_NE(before, nullptr) << what;
    ASSERT_NE(before->view()->controller(), nullptr) << what;
    // Kept to check after the switch that the new character received this same sheet object.
    const SpriteAtlasRef sheet = before->view()->controller()->atlas();
    const std::string imagePath = before->spec().imagePath;
    QPointer<QWidget> old = before;

    auto* after = dynamic_cast<TuvoCharacterComponent*>(
        buildTuvoCharacterWidget(slot, &window, args(c.type, c.to)));
    ASSERT_NE(after, nullptr) << what;
    EXPECT_TRUE(old.isNull()) << what << ": a new key makes a new character";
    // Every frame from the switch on shows the character, never the progress indicator.
    for (int frame = 1; frame <= 4; ++frame) {
      rt.pumpFrame();
      ASSERT_NE(after->view(), nullptr) << what << ", frame " << frame;
      EXPECT_FALSE(after->view()->loading()) << what << ", frame " << frame;
      EXPECT_FALSE(after->view()->showsProgressIndicator()) << what << ", frame " << frame;
    }
    EXPECT_FALSE(atlases().isLoading(imagePath)) << what;
    // Releasing the old character did not dispose the sheet before the new one took it.
    EXPECT_FALSE(sheet->disposed()) << what << ": the sheet was given back and read again";
    ASSERT_NE(after->view()->controller(), nullptr) << what;
    EXPECT_EQ(after->view()->controller()->atlas(), sheet) << what;
    // A single reference remains: the old character's was dropped and the new character holds one.
    EXPECT_EQ(atlases().refCount(imagePath), 1) << what;
    slot.clear();
  }
}

TEST_F(CharacterComponentsTest, EmptyIsAZeroBoxThatCallsNothing) {
  QPointer<QWidget> character = build(args(TuvoCharacterType::fennu));
  states.clear();
  QWidget* empty = build(args(TuvoCharacterType::empty));
  EXPECT_TRUE(character.isNull());
  // The empty type's widget has zero size and is no character component. Its key is "", so
  // building it again returns the same widget.
  EXPECT_EQ(empty->size(), QSize(0, 0));
  EXPECT_EQ(dynamic_cast<TuvoCharacterComponent*>(empty), nullptr);
  EXPECT_EQ(build(args(TuvoCharacterType::empty)), empty);
  // Five seconds of runtime produce no states, taps or walk requests, and no atlas stays held.
  rt.pump(5s);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(walkRequests, 0);
  EXPECT_EQ(atlases().heldCount(), 0u);
  EXPECT_EQ(rt.pump(1s), 0u);
}

}  // namespace
}  // namespace tuvo
