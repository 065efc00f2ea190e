// The preference file as earlier versions wrote it: every file loads to the same values and is
// written back byte for byte, and a file whose bytes cannot be read as they are is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "engine/core/debug_log.h"
#include "engine/qt/qt_preference_store.h"
#include "engine/testing/recording_file_system.h"
#include "tests/engine/qt/preference_store_support.h"

using namespace engine;

namespace {

using test::readFile;
using test::RecordingFileSystem;
using test::writeFile;
using Lines = std::vector<std::string>;
using Value = std::variant<std::string, std::int64_t, double>;

// Fixture for the preference file at the store's default path under the temporary config folder.
// SetUp creates that file's folder, because writeFile opens the file directly and opening a file
// does not create missing folders.
class PreferenceFileTest : public test::QtPreferenceStoreTest {
 protected:
  void SetUp() override {
    QtPreferenceStoreTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).path()));
  }
  QString path() const { return QtPreferenceStore::defaultFilePath(); }
  // The name under which an unreadable file is kept before being written over. When something
  // already has that name, "-2" is appended, as AnAsideNameIsTaken shows.
  QString aside() const { return path() + ".corrupt-20260615-120000"; }  // the fake clock's time

  // Stores built with an explicit path are given this file system, so tests can make its calls
  // fail with failOn and count them; stores built with no arguments are not given it.
  std::shared_ptr<RecordingFileSystem> files = std::make_shared<RecordingFileSystem>();
};

// A value as a program stored it, the bytes the store wrote for it before it read its files
// itself (each through QSettings), and the value those bytes load to.
struct StoredFile {
  // Parameter name: PrintTo prints it and the suite uses it as the test's suffix.
  const char* name;
  std::string key;
  // The value handed to the setter; it differs from loaded where the store changes it, as with
  // non-UTF-8 bytes or negative zero.
  Value written;
  // The whole file a save into an empty store produces, section header included.
  QByteArray bytes;
  // What a getter returns after loading bytes; it is also what is saved again to check that the
  // bytes come back unchanged.
  Value loaded;
};

// Prints only the name, so a failing veryLong case does not dump 100000 characters.
void PrintTo(const StoredFile& f, std::ostream* os) {
  *os << f.name;
}

// Alternatives must match first. Doubles compare by sign as well as value, and NaN equals NaN:
// sameValue(-0.0, 0.0) is false even though -0.0 == 0.0, which is what lets the doubleNegativeZero
// case show that the sign was dropped.
bool sameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return (std::isnan(*x) && std::isnan(y)) || (*x == y && std::signbit(*x) == std::signbit(y));
  }
  return a == b;
}

// Picks the getter from the alternative of like, so one test body serves all three kinds. A
// missing key gives a sentinel instead of nullopt, so it compares unequal to most expected values.
Value readBack(const PreferenceStore& store, const std::string& key, const Value& like) {
  if (std::holds_alternative<std::string>(like)) return store.getString(key).value_or("(absent)");
  if (std::holds_alternative<std::int64_t>(like)) return store.getInt(key).value_or(-1);
  return store.getDouble(key).value_or(-1.0);
}

// Picks setString, setInt or setDouble from the alternative held, and returns that write's future
// for saved().
Future<void> store(PreferenceStore& s, const std::string& key, const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return s.setString(key, *text);
  if (const auto* number = std::get_if<std::int64_t>(&value)) return s.setInt(key, *number);
  return s.setDouble(key, std::get<double>(value));
}

class FileAsWritten : public PreferenceFileTest,
                      public ::testing::WithParamInterface<StoredFile> {};

// Checks both directions for each case: saving the value yields the old bytes, and loading the old
// bytes then saving again leaves them unchanged.
TEST_P(FileAsWritten, LoadsToTheSameValueAndIsWrittenByteForByte) {
  const StoredFile& f = GetParam();
  {
    // A store with no file yet, scoped so it is gone before the file is read and only its save
    // remains.
    QtPreferenceStore fresh;
    ASSERT_TRUE(saved(store(fresh, f.key, f.written)));
  }
  // Compares the whole file, so quoting, escaping and key encoding must all match byte for byte.
  EXPECT_EQ(readFile(path()), f.bytes);

  // Plants the expected bytes directly, so loading is tested on exactly those bytes and not on
  // whatever the first save wrote.
  writeFile(path(), f.bytes);
  DebugLogCapture log;
  QtPreferenceStore loaded;
  // f.loaded only chooses which getter to call here; it is also the expected result.
  EXPECT_TRUE(sameValue(readBack(loaded, f.key, f.loaded), f.loaded));
  // Saved again as loaded, the file stays byte for byte what it was.
  ASSERT_TRUE(saved(store(loaded, f.key, f.loaded)));
  EXPECT_EQ(readFile(path()), f.bytes);
  // No case logs anything, so none of these files is treated as holding bytes that are not UTF-8.
  EXPECT_EQ(log.lines(), Lines{});
}

