/*
 * Checks how TuvoZizozBootstrap reads the companion's character, costume, player name and window
 * position from a preference store, and how it writes them back. The fixture's load and save run
 * init and persist against a recording store that keeps values in a map and logs each call, so
 * tests can assert both the resulting state and the exact call sequence. A derived fixture
 * switches to a Qt-backed store that writes a file in a temporary folder through a recording file
 * system. With it, tests check that a save replaces the file in one step and that repeated save
 * failures for one reason give one log line. Later tests cover the logging of stored values that
 * cannot be used, the copy kept of such a file, and the order of selectable characters.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"

#include "app/tuvo_zizoz/main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <limits>

#include "engine/core/debug_log.h"
#include "engine/qt/qt_preference_store.h"
#include "engine/testing/recording_file_system.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;

namespace {

using Strings = std::vector<std::string>;
using Value = engine::test::FakePreferenceStore::Value;

class TuvoZizozBootstrapTest : public fixtures::ShellFixture {
 protected:
  // init is run to completion by the fixture's run helper and reads through `preferences`, so a
  // test that reassigns that member loads from the new store.
  TuvoZizozState load() { return run(TuvoZizozBootstrap::init(preferences)); }
  void save(const TuvoZizozState& state) {
    // Clearing first leaves only this save's calls for the test to compare.
    store->calls.clear();
    run(TuvoZizozBootstrap::persist(preferences, state));
  }

  // The store the state is read from and saved to: the fake unless a test says otherwise.
  std::shared_ptr<engine::PreferenceStore> preferences = store;
};

// With no key set, the character falls back to mirul and the costume to defaultt, while the name
// and both coordinates stay empty.
TEST_F(TuvoZizozBootstrapTest, AnEmptyStoreGivesMirulInTheDefaultCostumeWithNothingElse) {
  const TuvoZizozState state = load();
  EXPECT_EQ(state.characterType(), TuvoCharacterType::mirul);
  EXPECT_EQ(state.variant(), CharacterVariant::defaultt);
  EXPECT_EQ(state.playerName(), std::nullopt);
  EXPECT_EQ(state.windowX(), std::nullopt);
  EXPECT_EQ(state.windowY(), std::nullopt);
  // An absent key is told from one holding a value of another type; nothing is kept aside.
  EXPECT_EQ(store->calls,
            (Strings{"getString(companion_character_type)", "containsKey(companion_character_type)",
                     "getInt(companion_variant_index)", "containsKey(companion_variant_index)",
                     "getString(companion_player_name)", "containsKey(companion_player_name)",
                     "getDouble(companion_window_x)", "containsKey(companion_window_x)",
                     "getDouble(companion_window_y)", "containsKey(companion_window_y)"}));
}

TEST_F(TuvoZizozBootstrapTest, TheStoredCharacterMustMatchASelectableNameExactly) {
  // Only an exact, case-sensitive match with a selectable name is taken. "empty" is refused even
  // though it is a character type, because it is not one of the three selectable characters; an
  // integer in the key reads as if nothing were stored.
  const std::pair<Value, TuvoCharacterType> cases[] = {
      {std::string("dravit"), TuvoCharacterType::dravit},
      {std::string("fennu"), TuvoCharacterType::fennu},
      {std::string("Dravit"), TuvoCharacterType::mirul},
      {std::string("FENNU"), TuvoCharacterType::mirul},
      {std::string(" fennu"), TuvoCharacterType::mirul},
      {std::string("empty"), TuvoCharacterType::mirul},
      {std::string(""), TuvoCharacterType::mirul},
      {std::int64_t(2), TuvoCharacterType::mirul},  // another type reads as absent
  };
  // Every case overwrites the same key, so no case leaves a value behind for the next.
  for (const auto& [stored, expected] : cases) {
    store->values[TuvoZizozBootstrap::kCharacterTypeKey] = stored;
    EXPECT_EQ(load().characterType(), expected) << toString(expected);
  }
}

TEST_F(TuvoZizozBootstrapTest, TheStoredCostumeMustBeAPositionFromZeroToSix) {
  // The costume is an integer position with both ends included: 0, 3 and 6 map to costumes, while
  // 7, -1, 2^40, the text "3" and the double 3.0 all fall back to defaultt.
  const std::pair<Value, CharacterVariant> cases[] = {
      {std::int64_t(0), CharacterVariant::defaultt},
      {std::int64_t(3), CharacterVariant::fennuGlissa},
      {std::int64_t(6), CharacterVariant::dravitAmbrel},
      {std::int64_t(7), CharacterVariant::defaultt},
      {std::int64_t(-1), CharacterVariant::defaultt},
      {std::int64_t(1) << 40, CharacterVariant::defaultt},
      {std::string("3"), CharacterVariant::defaultt},
      {3.0, CharacterVariant::defaultt},
  };
  for (const auto& [stored, expected] : cases) {
    store->values[TuvoZizozBootstrap::kVariantIndexKey] = stored;
    EXPECT_EQ(load().variant(), expected) << toString(expected);
  }
}

// Position 5 is a dravit costume, yet it loads unchanged alongside mirul, so loading does not
// check that the costume fits the character.
TEST_F(TuvoZizozBootstrapTest, ACostumeOfAnotherCharacterIsKeptAsStored) {
  store->values[TuvoZizozBootstrap::kCharacterTypeKey] = std::string("mirul");
  store->values[TuvoZizozBootstrap::kVariantIndexKey] = std::int64_t(5);
  EXPECT_EQ(load().variant(), CharacterVariant::dravitRovan);
}

// Surrounding spaces in the name survive loading; they are trimmed only on save. X is kept alone
// while Y stays empty, so loading does not drop half a position.
TEST_F(TuvoZizozBootstrapTest, TheNameIsReadAsStoredAndOneCoordinateAloneIsKept) {
  store->values[TuvoZizozBootstrap::kPlayerNameKey] = std::string("  Ada ");
  store->values[TuvoZizozBootstrap::kWindowXKey] = 120.5;
  const TuvoZizozState state = load();
  EXPECT_EQ(state.playerName(), "  Ada ");
  EXPECT_EQ(state.windowX(), 120.5);
  EXPECT_EQ(state.windowY(), std::nullopt);
}

// Both bounds are inclusive: ±1'000'000.0 are kept, but 1'000'000.5 and -1'000'001.0 are not. NaN,
// both infinities and a text value also read as absent.
TEST_F(TuvoZizozBootstrapTest, AStoredCoordinateThatIsNotFiniteOrBeyondAMillionReadsAsAbsent) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::pair<Value, std::optional<double>> cases[] = {
      {-80.5, -80.5},
      {1'000'000.0, 1'000'000.0},
      {-1'000'000.0, -1'000'000.0},
      {1'000'000.5, std::nullopt},
      {-1'000'001.0, std::nullopt},
      {3e9, std::nullopt},
      {1e308, std::nullopt},
      {-1e308, std::nullopt},
      {inf, std::nullopt},
      {-inf, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::string("12"), std::nullopt},
  };
  for (const auto& [stored, expected] : cases) {
    // Each coordinate is judged on its own: a sound one next to a bad one is kept.
    store->values[TuvoZizozBootstrap::kWindowXKey] = stored;
    store->values[TuvoZizozBootstrap::kWindowYKey] = 40.0;
    TuvoZizozState state = load();
    // The message prints the stored value, whichever alternative of the variant it holds.
    EXPECT_EQ(state.windowX(), expected)
        << std::visit([](auto v) { return ::testing::PrintToString(v); }, stored);
    EXPECT_EQ(state.windowY(), 40.0);
    // Second pass: the same value is now tried on Y, with X as the sound neighbour.
    store->values[TuvoZizozBootstrap::kWindowXKey] = 40.0;
    store->values[TuvoZizozBootstrap::kWindowYKey] = stored;
    state = load();
    EXPECT_EQ(state.windowX(), 40.0);
    EXPECT_EQ(state.windowY(), expected)
        << std::visit([](auto v) { return ::testing::PrintToString(v); }, stored);
  }
}

// The save order is: type, then removal of the legacy index key, costume as an integer, name
// trimmed of surrounding whitespace ("\t Ada Lovelace \n" becomes "Ada Lovelace"), X, then Y. The
// recording store prints -80.0 as -80.
TEST_F(TuvoZizozBootstrapTest, ASaveWritesEveryKeyInOrderAndRemovesTheOldIndexKey) {
  save(TuvoZizozState(TuvoCharacterType::fennu, CharacterVariant::fennuPellum, "\t Ada Lovelace \n",
                      -80.0, 312.5));
  EXPECT_EQ(
      store->calls,
      (Strings{"setString(companion_character_type, fennu)", "remove(companion_character_index)",
               "setInt(companion_variant_index, 4)",
               "setString(companion_player_name, Ada Lovelace)",
               "setDouble(companion_window_x, -80)", "setDouble(companion_window_y, 312.5)"}));
}

// A name of only spaces and a missing name both remove the name key. A position with Y absent
// removes both coordinates.
TEST_F(TuvoZizozBootstrapTest, ABlankOrMissingNameAndAHalfPositionAreRemoved) {
  store->values[TuvoZizozBootstrap::kPlayerNameKey] = std::string("Old");
  store->values[TuvoZizozBootstrap::kWindowXKey] = 1.0;
  store->values[TuvoZizozBootstrap::kWindowYKey] = 2.0;
  // The legacy key is stored too, so the final count shows that the save removed it along with the
  // name and position.
  store->values[TuvoZizozBootstrap::kLegacyCharacterIndexKey] = std::int64_t(2);
  for (const std::optional<std::string>& name :
       {std::optional<std::string>("   "), std::optional<std::string>()}) {
    save(TuvoZizozState(TuvoCharacterType::empty, CharacterVariant::defaultt, name, 10.0,
                        std::nullopt));
    EXPECT_EQ(
        store->calls,
        (Strings{"setString(companion_character_type, empty)", "remove(companion_character_index)",
                 "setInt(companion_variant_index, 0)", "remove(companion_player_name)",
                 "remove(companion_window_x)", "remove(companion_window_y)"}));
  }
  EXPECT_EQ(store->values.size(), 2u);  // type and costume
}

// With the store's replies held, flushing microtasks shows that persist issues all six writes
// without waiting for any answer. The save stays incomplete until the replies are released.
TEST_F(TuvoZizozBootstrapTest, EveryWriteOfASaveIsHandedToTheStoreBeforeAnyIsAnswered) {
  store->holdReplies(true);
  store->calls.clear();
  auto save = TuvoZizozBootstrap::persist(
      preferences,
      TuvoZizozState(TuvoCharacterType::dravit, CharacterVariant::defaultt, "Ada", 1.0, 2.0));
  rt.loop().flushMicrotasks();
  EXPECT_EQ(
      store->calls,
      (Strings{"setString(companion_character_type, dravit)", "remove(companion_character_index)",
               "setInt(companion_variant_index, 0)", "setString(companion_player_name, Ada)",
               "setDouble(companion_window_x, 1)", "setDouble(companion_window_y, 2)"}));
  EXPECT_FALSE(save.isCompleted());
  // Holding is switched off for later calls first, then the held replies are answered, and the
  // save can finish.
  store->holdReplies(false);
  store->releaseReplies();
  run(save);
}

TEST_F(TuvoZizozBootstrapTest, ASaveWithAFailingWriteFailsWithThatWritesError) {
  // The failure is keyed on the call text up to the key, so only the name write fails; the save's
  // error carries that write's full call text.
  store->failOn("setString(companion_player_name");
  auto save = settle(TuvoZizozBootstrap::persist(
      preferences,
      TuvoZizozState(TuvoCharacterType::dravit, CharacterVariant::defaultt, "Ada", 1.0, 2.0)));
  save.ignore();
  ASSERT_TRUE(save.isFailed());
  EXPECT_EQ(describeException(save.errorOrNull()),
            "Bad state: setString(companion_player_name, Ada) failed");
}

// copyWith changes only the fields it is given, so a character change keeps the name and position.
// Saving the defaultt costume stores position 0.
TEST_F(TuvoZizozBootstrapTest, ACharacterChangeKeepsNameAndPositionAndStoresTheDefaultCostume) {
  const TuvoZizozState before(TuvoCharacterType::dravit, CharacterVariant::dravitAmbrel, "Ada", 5.0,
                              6.0);
  const TuvoZizozState after = before.copyWith(
      {.characterType = TuvoCharacterType::fennu, .variant = CharacterVariant::defaultt});
  EXPECT_EQ(after.playerName(), "Ada");
  EXPECT_EQ(after.windowX(), 5.0);
  EXPECT_EQ(after.windowY(), 6.0);
  save(after);
  EXPECT_EQ(std::get<std::int64_t>(store->values[TuvoZizozBootstrap::kVariantIndexKey]), 0);
  // Moving changes only the coordinates; the character stays fennu.
  const TuvoZizozState moved = after.copyWith({.windowX = -3.0, .windowY = 4.0});
  EXPECT_EQ(moved.characterType(), TuvoCharacterType::fennu);
  EXPECT_EQ(moved.windowX(), -3.0);
  EXPECT_EQ(moved.windowY(), 4.0);
}

// The preference service is unregistered after the context is built, so tuvoZizozMain fails at
// startup with the registry's message, and the recording store sees no call at all.
TEST_F(TuvoZizozBootstrapTest, WithoutARegisteredStoreStartUpFails) {
  QWidget view;
  const EngineContext context = engineContext(&view);
  registry.unregister(engine::kPreferenceStoreName);
  auto state = settle(tuvoZizozMain(context));
  state.ignore();
  ASSERT_TRUE(state.isFailed());
  EXPECT_EQ(describeException(state.errorOrNull()),
            "Bad state: Platform service \"preferences\" is not registered");
  EXPECT_TRUE(store->calls.empty()) << "nothing was read";
}

// Saves through the real preference store, to a file in a scratch folder.
class TuvoZizozBootstrapFileTest : public TuvoZizozBootstrapTest {
 protected:
  // Each test gets its own temporary folder, and the store writes into a DesktopTuvo subfolder of
  // it. Every file-system call goes through `files`, which records the call and can be told to
  // fail it.
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    preferences = std::make_shared<engine::QtPreferenceStore>(path(), files);
  }
  QString path() const { return _dir.filePath("DesktopTuvo/preferences.conf"); }
  // Returns "(none)" when the file cannot be opened, so a missing file compares unequal to any
  // real content.
  QByteArray onDisk() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
  }

  std::shared_ptr<engine::test::RecordingFileSystem> files =
      std::make_shared<engine::test::RecordingFileSystem>();

 private:
  QTemporaryDir _dir;
};

// A first save sets known content. Then, before every file-system call of a second save, the file
// is read. Each snapshot must equal the whole old content or the whole new content, and the second
// save must use exactly one rename and one sync.
TEST_F(TuvoZizozBootstrapFileTest, ASaveIsOneReplacementOfTheFileSoACrashNeverMixesTwoStates) {
  run(TuvoZizozBootstrap::persist(
      preferences,
      TuvoZizozState(TuvoCharacterType::mirul, CharacterVariant::defaultt, "Ada", 10.0, 20.0)));
  const QByteArray before = onDisk();
  files->calls.clear();
  // What a crash before each file-system call of the next save would leave.
  std::vector<QByteArray> atEachCall;
  // The hook runs before each recorded call, so atEachCall[i] pairs with files->calls[i] in the
  // failure message.
  files->beforeEach = [&](const std::string&) { atEachCall.push_back(onDisk()); };
  run(TuvoZizozBootstrap::persist(
      preferences, TuvoZizozState(TuvoCharacterType::dravit, CharacterVariant::dravitRovan,
                                  std::nullopt, 30.0, 40.0)));
  files->beforeEach = nullptr;
  const QByteArray after = onDisk();
  EXPECT_EQ(files->count("rename"), 1u);
  EXPECT_EQ(files->count("sync"), 1u);
  for (std::size_t i = 0; i < atEachCall.size(); ++i) {
    EXPECT_TRUE(atEachCall[i] == before || atEachCall[i] == after)
        << "before " << files->calls[i] << " the file held:\n"
        << atEachCall[i].toStdString();
  }
  // Reading back through the same store confirms the second state, including that the absent name
  // stayed absent.
  const TuvoZizozState state = load();
  EXPECT_EQ(state.characterType(), TuvoCharacterType::dravit);
  EXPECT_EQ(state.variant(), CharacterVariant::dravitRovan);
  EXPECT_EQ(state.playerName(), std::nullopt);
  EXPECT_EQ(state.windowY(), 40.0);
}

// A file system that cannot take a save, and the reason the system gives.
struct Unwritable {
  const char* name;
  // The file-system operation made to fail.
  const char* call;
  // The errno that operation fails with.
  int error;
  // The ending a path must have for the failure to apply; empty matches any path.
  const char* pathEnd;
  // The system's text for that errno, as it appears in the log.
  std::string reason;
};

// For each way a file system can refuse, five quick saves during a drag and one more all fail for
// the same reason, yet give a single log line naming the file and the reason. Once a save
// succeeds, the next failure is logged again.
TEST_F(TuvoZizozBootstrapFileTest, SavesThatFailForOneReasonAreOneLogLineWithoutAStack) {
  const Unwritable cases[] = {
      {"readOnlyFolder", "open", EROFS, ".lock", "Read-only file system"},
      {"fullDisk", "write", ENOSPC, "", "No space left on device"},
      {"noInodesLeft", "open", ENOSPC, ".lock", "No space left on device"},
      {"quotaExceeded", "write", EDQUOT, "", "Disk quota exceeded"},
      {"fileWhereTheFolderShouldBe", "status", ENOTDIR, "/DesktopTuvo", "Not a directory"},
  };
  const TuvoZizozState state(TuvoCharacterType::fennu, CharacterVariant::defaultt, "Ada", 1.0, 2.0);
  for (const Unwritable& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh TuvoZizozSaves for each case, so no case inherits the previous case's logged
    // failure.
    const TuvoZizozSaves saves(preferences);
    files->failOn(c.call, c.error, c.pathEnd);
    engine::DebugLogCapture log;
    // A drag saves at every move the window manager reports, without waiting for the last.
    for (int move = 0; move < 5; ++move) {
      // X runs 0, 10, 20, 30, 40; each returned save is dropped, and only 1 ms passes before the
      // next is started.
      static_cast<void>(saves.save(state.copyWith({.windowX = 10.0 * move, .windowY = 2.0})));
      rt.elapse(std::chrono::milliseconds(1));
    }
    // Only this last save is waited for.
    run(saves.save(state));
    const std::string line =
        "Could not save the companion state to " + path().toStdString() + ": " + c.reason;
    EXPECT_EQ(log.lines(), Strings{line});

    // A save that gets through ends it: the next failure is said again.
    files->clearFailures();
    run(saves.save(state));
    // 1.0 is the X of `state`, which shows that the successful save reached the file.
    EXPECT_EQ(load().windowX(), 1.0);
    files->failOn(c.call, c.error, c.pathEnd);
    run(saves.save(state));
    EXPECT_EQ(log.lines(), (Strings{line, line}));
    files->clearFailures();
  }
}

// A change of reason counts as a new failure and is logged. The third save, failing again with a
// full disk, adds no line.
TEST_F(TuvoZizozBootstrapFileTest, ASaveThatFailsForAnotherReasonSaysSo) {
  const TuvoZizozSaves saves(preferences);
  const TuvoZizozState state(TuvoCharacterType::fennu, CharacterVariant::defaultt, "Ada", 1.0, 2.0);
  engine::DebugLogCapture log;
  files->failOn("open", EROFS, ".lock");
  run(saves.save(state));
  files->clearFailures();
  files->failOn("write", ENOSPC);
  run(saves.save(state));
  run(saves.save(state));
  const std::string where = "Could not save the companion state to " + path().toStdString() + ": ";
  EXPECT_EQ(log.lines(),
            (Strings{where + "Read-only file system", where + "No space left on device"}));
}

// A stored value that cannot be used, the line that says so and what the state holds instead.
struct Unusable {
  const char* name;
  // The preference key that holds the bad value.
  const char* key;
  Value stored;
  // The middle of the expected log message, between its fixed start and end.
  std::string line;
};

// Each unusable value gives one log line and one request to the store to keep a copy of the stored
// values before the next save. The other keys still load.
TEST_F(TuvoZizozBootstrapTest, AStoredValueThatCannotBeUsedIsLoggedAndTheStoredOnesAreKeptAside) {
  const Unusable cases[] = {
      {"unknownCharacter", TuvoZizozBootstrap::kCharacterTypeKey, std::string("Velmora"),
       "companion_character_type holds \"Velmora\", not a character to choose; used mirul"},
      {"characterNotText", TuvoZizozBootstrap::kCharacterTypeKey, std::int64_t(2),
       "companion_character_type is not text; used mirul"},
      {"negativeCostume", TuvoZizozBootstrap::kVariantIndexKey, std::int64_t(-3),
       "companion_variant_index holds -3, not a costume; used defaultt"},
      {"costumeTooFar", TuvoZizozBootstrap::kVariantIndexKey, std::int64_t(99),
       "companion_variant_index holds 99, not a costume; used defaultt"},
      {"costumeNotAWholeNumber", TuvoZizozBootstrap::kVariantIndexKey, 3.0,
       "companion_variant_index is not a whole number; used defaultt"},
      {"nameNotText", TuvoZizozBootstrap::kPlayerNameKey, std::int64_t(7),
       "companion_player_name is not text; used no name"},
      {"hugePosition", TuvoZizozBootstrap::kWindowXKey, 1e308,
       "companion_window_x holds 1e+308, not a place on a desktop; used no stored position"},
      {"nanPosition", TuvoZizozBootstrap::kWindowYKey, std::numeric_limits<double>::quiet_NaN(),
       "companion_window_y holds nan, not a place on a desktop; used no stored position"},
      {"infinitePosition", TuvoZizozBootstrap::kWindowXKey, std::numeric_limits<double>::infinity(),
       "companion_window_x holds inf, not a place on a desktop; used no stored position"},
      {"textPosition", TuvoZizozBootstrap::kWindowXKey, std::string("hello"),
       "companion_window_x is not a number; used no stored position"},
      {"wholeNumberPosition", TuvoZizozBootstrap::kWindowYKey, std::int64_t(5),
       "companion_window_y is not a number; used no stored position"},
  };
  for (const Unusable& c : cases) {
    SCOPED_TRACE(c.name);
    store->values.clear();
    // Storing dravit first lets the later check show that the other keys survive the bad one.
    store->values[TuvoZizozBootstrap::kCharacterTypeKey] = std::string("dravit");
    store->values[c.key] = c.stored;
    store->calls.clear();
    engine::DebugLogCapture log;
    const TuvoZizozState state = load();
    EXPECT_EQ(log.lines(), Strings{"Stored companion state: " + c.line + " instead"});
    EXPECT_EQ(store->callsStartingWith("keepCopyBeforeNextSave"),
              Strings{"keepCopyBeforeNextSave(stored companion values could not be used)"});
    // Skipped for the character cases, where the character itself falls back to mirul.
    if (c.key != std::string(TuvoZizozBootstrap::kCharacterTypeKey)) {
      EXPECT_EQ(state.characterType(), TuvoCharacterType::dravit) << "the others are kept";
    }
  }
  // Values that can be used say nothing and keep nothing aside.
  store->values.clear();
  store->values[TuvoZizozBootstrap::kCharacterTypeKey] = std::string("dravit");
  store->values[TuvoZizozBootstrap::kVariantIndexKey] = std::int64_t(6);
  // Surrounding spaces and a negative X are usable, so they trigger neither a log line nor a kept
  // copy.
  store->values[TuvoZizozBootstrap::kPlayerNameKey] = std::string(" Ada ");
  store->values[TuvoZizozBootstrap::kWindowXKey] = -80.0;
  store->calls.clear();
  engine::DebugLogCapture log;
  load();
  EXPECT_EQ(log.lines(), Strings{});
  EXPECT_EQ(store->callsStartingWith("keepCopyBeforeNextSave"), Strings{});
}

// A file written by another program holds a name that is not UTF-8, yet its character still loads.
// The first save leaves the original bytes untouched in a copy beside the file, named with a
// ".corrupt-" suffix and the clock's local time.
TEST_F(TuvoZizozBootstrapFileTest, ANameThatIsNotUtf8IsKeptInACopyBeforeTheFirstSave) {
  // Written by another program in Latin-1.
  const QByteArray latin1 =
      "[General]\ncompanion_character_type=string:fennu\ncompanion_player_name=string:Ren\xE9"
      "e\n";
  // The folder is made by hand, because the file is written before any store touches it.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).path()));
  {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(latin1);
  }
  // A new store is built after the file is written, so it reads this content rather than anything
  // SetUp's store holds.
  preferences = std::make_shared<engine::QtPreferenceStore>(path(), files);
  const TuvoZizozState state = load();
  EXPECT_EQ(state.characterType(), TuvoCharacterType::fennu);
  run(TuvoZizozSaves(preferences).save(state));
  QFile kept(path() + ".corrupt-20260615-120000");  // the fake clock's local time
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), latin1);
}

// The list keeps this order and leaves out the empty type.
TEST(TuvoZizozBootstrapMenuTest, SelectableCharactersAreMirulFennuDravit) {
  EXPECT_EQ(TuvoZizozBootstrap::selectableCharacters(),
            (std::vector<TuvoCharacterType>{TuvoCharacterType::mirul, TuvoCharacterType::fennu,
                                            TuvoCharacterType::dravit}));
}

}  // namespace
