#include "app/tuvo_zizoz/tuvo_zizoz_bootstrap.h"

#include "app/tuvo_zizoz/main.h"

#include <QFile>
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
  TuvoZizozState load() { return run(TuvoZizozBootstrap::init(preferences)); }
  void save(const TuvoZizozState& state) {
    store->calls.clear();
    run(TuvoZizozBootstrap::persist(preferences, state));
  }

  // The store the state is read from and saved to: the fake unless a test says otherwise.
  std::shared_ptr<engine::PreferenceStore> preferences = store;
};

TEST_F(TuvoZizozBootstrapTest, AnEmptyStoreGivesMirulInTheDefaultCostumeWithNothingElse) {
  const TuvoZizozState state = load();
  EXPECT_EQ(state.characterType(), TuvoCharacterType::mirul);
  EXPECT_EQ(state.variant(), CharacterVariant::defaultt);
  EXPECT_EQ(state.playerName(), std::nullopt);
  EXPECT_EQ(state.windowX(), std::nullopt);
  EXPECT_EQ(state.windowY(), std::nullopt);
  EXPECT_EQ(store->calls,
            (Strings{"getString(companion_character_type)", "getInt(companion_variant_index)",
                     "getString(companion_player_name)", "getDouble(companion_window_x)",
                     "getDouble(companion_window_y)"}));
}

TEST_F(TuvoZizozBootstrapTest, TheStoredCharacterMustMatchASelectableNameExactly) {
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
  for (const auto& [stored, expected] : cases) {
    store->values[TuvoZizozBootstrap::kCharacterTypeKey] = stored;
    EXPECT_EQ(load().characterType(), expected) << toString(expected);
  }
}

TEST_F(TuvoZizozBootstrapTest, TheStoredCostumeMustBeAPositionFromZeroToSix) {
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

TEST_F(TuvoZizozBootstrapTest, ACostumeOfAnotherCharacterIsKeptAsStored) {
  store->values[TuvoZizozBootstrap::kCharacterTypeKey] = std::string("mirul");
  store->values[TuvoZizozBootstrap::kVariantIndexKey] = std::int64_t(5);
  EXPECT_EQ(load().variant(), CharacterVariant::dravitRovan);
}

TEST_F(TuvoZizozBootstrapTest, TheNameIsReadAsStoredAndOneCoordinateAloneIsKept) {
  store->values[TuvoZizozBootstrap::kPlayerNameKey] = std::string("  Ada ");
  store->values[TuvoZizozBootstrap::kWindowXKey] = 120.5;
  const TuvoZizozState state = load();
  EXPECT_EQ(state.playerName(), "  Ada ");
  EXPECT_EQ(state.windowX(), 120.5);
  EXPECT_EQ(state.windowY(), std::nullopt);
}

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
    EXPECT_EQ(state.windowX(), expected)
        << std::visit([](auto v) { return ::testing::PrintToString(v); }, stored);
    EXPECT_EQ(state.windowY(), 40.0);
    store->values[TuvoZizozBootstrap::kWindowXKey] = 40.0;
    store->values[TuvoZizozBootstrap::kWindowYKey] = stored;
    state = load();
    EXPECT_EQ(state.windowX(), 40.0);
    EXPECT_EQ(state.windowY(), expected)
        << std::visit([](auto v) { return ::testing::PrintToString(v); }, stored);
  }
}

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

TEST_F(TuvoZizozBootstrapTest, ABlankOrMissingNameAndAHalfPositionAreRemoved) {
  store->values[TuvoZizozBootstrap::kPlayerNameKey] = std::string("Old");
  store->values[TuvoZizozBootstrap::kWindowXKey] = 1.0;
  store->values[TuvoZizozBootstrap::kWindowYKey] = 2.0;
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
  store->holdReplies(false);
  store->releaseReplies();
  run(save);
}

TEST_F(TuvoZizozBootstrapTest, ASaveWithAFailingWriteFailsWithThatWritesError) {
  store->failOn("setString(companion_player_name");
  auto save = settle(TuvoZizozBootstrap::persist(
      preferences,
      TuvoZizozState(TuvoCharacterType::dravit, CharacterVariant::defaultt, "Ada", 1.0, 2.0)));
  save.ignore();
  ASSERT_TRUE(save.isFailed());
  EXPECT_EQ(describeException(save.errorOrNull()),
            "Bad state: setString(companion_player_name, Ada) failed");
}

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
  const TuvoZizozState moved = after.copyWith({.windowX = -3.0, .windowY = 4.0});
  EXPECT_EQ(moved.characterType(), TuvoCharacterType::fennu);
  EXPECT_EQ(moved.windowX(), -3.0);
  EXPECT_EQ(moved.windowY(), 4.0);
}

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
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    preferences = std::make_shared<engine::QtPreferenceStore>(path(), files);
  }
  QString path() const { return _dir.filePath("DesktopTuvo/preferences.conf"); }
  QByteArray onDisk() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
  }

  std::shared_ptr<engine::test::RecordingFileSystem> files =
      std::make_shared<engine::test::RecordingFileSystem>();

 private:
  QTemporaryDir _dir;
};

TEST_F(TuvoZizozBootstrapFileTest, ASaveIsOneReplacementOfTheFileSoACrashNeverMixesTwoStates) {
  run(TuvoZizozBootstrap::persist(
      preferences,
      TuvoZizozState(TuvoCharacterType::mirul, CharacterVariant::defaultt, "Ada", 10.0, 20.0)));
  const QByteArray before = onDisk();
  files->calls.clear();
  // What a crash before each file-system call of the next save would leave.
  std::vector<QByteArray> atEachCall;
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
  const TuvoZizozState state = load();
  EXPECT_EQ(state.characterType(), TuvoCharacterType::dravit);
  EXPECT_EQ(state.variant(), CharacterVariant::dravitRovan);
  EXPECT_EQ(state.playerName(), std::nullopt);
  EXPECT_EQ(state.windowY(), 40.0);
}

TEST_F(TuvoZizozBootstrapFileTest, ASaveThatCannotBeWrittenIsOneLogLineThatSaysWhy) {
  files->failOn("open", EROFS, ".lock");
  engine::DebugLogCapture log;
  // Saves after a walk or a move are not awaited: their failure goes to the log.
  static_cast<void>(TuvoZizozBootstrap::persist(
      preferences,
      TuvoZizozState(TuvoCharacterType::fennu, CharacterVariant::defaultt, "Ada", 1.0, 2.0)));
  rt.elapse(std::chrono::milliseconds(10));
  EXPECT_EQ(log.lines(), Strings{"Unhandled error: Bad state: Could not save preference "
                                 "\"companion_character_type\" to " +
                                 path().toStdString() + ": Read-only file system"});
}

TEST(TuvoZizozBootstrapMenuTest, SelectableCharactersAreMirulFennuDravit) {
  EXPECT_EQ(TuvoZizozBootstrap::selectableCharacters(),
            (std::vector<TuvoCharacterType>{TuvoCharacterType::mirul, TuvoCharacterType::fennu,
                                            TuvoCharacterType::dravit}));
}

}  // namespace
