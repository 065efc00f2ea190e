/*
 * Checks iniText and readIniText against QSettings in IniFormat. Writing must give exactly the
 * bytes QSettings writes for the same map, and reading must give the same values and the same
 * malformed verdict as QSettings. writtenByQSettings and readByQSettings go through real files in
 * temporary directories, so QSettings itself is the reference on both sides. Reading is compared
 * on hand-written files and on 3000 files joined from random pieces of the format with a fixed
 * seed. A last test checks which keys are reported as not UTF-8 and how their stray bytes are
 * handled.
 */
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
#include <random>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// The bytes QSettings itself writes for `values` in a new file.
QByteArray writtenByQSettings(const QVariantMap& values) {
  // The directory and its file are removed when the function returns, after the bytes have been
  // read.
  QTemporaryDir dir;
  const QString path = dir.filePath("written.conf");
  {
    // QSettings is scoped so that its destructor writes the file before the file is opened below.
    QSettings settings(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      settings.setValue(it.key(), it.value());
  }
  QFile file(path);
  // A visible marker instead of empty bytes, so an unwritten file fails the comparison with a
  // readable message.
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
  // Compares the whole file byte for byte, so key order, section headers, quoting, escapes and
  // type tags must all match.
  EXPECT_EQ(iniText(values), writtenByQSettings(values));
}

}  // namespace

// What QSettings itself reads from a file holding `bytes`, and whether it found the text
// malformed.
std::pair<QVariantMap, bool> readByQSettings(const QTemporaryDir& dir, const QByteArray& bytes) {
  // A new name every time: QSettings keeps what it parsed for each path.
  static int files = 0;
  // The counter gives read-1.conf, read-2.conf and so on, one per call within the process.
  const QString path = dir.filePath(QString("read-%1.conf").arg(++files));
  {
    QFile file(path);
    // On a failed write the result is an empty map with malformed false.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  }
  QSettings settings(path, QSettings::IniFormat);
  QVariantMap values;
  // allKeys gives keys in sections as group/key, the same form the reader is expected to produce.
  for (const QString& key : settings.allKeys()) {
    // QSettings warns about an empty key and answers nothing, which is what is compared.
    values.insert(key, key.isEmpty() ? QVariant() : settings.value(key));
  }
  // A FormatError status after reading is what counts as malformed.
  return {values, settings.status() == QSettings::FormatError};
}

TEST(IniTextTest, ReadsEveryFileAsQSettingsReadsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Files by hand: each holds something the reader has to take exactly as QSettings does.
  std::vector<QByteArray> files = {
      "[General]\nname=string:Ada\n",
      "name = string:Ada  \nother=\t x \n",
      "list=  a  ,  \"b \" , c\\t ,\n",
      "quoted=\"a;b=c\" ; a comment\n; a comment line\n\n\nnext=1\n",
      "escapes=\\x41\\x4a\\101\\0\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\\q\n",
      "continued=a\\\nb\\\r\nc\n",
      "[%General]\nkey=a group named General\n[general]\nplain=1\n",
      "[group]\nkey=1\n[other]\nkey=2\n[group]\nsecond=3\n",
      "[g%2Fh]\nk=1\n[a\\b]\nk%U00e9y=2\n",
      "\xEF\xBB\xBFwith_bom=1\n",
      "tags=@ByteArray(\\x1\\xff)\nrect=@Rect(1 2 3 4)\nsize=@Size(5 6)\npoint=@Point(7 8)\n"
      "nothing=@Invalid()\nat=@@home\ntext=@String(a\\0b)\nbad=@Rect(1 2)\nodd=@Point(1)2)\n",
      "mixed=1, @Invalid(), @@x\nplain_list=@@a, b\n",
      "a//b=1\n/c=2\n=3\nd/=4\n",
      "latin1=Ren\xE9\n\xE9t\xE9=1\nsplit=a\xC3\\n\xA9\n",
      "[missing the bracket\nk=1\n",
      "no equals sign\nk=1\n",
      "\r\n\r\nk=v\r\n[s]\r\nk=w\r\n",
  };
  // And files of random pieces of the format, the same on every run.
  std::mt19937 random(25);
  // The pieces include headers, separators, partial escapes, type tags, cut-off UTF-8 sequences
  // and control bytes, so random joins reach odd corners of the parser.
  const std::vector<QByteArray> pieces = {"[General]\n", "[%General]\n",
                                          "[g]\n",       "[",
                                          "]",           "\n",
                                          "\r\n",        "\r",
                                          "=",           ",",
                                          ";",           "\"",
                                          "\\",          "\\x4",
                                          "\\0",         "\\12",
                                          "%",           "%41",
                                          "%U00e9",      " ",
                                          "\t",          "a",
                                          "b/c",         "@",
                                          "@@",          "@ByteArray(",
                                          "@String(",    "@Rect(1 2 3 4)",
                                          "@Size(",      "@Point(",
                                          "@Invalid()",  ")",
                                          "1",           "-2",
                                          "\xC3\xA9",    "\xC3",
                                          "\xA9",        "\xFF",
                                          "\x7F",        "\x01"};
  for (int i = 0; i < 3000; ++i) {
    QByteArray file;
    // random() % 24 gives 0 to 23 pieces, so some files are empty.
    for (int n = random() % 24; n > 0; --n) file += pieces[random() % pieces.size()];
    files.push_back(file);
  }
  for (const QByteArray& file : files) {
    const auto [values, malformed] = readByQSettings(dir, file);
    const IniReading reading = readIniText(file);
    // The file's text is printed on a mismatch so the failing input can be reproduced.
    EXPECT_EQ(reading.values, values) << file.toStdString();
    EXPECT_EQ(reading.malformed, malformed) << file.toStdString();
  }
}

TEST(IniTextTest, NamesTheKeysWhoseNameOrValueIsNotUtf8) {
  // Latin-1 é in a value, a valid UTF-8 ë, a bad byte in a key, a lone lead byte at a value's end
  // and a bad byte in a group name.
  const IniReading reading = readIniText(
      "[General]\ncompanion_player_name=string:Ren\xE9\nfine=string:Zo\xC3\xAB\n"
      "na\xEFme=string:x\ntruncated=string:\xC3\n[gr\xFFoup]\nkey=1\n");
  // Only the keys with bad bytes are listed, sorted by key, with each bad byte in a name shown as
  // U+FFFD; fine is absent because its ë is valid UTF-8.
  EXPECT_EQ(reading.notUtf8,
            (QStringList{"companion_player_name", QString::fromUtf8("gr\xEF\xBF\xBDoup/key"),
                         QString::fromUtf8("na\xEF\xBF\xBDme"), "truncated"}));
  // A stray byte at the end of a value is dropped, as QSettings drops it.
  EXPECT_EQ(reading.values.value("companion_player_name"), QString("string:Ren"));
  // Bytes that are not UTF-8 do not make the file malformed.
  EXPECT_FALSE(reading.malformed);
}
