#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace engine {

// The bytes QSettings writes in its INI format for a new file holding `values` (keyed as
// QSettings names them: "group/key" for a key in a section): the keys without a group under
// "[General]" first, then a section per group, sections and keys in the order of their names.
// Values of every type QSettings reads from such a file (text, lists, "@ByteArray(…)",
// "@Variant(…)", …) are written back as QSettings would write them, so a file the preference
// store saves reads the same to QSettings as one QSettings saved itself.
QByteArray iniText(const QVariantMap& values);

// What QSettings reads from an INI file holding `bytes`: the values by key, whether the text is
// malformed (then `values` holds what could be read), and -errno when the bytes could not be
// handed to QSettings at all.
struct IniReading {
  QVariantMap values;
  bool malformed = false;
  int error = 0;
};
IniReading readIniText(const QByteArray& bytes);

}  // namespace engine