// Bounds and special values for the int and double cases: the int64 bounds are written as plain
// 19-digit numbers, and infinity and NaN as inf and nan.
const std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();
const std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
const double kInfinity = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Made with the store as it was, value by value.
INSTANTIATE_TEST_SUITE_P(
    AsEarlierVersionsWroteThem, FileAsWritten,
    ::testing::Values(
        StoredFile{"spacesInKeyAndValue", "player name", " Ada  Lovelace ",
                   "[General]\nplayer%20name=\"string: Ada  Lovelace \"\n", " Ada  Lovelace "},
        StoredFile{"equalsAndSemicolons", "a=b;c", "x=y; z",
                   "[General]\na%3Db%3Bc=\"string:x=y; z\"\n", "x=y; z"},
        StoredFile{"quotesAndBackslashes", "q\"uote\\d", "say \"hi\" C:\\dir\\",
                   "[General]\nq%22uote%5Cd=string:say \\\"hi\\\" C:\\\\dir\\\\\n",
                   "say \"hi\" C:\\dir\\"},
        StoredFile{"percentSigns", "100%", "50% off %41 %U0041",
                   "[General]\n100%25=string:50% off %41 %U0041\n", "50% off %41 %U0041"},
        StoredFile{"nonAscii", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
                   "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                   "[General]\n%U043A%U043B%U044E%U0447=string:Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC "
                   "\xF0\x9F\x98\x80\n",
                   "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        StoredFile{"emptyValue", "empty", "", "[General]\nempty=string:\n", ""},
        StoredFile{"numberAsString", "digits", "3", "[General]\ndigits=string:3\n", "3"},
        StoredFile{"doubleAsString", "huge_text", "1e308", "[General]\nhuge_text=string:1e308\n",
                   "1e308"},
        StoredFile{"leadingAtSign", "at", "@home", "[General]\nat=string:@home\n", "@home"},
        StoredFile{"commas", "list", "a, b,c ,", "[General]\nlist=\"string:a, b,c ,\"\n",
                   "a, b,c ,"},
        StoredFile{"controlCharacters", "ctl", "a\tb\nc\r\x01\x7f",
                   "[General]\nctl=string:a\\tb\\nc\\r\\x1\x7f\n", "a\tb\nc\r\x01\x7f"},
        StoredFile{"nulInside", "nul",
                   std::string("a\0"
                               "1b",
                               4),
                   "[General]\nnul=@String(string:a\\0\\x31\\x62)\n",
                   std::string("a\0"
                               "1b",
                               4)},
        // The program handed over bytes that are not UTF-8: stored as U+FFFD.
        StoredFile{"latin1Byte", "companion_player_name", "Ren\xE9",
                   "[General]\ncompanion_player_name=string:Ren\xEF\xBF\xBD\n", "Ren\xEF\xBF\xBD"},
        StoredFile{"veryLong", "long", std::string(100000, 'x'),
                   "[General]\nlong=string:" + QByteArray(100000, 'x') + "\n",
                   std::string(100000, 'x')},
        StoredFile{"upperCaseKey", "Companion_Character_Type", "Dravit",
                   "[General]\nCompanion_Character_Type=string:Dravit\n", "Dravit"},
        StoredFile{"groupedKey", "group/key", "in a section", "[group]\nkey=string:in a section\n",
                   "in a section"},
        StoredFile{"groupNamedGeneral", "General/key", "general group",
                   "[%General]\nkey=string:general group\n", "general group"},
        StoredFile{"intMin", "int_min", kMinInt, "[General]\nint_min=int:-9223372036854775808\n",
                   kMinInt},
        StoredFile{"intMax", "int_max", kMaxInt, "[General]\nint_max=int:9223372036854775807\n",
                   kMaxInt},
        StoredFile{"intNegative", "companion_variant_index", std::int64_t(-3),
                   "[General]\ncompanion_variant_index=int:-3\n", std::int64_t(-3)},
        StoredFile{"doubleHuge", "companion_window_x", 1e308,
                   "[General]\ncompanion_window_x=double:1e+308\n", 1e308},
        // Stored without its sign, as it always was.
        StoredFile{"doubleNegativeZero", "negative_zero", -0.0,
                   "[General]\nnegative_zero=double:0\n", 0.0},
        StoredFile{"doubleTenth", "tenth", 0.1, "[General]\ntenth=double:0.10000000000000001\n",
                   0.1},
        StoredFile{"doubleSum", "sum", 0.1 + 0.2, "[General]\nsum=double:0.30000000000000004\n",
                   0.1 + 0.2},
        StoredFile{"doubleSmallest", "denormal", 5e-324,
                   "[General]\ndenormal=double:4.9406564584124654e-324\n", 5e-324},
        StoredFile{"doubleInfinity", "companion_window_y", -kInfinity,
                   "[General]\ncompanion_window_y=double:-inf\n", -kInfinity},
        StoredFile{"doubleNan", "nan", kNan, "[General]\nnan=double:nan\n", kNan}),
    [](const ::testing::TestParamInfo<StoredFile>& info) { return std::string(info.param.name); });

// A whole file of one program, with one value of each kind, goes through a load and a save of the
// same values.
TEST_F(PreferenceFileTest, TheCompanionsFileAsEarlierVersionsWroteItLoadsAndIsWrittenUnchanged) {
  // The keys are in alphabetical order while the writes below come in another order, and the file
  // still comes out identical.
  const QByteArray companion =
      "[General]\ncompanion_character_type=string:dravit\ncompanion_player_name=string:Ada\n"
      "companion_variant_index=int:6\ncompanion_window_x=double:-80\n"
      "companion_window_y=double:312.5\n";
  writeFile(path(), companion);
  {
    QtPreferenceStore store;
    EXPECT_EQ(store.getString("companion_character_type"), "dravit");
    EXPECT_EQ(store.getString("companion_player_name"), "Ada");
    EXPECT_EQ(store.getInt("companion_variant_index"), 6);
    // "double:-80" loads as -80.0; the setDouble(-80) below writes it back as -80 with no decimal
    // point.
    EXPECT_EQ(store.getDouble("companion_window_x"), -80.0);
    EXPECT_EQ(store.getDouble("companion_window_y"), 312.5);
    // The companion's save writes the same values again.
    const Future<void> writes[] = {store.setString("companion_character_type", "dravit"),
                                   store.remove("companion_character_index"),
                                   store.setInt("companion_variant_index", 6),
                                   store.setString("companion_player_name", "Ada"),
                                   store.setDouble("companion_window_x", -80),
                                   store.setDouble("companion_window_y", 312.5)};
    // All six writes were made in one turn, so the first saved() flushes one save for all of them;
    // the remove of a key the file lacks leaves the file unchanged.
    for (const Future<void>& write : writes) EXPECT_TRUE(saved(write));
  }
  // Read after the store is destroyed, so nothing it does on teardown changes the bytes either.
  EXPECT_EQ(readFile(path()), companion);
}

// ---------------------------------------------------------------------------------------------
// Bytes that are not UTF-8

TEST_F(PreferenceFileTest, AFileWithBytesThatAreNotUtf8IsKeptAsItWasBeforeTheFirstSave) {
  // A single byte above 0x7F in one value and in one key; neither forms a valid UTF-8 sequence.
  const QByteArray latin1 =
      "[General]\ncompanion_character_type=string:fennu\ncompanion_player_name=string:Ren\xE9"
      "e\nna\xEFve=string:x\n";
  writeFile(path(), latin1);
  DebugLogCapture log;
  // An explicit path, so this store goes through the recording file system.
  QtPreferenceStore store(path(), files);
  // The invalid byte reads as U+FFFD, bytes EF BF BD, and the characters after it are kept.
  EXPECT_EQ(store.getString("companion_player_name"),
            "Ren\xEF\xBF\xBD"
            "e");
  EXPECT_EQ(store.getString("companion_character_type"), "fennu");
  const std::string file = path().toStdString();
  // One line per entry holding such bytes, in file order; each names the key as decoded and the
  // whole text the value was read as.
  EXPECT_EQ(
      log.lines(),
      (Lines{"Preference file " + file +
                 ": \"companion_player_name\" holds bytes that are not UTF-8; read as "
                 "\"string:Ren\xEF\xBF\xBD"
                 "e\"",
             "Preference file " + file +
                 ": \"na\xEF\xBF\xBDve\" holds bytes that are not UTF-8; read as \"string:x\""}));
  // Nothing is written before a save.
  EXPECT_FALSE(QFile::exists(aside()));

  log.clear();
  // The first save copies the original bytes aside before replacing the file, so the bytes that
  // could not be read are not lost.
  ASSERT_TRUE(saved(store.setDouble("companion_window_x", 10)));
  // The copy holds the original bytes, not the decoded ones.
  EXPECT_EQ(readFile(aside()), latin1);
  EXPECT_EQ(log.lines(), Lines{"Preference file " + file + " kept as " + aside().toStdString() +
                               " before saving over it: it holds bytes that are not UTF-8"});
  // Once written over, later saves keep nothing more.
  log.clear();
  // The file was rewritten as UTF-8 by the first save, so this save finds nothing to keep.
  ASSERT_TRUE(saved(store.setDouble("companion_window_x", 20)));
  // Exactly two files: the new file and one copy, with no second copy and no temporary file.
  EXPECT_EQ(QDir(QFileInfo(path()).path()).entryList(QDir::Files),
            (QStringList{"preferences.conf", "preferences.conf.corrupt-20260615-120000"}));
  EXPECT_EQ(log.lines(), Lines{});
}

// Even a file that loads cleanly can be kept aside on request, for values the program itself could
// not use.
TEST_F(PreferenceFileTest, TheProgramCanAskForTheFileToBeKeptBeforeItsValuesAreWrittenOver) {
  const QByteArray unusable = "[General]\ncompanion_variant_index=int:99\n";
  writeFile(path(), unusable);
  ::chmod(QFile::encodeName(path()).constData(), 0600);
  // A default-constructed store, so the copy is made through the real file system and its
  // permissions are real.
  QtPreferenceStore store;
  // The text given here is the reason the log line names for keeping the copy.
  store.keepCopyBeforeNextSave("companion_variant_index could not be used");
  // Capture starts after construction, so only the save's line is checked.
  DebugLogCapture log;
  ASSERT_TRUE(saved(store.setInt("companion_variant_index", 0)));
  EXPECT_EQ(readFile(aside()), unusable);
  struct stat info {};
  // stat on the copy itself; the chmod above set the original to 0600.
  ASSERT_EQ(::stat(QFile::encodeName(aside()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the copy is as private as the file";
  EXPECT_EQ(log.lines(),
            Lines{"Preference file " + path().toStdString() + " kept as " + aside().toStdString() +
                  " before saving over it: companion_variant_index could not be used"});
}

TEST_F(PreferenceFileTest, AFileThatCannotBeKeptIsNotWrittenOver) {
  const QByteArray latin1 = "[General]\ncompanion_player_name=string:Ren\xE9\n";
  writeFile(path(), latin1);
  QtPreferenceStore store(path(), files);
  // Only opens on the aside name fail, with ENOSPC, so the copy cannot be made.
  files->failOn("open", ENOSPC, ".corrupt-20260615-120000");
  const Future<void> write = store.setInt("companion_variant_index", 1);
  // The save fails rather than write over a file it could not copy, and the error names both paths
  // and the system's message for the errno.
  EXPECT_FALSE(saved(write));
  EXPECT_EQ(describeException(write.errorOrNull()),
            "Bad state: Could not save preference \"companion_variant_index\" to " +
                path().toStdString() + ": it could not be kept as " + aside().toStdString() +
                " first: No space left on device");
  // The original is untouched by the failed save.
  EXPECT_EQ(readFile(path()), latin1);
  files->clearFailures();
  // With failures cleared the same write succeeds, and the copy is made only then.
  EXPECT_TRUE(saved(store.setInt("companion_variant_index", 1)));
  EXPECT_EQ(readFile(aside()), latin1);
}

TEST_F(PreferenceFileTest, ASaveThatFailsAfterTheCopyWasKeptMakesNoSecondCopy) {
  const QByteArray latin1 = "[General]\ncompanion_player_name=string:Ren\xE9\n";
  writeFile(path(), latin1);
  QtPreferenceStore store(path(), files);
  // Only the rename onto the preference file fails, which happens after the copy was kept.
  files->failOn("rename", EIO, "/preferences.conf");
  EXPECT_FALSE(saved(store.setInt("companion_variant_index", 1)));
  files->clearFailures();
  // The retry finds the copy already made, so no "-2" copy appears; the folder list below shows
  // exactly two files.
  EXPECT_TRUE(saved(store.setInt("companion_variant_index", 1)));
  EXPECT_EQ(readFile(aside()), latin1);
  EXPECT_EQ(QDir(QFileInfo(path()).path()).entryList(QDir::Files),
            (QStringList{"preferences.conf", "preferences.conf.corrupt-20260615-120000"}));
}

// ---------------------------------------------------------------------------------------------
// Every file call goes through the file system it is given, so each can fail

TEST_F(PreferenceFileTest, ABrokenFileThatCannotBeRenamedAsideKeepsTheValuesInMemory) {
  // The section header lacks its closing bracket, so the file cannot be parsed.
  const QByteArray broken = "[General\nname=string:Ada\n";
  writeFile(path(), broken);
  // Moving the broken file aside fails, so the store cannot get it out of the way.
  files->failOn("rename", EACCES, ".corrupt-20260615-120000");
  DebugLogCapture log;
  QtPreferenceStore store(path(), files);
  // Reported once, when the store is built; the values stay readable in memory.
  EXPECT_EQ(log.lines(),
            Lines{"Preferences are kept in memory only and not saved: " + path().toStdString() +
                  " could not be parsed and could not be "
                  "kept as " +
                  aside().toStdString()});
  // In this state a write still completes without error, but nothing is written.
  EXPECT_TRUE(saved(store.setString("name", "Bea")));
  // The broken file is left exactly as it was.
  EXPECT_EQ(readFile(path()), broken);
}

TEST_F(PreferenceFileTest, AnAsideNameIsTakenWhenAnythingIsThereEvenABrokenLink) {
  // A link to a missing target already has the aside name; the store checks with linkStatus rather
  // than by following the link, so the name counts as taken.
  ASSERT_TRUE(QFile::link("nowhere", aside()));
  writeFile(path(), "[General\n");
  QtPreferenceStore store(path(), files);
  // The copy goes to the next name, with "-2" appended.
  EXPECT_EQ(readFile(aside() + "-2"), "[General\n");
  // At least one check for the taken name and one for the free one.
  EXPECT_GE(files->count("linkStatus"), 2u);
}

TEST_F(PreferenceFileTest, AFolderThatCannotBeListedLeavesTemporaryFilesAndStartsAsUsual) {
  writeFile(path(), "[General]\nname=string:Ada\n");
  // A leftover that matches the store's temporary names, the path plus six letters or digits;
  // startup would otherwise remove it, as the save tests show.
  const QString left = path() + ".Xy12Ab";
  writeFile(left, "[General]\nname=str");
  // Listing the folder fails, so the leftover cannot be found; startup still loads the file and
  // logs nothing.
  files->failOn("listFolder", EACCES);
  DebugLogCapture log;
  QtPreferenceStore store(path(), files);
  EXPECT_EQ(store.getString("name"), "Ada");
  EXPECT_TRUE(QFile::exists(left));
  EXPECT_EQ(log.lines(), Lines{});
}

TEST_F(PreferenceFileTest, ALinkThatCannotBeReadIsWrittenAsThePathItself) {
  const QString real = configDir() + "/real.conf";
  writeFile(real, "[General]\nname=string:Ada\n");
  // The preference path is a link to the real file, which the store follows when loading.
  ASSERT_TRUE(QFile::link(real, path()));
  QtPreferenceStore store(path(), files);
  EXPECT_EQ(store.getString("name"), "Ada");
  // Reading the link fails only from here on, so the save cannot find the target it loaded from.
  files->failOn("readLink", EIO);
  ASSERT_TRUE(saved(store.setString("name", "Bea")));
  // Without its target the path itself is replaced: the link goes, the values stay.
  EXPECT_EQ(readFile(path()), "[General]\nname=string:Bea\n");
  // The former target keeps the old values.
  EXPECT_EQ(readFile(real), "[General]\nname=string:Ada\n");
}

}  // namespace
