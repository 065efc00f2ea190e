/*
 * Checks three pieces of the dialogue code. `resolveDialogueText` fills the player-name
 * placeholder. `DialogueSequenceController` steps through lines, and the tests count its listener
 * notifications while checking its index/lines invariant at each one. The per-character dialogue
 * pools are checked for size, line length and placeholder use, and for which pools each character
 * type maps to.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/widgets/dialogue/dialogue_line.h"
#include "app/widgets/dialogue/dialogue_pools.h"
#include "app/widgets/dialogue/dialogue_sequence_controller.h"

using namespace tuvo;

namespace {

// Each text becomes a one-line DialogueLine in order. The strings are moved out of the by-value
// vector, which owns them.
DialogueSequence sequence(std::vector<std::string> texts) {
  DialogueSequence result;
  for (auto& text : texts) result.push_back(DialogueLine{std::move(text)});
  return result;
}

// The table covers trimming of ASCII and of non-ASCII whitespace (no-break and ideographic
// spaces), the "friend" fallback for blank, empty or absent names, repeated placeholders, text
// without one, and a name that must not be substituted a second time.
TEST(ResolveDialogueTextTest, ReplacesEveryPlaceholderWithTheTrimmedNameOrFriend) {
  const struct {
    std::string text;
    std::optional<std::string> name;
    std::string expected;
  } cases[] = {
      {"Hi, {playerName}!", "Ada", "Hi, Ada!"},
      {"Hi, {playerName}!", "  Ada \t", "Hi, Ada!"},
      {"Hi, {playerName}!", "\u00A0Ada Lovelace\u3000", "Hi, Ada Lovelace!"},
      {"Hi, {playerName}!", "   ", "Hi, friend!"},
      {"Hi, {playerName}!", "", "Hi, friend!"},
      {"Hi, {playerName}!", std::nullopt, "Hi, friend!"},
      {"{playerName}, {playerName}!", "Bo", "Bo, Bo!"},
      {"{playerName}", std::nullopt, "friend"},
      {"No name here.", "Ada", "No name here."},
      {"No name here.", std::nullopt, "No name here."},
      // A name that looks like the placeholder is not resolved again.
      {"Hi, {playerName}!", "{playerName}", "Hi, {playerName}!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveDialogueText(c.text, c.name), c.expected)
        << c.text << " / " << c.name.value_or("<none>");
  }
  // forDisplay runs the same resolution on the line's own text, so " Kim " is trimmed before it is
  // inserted.
  EXPECT_EQ(DialogueLine{"Hey {playerName}."}.forDisplay(" Kim "), "Hey Kim.");
}

class DialogueSequenceControllerTest : public ::testing::Test {
 protected:
  DialogueSequenceControllerTest() {
    // The listener is registered in the constructor, before any test body runs, so it sees every
    // notification and checks the index/lines invariant at each one.
    controller.addListener([this] {
      ++notifications;
      // The invariant holds whenever a listener looks.
      EXPECT_EQ(controller.index() == -1, controller.lines().empty());
      if (controller.index() >= 0) {
        EXPECT_LT(static_cast<std::size_t>(controller.index()), controller.lines().size());
      }
    });
  }
  DialogueSequenceController controller;
  int notifications = 0;
};

TEST_F(DialogueSequenceControllerTest, StartsIdle) {
  EXPECT_FALSE(controller.isShowing());
  EXPECT_EQ(controller.index(), -1);
  EXPECT_TRUE(controller.lines().empty());
  EXPECT_EQ(controller.currentLine(), std::nullopt);
}

TEST_F(DialogueSequenceControllerTest, WalksThroughTheLinesWithOneNotificationPerStep) {
  // Starting a sequence notifies once and shows index 0; each advance then adds exactly one
  // notification.
  controller.play(sequence({"one", "two"}));
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(controller.index(), 0);
  EXPECT_EQ(controller.currentLine(), DialogueLine{"one"});

  controller.advance();
  EXPECT_EQ(notifications, 2);
  EXPECT_EQ(controller.currentLine(), DialogueLine{"two"});

  // Advancing past the last line ends the dialogue with a single notification.
  controller.advance();
  EXPECT_EQ(notifications, 3);
  EXPECT_FALSE(controller.isShowing());
  EXPECT_TRUE(controller.lines().empty());
  EXPECT_EQ(controller.index(), -1);
}

TEST_F(DialogueSequenceControllerTest, IdleCallsAndEmptySequencesNotifyNobody) {
  // While idle, playing an empty sequence, advancing or ending changes nothing and stays silent.
  controller.play({});
  controller.advance();
  controller.end();
  EXPECT_EQ(notifications, 0);
  EXPECT_FALSE(controller.isShowing());

  controller.play(sequence({"one"}));
  // An empty sequence is ignored even while showing: "one" stays current and the count stays at 1.
  controller.play({});
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(controller.currentLine(), DialogueLine{"one"});
}

TEST_F(DialogueSequenceControllerTest, PlayWhileShowingRestartsAtTheFirstLineWithoutAnEnd) {
  controller.play(sequence({"a", "b"}));
  controller.advance();
  std::vector<int> seen;
  // A listener added late only sees what follows. The restart reports index 0 once and never
  // passes through -1.
  controller.addListener([&] { seen.push_back(controller.index()); });

  controller.play(sequence({"c", "d", "e"}));
  EXPECT_EQ(seen, std::vector<int>{0});
  // Three notifications: the first play, the advance and the restarting play.
  EXPECT_EQ(notifications, 3);
  EXPECT_EQ(controller.currentLine(), DialogueLine{"c"});
  EXPECT_EQ(controller.lines().size(), 3u);

  controller.end();
  EXPECT_EQ(seen, (std::vector<int>{0, -1}));
  // Ending again while already idle adds no notification, so the total stays at 4.
  controller.end();
  EXPECT_EQ(notifications, 4);
}

TEST(DialoguePoolsTest, EachCharacterHasFourteenGreetingsAndFiveTiredLinesOfOneShortLineEach) {
  const struct {
    const char* name;
    const DialoguePools& pools;
  } characters[] = {{"dravit", dravitDialoguePools()},
                    {"mirul", mirulDialoguePools()},
                    {"fennu", fennuDialoguePools()}};
  for (const auto& c : characters) {
    // SCOPED_TRACE tags each failure with the character whose pool broke the rule.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pools.greetings.size(), 14u);
    EXPECT_EQ(c.pools.tired.size(), 5u);
    for (const DialoguePool* pool : {&c.pools.greetings, &c.pools.tired}) {
      for (const DialogueSequence& s : *pool) {
        ASSERT_EQ(s.size(), 1u);
        // QString::size counts UTF-16 code units, not UTF-8 bytes, so the 110 limit applies to
        // characters as the bubble lays them out.
        const QString text = QString::fromStdString(s.front().text);
        // Short enough for a few lines of the bubble.
        EXPECT_LE(text.size(), 110) << s.front().text;
        EXPECT_FALSE(text.trimmed().isEmpty());
      }
    }
  }
}

TEST(DialoguePoolsTest, OnlyMirulsFocusLineHoldsThePlaceholder) {
  std::vector<std::string> withPlaceholder;
  for (const DialoguePools* pools :
       {&dravitDialoguePools(), &mirulDialoguePools(), &fennuDialoguePools()}) {
    for (const DialoguePool* pool : {&pools->greetings, &pools->tired}) {
      for (const DialogueSequence& s : *pool) {
        for (const DialogueLine& line : s) {
          if (line.text.find("{playerName}") != std::string::npos) {
            withPlaceholder.push_back(line.text);
          }
        }
      }
    }
  }
  // Across all three characters' greetings and tired pools, exactly one line holds the
  // placeholder. The any_of check then places it among Mirul's greetings.
  ASSERT_EQ(withPlaceholder.size(), 1u);
  EXPECT_EQ(withPlaceholder.front(),
            "Foolishness, {playerName}, foolishness. Attain power through focus!");
  const auto& mirulGreetings = mirulDialoguePools().greetings;
  EXPECT_TRUE(std::any_of(
      mirulGreetings.begin(), mirulGreetings.end(),
      [&](const DialogueSequence& s) { return s.front().text == withPlaceholder.front(); }));
}

TEST(DialoguePoolsTest, EveryCharacterSpeaksFromItsOwnPoolsAndTheEmptyOneBorrowsFennus) {
  // Comparing addresses shows that dialoguePoolsFor hands back the very pool objects and no
  // copies. The empty type shares Fennu's pools.
  EXPECT_EQ(&dialoguePoolsFor(TuvoCharacterType::dravit), &dravitDialoguePools());
  EXPECT_EQ(&dialoguePoolsFor(TuvoCharacterType::mirul), &mirulDialoguePools());
  EXPECT_EQ(&dialoguePoolsFor(TuvoCharacterType::fennu), &fennuDialoguePools());
  EXPECT_EQ(&dialoguePoolsFor(TuvoCharacterType::empty), &fennuDialoguePools());
}

}  // namespace
