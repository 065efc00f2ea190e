#include "engine/qt/ini_text.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>

using namespace engine;

namespace {

// The bytes QSettings itself writes for `values` in a new file.
QByteArray writtenByQSettings(const QVariantMap& values) {
  QTemporaryDir dir;
  const QString path = dir.filePath("written.conf");
  {
    QSettings settings(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      settings.setValue(it.key(), it.value());
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(not written)";
  return file.readAll();
}

TEST(IniTextTest, IsTheFileQSettingsWritesForTheSameValues) {
  // Each entry holds something the INI format has to escape, quote, tag or group.
  const QVariantMap values = {
      {"companion_character_type", QString("string:dravit")},
      {"companion_player_name", QString("string:  Ada & \"Bob\" = ; [x] ")},
      {"trailing_space", QString("string:Ada ")},
      {"separators", QString("a,b;c=d")},
      {"backslash", QString("C:\\tuvo\\")},
      {"non_ascii", QString::fromUtf8("string:Zoë 日本 \xF0\x9F\x98\x80")},
      {"control", QString("a\tb\nc\rd\x01"
                          "ef\x7fg\a\b\f\v")},
      {"nul", QString::fromUtf8("a\0b", 3)},
      {"at_sign", QString("@home")},
      {"empty", QString()},
      {"number", 5},
      {"fraction", 0.1},
      {"flag", true},
      {"list", QStringList{"a", "b c", "", "@d"}},
      {"empty_list", QStringList{}},
      {"one_item_list", QStringList{"x"}},
      {"mixed_list", QVariantList{1, QString("@y"), QByteArray("z")}},
      {"one_variant", QVariantList{QString("only")}},
      {"bytes", QByteArray("\x01\xff"
                           "ab\0c",
                           6)},
      {"rect", QRect(1, -2, 3, 4)},
      {"size", QSize(5, 6)},
      {"point", QPoint(-7, 8)},
      {"when", QDateTime::fromMSecsSinceEpoch(86'400'123, Qt::UTC)},
      {"url", QUrl("https://example.org/a b")},
      {"nothing", QVariant()},
      {"group/key", QString("in a section")},
      {"group/deeper/key", QString("deeper")},
      {"General/key", QString("a group named General")},
      {"Key With Space", QString("s")},
      {"k%\u00e9", QString("percent and Latin-1")},
      {QString::fromUtf8("日本/キー"), QString("beyond Latin-1")},
      {"Upper", QString("sorted before lower case")},
  };
  EXPECT_EQ(iniText(values), writtenByQSettings(values));
}

}  // namespace
