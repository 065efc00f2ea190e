#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QVariantMap>

namespace engine {

// The bytes QSettings writes in its INI format for a new file holding `values` (keyed as
// QSettings names them: "group/key" for a key in a section): the keys without a group under
// "[General]" first, then a section per group, sections and keys in the order of their names.
// Values of every type QSettings reads from such a file (text, lists, "@ByteArray(…)",
// "@Variant(…)", …) are written back as QSettings would write them, so a file the preference
// store saves reads the same to QSettings as one QSettings saved itself.
QByteArray iniText(const QVariantMap& values);

// What QSettings reads from an INI file holding `bytes`, read the way it reads it: the values by
// key, and whether the text is malformed (then `values` holds what could be read).
//
// Text in the file is UTF-8. Bytes that are not are read as U+FFFD, as QSettings reads them, and
// `notUtf8` names each key (as read) whose name or value held such bytes: writing that value
// back would not give the user's bytes back.
struct IniReading {
  QVariantMap values;
  bool malformed = false;
  QStringList notUtf8;
};
IniReading readIniText(QByteArrayView bytes);

// QSettings's form of a key: no empty groups, no slash at either end ("/a//b/" is "a/b").
QString normalizedIniKey(const QString& key);

}  // namespace engine
