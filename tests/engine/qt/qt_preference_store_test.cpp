#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <limits>

#include "engine/qt/qt_preference_store.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;

namespace {

// Points XDG_CONFIG_HOME at a fresh folder for the test and restores it after.
class QtPreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) _previous = old;
    setenv("XDG_CONFIG_HOME", _dir.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (_previous) {
      setenv("XDG_CONFIG_HOME", _previous->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  QString configDir() const { return _dir.path(); }

  test::FakeRuntime rt;

 private:
  QTemporaryDir _dir;
  std::optional<std::string> _previous;
};

TEST_F(QtPreferenceStoreTest, LivesUnderTheXdgConfigFolder) {
  EXPECT_EQ(QtPreferenceStore::defaultFilePath(), configDir() + "/DesktopTuvo/preferences.conf");
}

TEST_F(QtPreferenceStoreTest, ValuesOfEveryTypeSurviveARestartExactly) {
  {
    QtPreferenceStore store;
    EXPECT_FALSE(store.setString("name", "  Ada & \"Bob\" = ; [x] ").isFailed());
    EXPECT_FALSE(store.setInt("index", -9'000'000'000'000'000'000LL).isFailed());
    EXPECT_FALSE(store.setDouble("x", 0.1 + 0.2).isFailed());
    EXPECT_FALSE(store.setDouble("y", -120.0).isFailed());
    EXPECT_FALSE(store.setString("digits", "3").isFailed());
  }
  ASSERT_TRUE(QFile::exists(QtPreferenceStore::defaultFilePath()));
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getString("name"), "  Ada & \"Bob\" = ; [x] ");
  EXPECT_EQ(reopened.getInt("index"), -9'000'000'000'000'000'000LL);
  EXPECT_EQ(reopened.getDouble("x"), 0.1 + 0.2);
  EXPECT_EQ(reopened.getDouble("y"), -120.0);
  EXPECT_EQ(reopened.getString("digits"), "3");
  EXPECT_EQ(reopened.getInt("digits"), std::nullopt);
}

TEST_F(QtPreferenceStoreTest, AValueOfAnotherTypeOrWrittenByHandReadsAsAbsent) {
  {
    QSettings raw(QtPreferenceStore::defaultFilePath(), QSettings::IniFormat);
    raw.setValue("plain", 5);
    raw.setValue("garbled", "int:five");
  }
  QtPreferenceStore store;
  ASSERT_FALSE(store.setString("text", "7").isFailed());
  ASSERT_FALSE(store.setInt("count", 7).isFailed());
  EXPECT_EQ(store.getInt("text"), std::nullopt);
  EXPECT_EQ(store.getDouble("count"), std::nullopt);
  EXPECT_EQ(store.getString("count"), std::nullopt);
  EXPECT_EQ(store.getInt("plain"), std::nullopt);
  EXPECT_EQ(store.getString("plain"), std::nullopt);
  EXPECT_EQ(store.getInt("garbled"), std::nullopt);
  EXPECT_TRUE(store.containsKey("plain"));
}

TEST_F(QtPreferenceStoreTest, RemovingDeletesTheKeyOnDiskAndAMissingKeyIsFine) {
  {
    QtPreferenceStore store;
    ASSERT_FALSE(store.setDouble("x", 1.5).isFailed());
    EXPECT_FALSE(store.remove("x").isFailed());
    EXPECT_FALSE(store.remove("never_written").isFailed());
    EXPECT_FALSE(store.containsKey("x"));
  }
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getDouble("x"), std::nullopt);
}

TEST_F(QtPreferenceStoreTest, AFailedWriteIsReportedAndLeavesTheStoredValuesAsTheyWere) {
  // A file where the store's folder should be makes every save fail.
  const QString blocker = configDir() + "/blocked";
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QtPreferenceStore store(blocker + "/preferences.conf");

  ASSERT_TRUE(QFile::exists(blocker));
  auto write = store.setString("name", "Ada");
  write.ignore();
  ASSERT_TRUE(write.isFailed());
  EXPECT_EQ(describeException(write.errorOrNull()),
            "Bad state: Could not save preference \"name\" to " +
                (blocker + "/preferences.conf").toStdString());
  EXPECT_EQ(store.getString("name"), std::nullopt);
  // The store goes on working once the folder can be made.
  ASSERT_TRUE(QFile::remove(blocker));
  EXPECT_FALSE(store.setString("name", "Bea").isFailed());
  EXPECT_EQ(QtPreferenceStore(blocker + "/preferences.conf").getString("name"), "Bea");
}

TEST_F(QtPreferenceStoreTest, AnEmptyKeyIsRefused) {
  QtPreferenceStore store;
  auto write = store.setInt("", 1);
  write.ignore();
  ASSERT_TRUE(write.isFailed());
  EXPECT_EQ(describeException(write.errorOrNull()), "Invalid argument(s): Preference key is empty");
}

}  // namespace
