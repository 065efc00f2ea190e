#include "engine/qt/ini_text.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QStringDecoder>
#include <QStringList>

namespace engine {
namespace {

char hexDigit(unsigned value) {
  return "0123456789ABCDEF"[value & 15U];
}

bool isHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Letters, digits, "_", "-" and "." stand for themselves in a key; "/" (a group inside a key)
// becomes "\"; anything else is "%XX", or "%UXXXX" beyond Latin-1.
void appendKey(const QString& key, QByteArray& out) {
  for (const QChar qc : key) {
    const char16_t c = qc.unicode();
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
    if (c == u'/') {
      out += '\\';
    } else if (plain) {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += '%';
      out += hexDigit(c >> 4);
      out += hexDigit(c);
    } else {
      out += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) out += hexDigit(c >> shift);
    }
  }
}

// One value as text before escaping: plain text as it is (a leading "@" doubled, so that it is
// not read as a type tag), other types under their tag.
QString valueText(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::UnknownType:
      return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
      return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) +
             QLatin1Char(')');
    case QMetaType::QString:
    case QMetaType::QKeySequence:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
      const QString text = value.toString();
      if (text.contains(QChar::Null)) return QStringLiteral("@String(") + text + QLatin1Char(')');
      if (text.startsWith(QLatin1Char('@'))) return QLatin1Char('@') + text;
      return text;
    }
    case QMetaType::QRect: {
      const QRect r = value.toRect();
      return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
      const QSize s = value.toSize();
      return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
      const QPoint p = value.toPoint();
      return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
      // Any other type travels as its data-stream form; a date-time in the newer stream
      // version, which keeps its time zone.
      const bool dateTime = value.userType() == QMetaType::QDateTime;
      QByteArray bytes;
      {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
      }
      return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QString::fromLatin1(bytes) +
             QLatin1Char(')');
    }
  }
}

// `text` as an INI value: control characters, quotes and backslashes escaped, in quotes when it
// holds ";", "," or "=" or begins or ends with a space. Text that stands for bytes (the tagged
// byte forms) is written byte by byte with everything outside ASCII escaped; other text as
// UTF-8.
void appendText(const QString& text, QByteArray& out) {
  const qsizetype start = out.size();
  const bool bytes = text.startsWith(QLatin1String("@ByteArray(")) ||
                     text.startsWith(QLatin1String("@Variant(")) ||
                     text.startsWith(QLatin1String("@DateTime("));
  bool quoted = false;
  // After a numeric escape a hex digit would be read as part of it, so it is escaped too.
  bool afterNumericEscape = false;
  // Characters that need no escape, encoded together so that surrogate pairs stay whole.
  QString run;
  const auto flushRun = [&] {
    out += run.toUtf8();
    run.clear();
  };
  const auto escape = [&](const QByteArray& escaped) {
    flushRun();
    out += escaped;
  };
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == u';' || c == u',' || c == u'=') quoted = true;
    if (afterNumericEscape && isHexDigit(c)) {
      escape("\\x" + QByteArray::number(c, 16));
      continue;
    }
    afterNumericEscape = false;
    switch (c) {
      case u'\0':
        escape("\\0");
        afterNumericEscape = true;
        break;
      case u'\a':
        escape("\\a");
        break;
      case u'\b':
        escape("\\b");
        break;
      case u'\f':
        escape("\\f");
        break;
      case u'\n':
        escape("\\n");
        break;
      case u'\r':
        escape("\\r");
        break;
      case u'\t':
        escape("\\t");
        break;
      case u'\v':
        escape("\\v");
        break;
      case u'"':
      case u'\\':
        escape(QByteArray(1, '\\') + static_cast<char>(c));
        break;
      default:
        if (c <= 0x1F || (c >= 0x7F && bytes)) {
          escape("\\x" + QByteArray::number(c, 16));
          afterNumericEscape = true;
        } else {
          run += qc;
        }
    }
  }
  flushRun();
  if (quoted || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
    out.insert(start, '"');
    out += '"';
  }
}

void appendValue(const QVariant& value, QByteArray& out) {
  const int type = value.metaType().id();
  // A list of one element that is not a string list is written as one value of its own.
  const bool list = type == QMetaType::QStringList ||
                    (type == QMetaType::QVariantList && value.toList().size() != 1);
  if (!list) {
    appendText(valueText(value), out);
    return;
  }
  const QVariantList items = value.toList();
  // An empty list reads back as an empty list from "no value".
  if (items.isEmpty()) {
    out += "@Invalid()";
    return;
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i != 0) out += ", ";
    appendText(valueText(items.at(i)), out);
  }
}

// Whether `bytes` is UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool isUtf8(QByteArrayView bytes) {
  const auto size = bytes.size();
  for (qsizetype i = 0; i < size;) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1FU, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0FU, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07U, least = 0x10000;
    } else {
      return false;
    }
    if (i + length > size) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0U) != 0x80U) return false;
      code = (code << 6) | (next & 0x3FU);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool isIniSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One line of the file: where it starts, how long it is and where its first "=" outside quotes
// is (-1 for none), all as offsets into the text.
struct IniLine {
  qsizetype start = 0;
  qsizetype length = 0;
  qsizetype equals = -1;
};

// The next line from `pos` on, as QSettings cuts them: blank lines and comment lines (";" first)
// are skipped, a line goes on across line breaks inside quotes and after a backslash, and a ";"
// outside quotes ends it (what follows is a comment). False at the end of the text.
bool nextIniLine(QByteArrayView text, qsizetype& pos, IniLine& line) {
  const qsizetype size = text.size();
  bool inQuotes = false;
  line.equals = -1;
  qsizetype start = pos;
  while (start < size && isIniSpace(text[start])) ++start;
  qsizetype i = start;
  while (i < size) {
    const char c = text[i++];
    switch (c) {
      case '=':
        if (!inQuotes && line.equals < 0) line.equals = i - 1;
        break;
      case '\n':
      case '\r':
        if (i == start + 1) {
          ++start;
        } else if (!inQuotes) {
          --i;
          goto done;
        }
        break;
      case '\\':
        if (i < size) {
          const char escaped = text[i++];
          // A backslash before a two-character line break escapes both.
          if (i < size &&
              ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n'))) {
            ++i;
          }
        }
        break;
      case '"':
        inQuotes = !inQuotes;
        break;
      case ';':
        if (i == start + 1) {
          while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
          while (i < size && isIniSpace(text[i])) ++i;
          start = i;
        } else if (!inQuotes) {
          --i;
          goto done;
        }
        break;
      default:
        break;
    }
  }
done:
  pos = i;
  line.start = start;
  line.length = i - start;
  return line.length > 0;
}

// A key or section name: UTF-8, with "\" for "/" and "%XX" or "%UXXXX" for any character.
QString unescapedKey(QByteArrayView bytes) {
  const QString decoded = QString::fromUtf8(bytes);
  const qsizetype size = decoded.size();
  QString key;
  key.reserve(size);
  for (qsizetype i = 0; i < size;) {
    const QChar c = decoded[i];
    if (c == u'\\') {
      key += u'/';
      ++i;
      continue;
    }
    if (c != u'%' || i == size - 1) {
      key += c;
      ++i;
      continue;
    }
    qsizetype first = i + 1;
    int digits = 2;
    if (decoded[first] == u'U') {
      ++first;
      digits = 4;
    }
    bool ok = false;
    const ushort code =
        first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
    if (!ok) {
      key += u'%';
      ++i;
      continue;
    }
    key += QChar(code);
    i = first + digits;
  }
  return key;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void chopTrailingBlanks(QString& text, qsizetype limit) {
  qsizetype n = text.size();
  while (n > limit && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
  text.truncate(n);
}

// The text of a value: escapes undone, quotes taken away, blanks around items dropped. A value
// with a "," outside quotes is a list, returned in `items`; otherwise the text is in `text`.
bool unescapedValue(QByteArrayView bytes, QString& text, QStringList& items) {
  bool isList = false;
  bool inQuotes = false;
  bool quoted = false;
  QStringDecoder fromUtf8(QStringDecoder::Utf8);
  const qsizetype size = bytes.size();
  qsizetype i = 0;
  // Blanks before this point were escaped or quoted and stay.
  qsizetype chopLimit = 0;
  const auto skipBlanks = [&] {
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
  };
  // A numeric escape: digits of `base` after the first, for as long as they come.
  const auto numeric = [&](char16_t value, int base) {
    for (; i < size; ++i) {
      const int digit = hexValue(bytes[i]);
      if (digit < 0 || digit >= base) break;
      value = static_cast<char16_t>(value * base + digit);
    }
    text += QChar(value);
  };
  skipBlanks();
  chopLimit = text.size();
  while (i < size) {
    const char c = bytes[i];
    if (c == '\\') {
      ++i;
      if (i >= size) goto end;
      const char e = bytes[i++];
      switch (e) {
        case 'a':
          text += u'\a';
          break;
        case 'b':
          text += u'\b';
          break;
        case 'f':
          text += u'\f';
          break;
        case 'n':
          text += u'\n';
          break;
        case 'r':
          text += u'\r';
          break;
        case 't':
          text += u'\t';
          break;
        case 'v':
          text += u'\v';
          break;
        case '"':
        case '?':
        case '\'':
        case '\\':
          text += QLatin1Char(e);
          break;
        case 'x':
          if (i >= size) goto end;
          if (hexValue(bytes[i]) >= 0) numeric(0, 16);
          break;
        case '\n':
        case '\r':
          if (i < size && (bytes[i] == '\n' || bytes[i] == '\r') && bytes[i] != e) ++i;
          break;
        default:
          if (e >= '0' && e <= '7') numeric(static_cast<char16_t>(e - '0'), 8);
          // Any other escaped character is dropped.
          break;
      }
      chopLimit = text.size();
      continue;
    }
    if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) {
        skipBlanks();
        chopLimit = text.size();
      }
      continue;
    }
    if (c == ',' && !inQuotes) {
      if (!quoted) chopTrailingBlanks(text, chopLimit);
      if (!isList) {
        isList = true;
        items.clear();
      }
      items.append(text);
      text.clear();
      quoted = false;
      ++i;
      skipBlanks();
      chopLimit = 0;
      continue;
    }
    qsizetype j = i + 1;
    while (j < size && bytes[j] != '\\' && bytes[j] != '"' && bytes[j] != ',') ++j;
    text += fromUtf8(bytes.sliced(i, j - i));
    i = j;
  }
  if (!quoted) chopTrailingBlanks(text, chopLimit);
end:
  if (isList) items.append(text);
  return isList;
}

// "@Rect(1 2 3 4)" → {"1", "2", "3", "4"}: the arguments after `open`, ended by spaces and by
// every ")" (one inside counts too, without starting a new argument).
QStringList tagArguments(const QString& text, qsizetype open) {
  QStringList arguments;
  QString argument;
  for (qsizetype i = open + 1; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u')') {
      arguments.append(argument);
    } else if (c == u' ') {
      arguments.append(argument);
      argument.clear();
    } else {
      argument += c;
    }
  }
  return arguments;
}

// A value's text as the value it stands for: a tag ("@ByteArray(…)", "@Variant(…)", …) read
// as its type, "@@…" as text beginning with one "@", anything else as text.
QVariant variantOf(const QString& text) {
  if (!text.startsWith(u'@')) return text;
  if (text.endsWith(u')')) {
    if (text.startsWith(QLatin1String("@ByteArray("))) {
      return QStringView(text).sliced(11).chopped(1).toLatin1();
    }
    if (text.startsWith(QLatin1String("@String("))) {
      return QStringView(text).sliced(8).chopped(1).toString();
    }
    const bool dateTime = text.startsWith(QLatin1String("@DateTime("));
    if (dateTime || text.startsWith(QLatin1String("@Variant("))) {
      QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
      QDataStream stream(&bytes, QIODevice::ReadOnly);
      stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
      QVariant value;
      stream >> value;
      return value;
    }
    if (text.startsWith(QLatin1String("@Rect("))) {
      const QStringList a = tagArguments(text, 5);
      if (a.size() == 4) return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    } else if (text.startsWith(QLatin1String("@Size("))) {
      const QStringList a = tagArguments(text, 5);
      if (a.size() == 2) return QSize(a[0].toInt(), a[1].toInt());
    } else if (text.startsWith(QLatin1String("@Point("))) {
      const QStringList a = tagArguments(text, 6);
      if (a.size() == 2) return QPoint(a[0].toInt(), a[1].toInt());
    } else if (text == QLatin1String("@Invalid()")) {
      return QVariant();
    }
  }
  if (text.startsWith(QLatin1String("@@"))) return text.sliced(1);
  return text;
}

// A list's items: plain texts, unless one of them is tagged; then each item is read as a value.
QVariant listOf(const QStringList& items) {
  QStringList texts = items;
  for (QString& item : texts) {
    if (!item.startsWith(u'@')) continue;
    if (item.size() < 2 || item[1] != u'@') {
      QVariantList values;
      for (const QString& each : items) values.append(variantOf(each));
      return values;
    }
    item.remove(0, 1);
  }
  return texts;
}

}  // namespace

IniReading readIniText(QByteArrayView bytes) {
  IniReading reading;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  // First the sections: the text of each, by name ("" for the keys without a group, else the
  // name and "/"); a section named twice is one section.
  QMap<QString, QByteArray> sections;
  QSet<QString> sectionsNotUtf8;
  QString section;
  qsizetype sectionStart = 0;
  qsizetype pos = 0;
  IniLine line;
  const auto endSection = [&](qsizetype end) {
    QByteArray& text = sections[section];
    if (!text.isEmpty()) text += '\n';
    text += bytes.sliced(sectionStart, end - sectionStart);
  };
  while (nextIniLine(bytes, pos, line)) {
    const QByteArrayView text = bytes.sliced(line.start, line.length);
    if (!text.startsWith('[')) continue;
    endSection(line.start);
    qsizetype close = text.indexOf(']');
    if (close < 0) {
      reading.malformed = true;
      close = text.size();
    }
    const QByteArrayView name = text.sliced(1, close - 1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0) {
      section.clear();
    } else {
      // "[%General]" is a group named General, not the keys without one.
      section = name.compare("%general", Qt::CaseInsensitive) == 0
                    ? QString::fromLatin1(name.sliced(1))
                    : unescapedKey(name);
      section += u'/';
      if (!isUtf8(name)) sectionsNotUtf8.insert(section);
    }
    sectionStart = pos;
  }
  endSection(bytes.size());

  // Then the keys of each section, in the order of the sections' names; a key read twice keeps
  // the value read last.
  QMap<QString, QVariant> parsed;
  QSet<QString> notUtf8;
  for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
    const QByteArrayView text(it.value());
    qsizetype at = 0;
    while (nextIniLine(text, at, line)) {
      if (line.equals < 0) {
        if (text[line.start] != ';') reading.malformed = true;
        continue;
      }
      const QByteArrayView keyBytes = text.sliced(line.start, line.equals - line.start).trimmed();
      const QByteArrayView valueBytes =
          text.sliced(line.equals + 1, line.start + line.length - line.equals - 1);
      const QString key = it.key() + unescapedKey(keyBytes);
      QString value;
      QStringList items;
      parsed.insert(key,
                    unescapedValue(valueBytes, value, items) ? listOf(items) : variantOf(value));
      if (sectionsNotUtf8.contains(it.key()) || !isUtf8(keyBytes) || !isUtf8(valueBytes)) {
        notUtf8.insert(key);
      } else {
        notUtf8.remove(key);
      }
    }
  }
  // Asked for by its normalized name, as QSettings answers: a key that is not normalized ("a//b")
  // finds nothing, "/" finds the empty key, and the empty key itself has no value.
  for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
    reading.values.insert(
        it.key(), it.key().isEmpty() ? QVariant() : parsed.value(normalizedIniKey(it.key())));
  }
  reading.notUtf8 = notUtf8.values();
  reading.notUtf8.sort();
  return reading;
}

QString normalizedIniKey(const QString& key) {
  return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QByteArray iniText(const QVariantMap& values) {
  // The part of a key before its first "/" names its section; ordered by name, the keys without
  // one (section "") come first.
  QMap<QString, QVariantMap> sections;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const QString& key = it.key();
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0) {
      sections[QString()].insert(key, it.value());
    } else {
      sections[key.left(slash)].insert(key.mid(slash + 1), it.value());
    }
  }
  QByteArray out;
  for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
    QByteArray name;
    appendKey(section.key(), name);
    if (section != sections.cbegin()) out += '\n';
    if (name.isEmpty()) {
      out += "[General]";
    } else if (name.compare("general", Qt::CaseInsensitive) == 0) {
      // "[General]" is the section of keys without a group; a group of that name is marked.
      out += "[%General]";
    } else {
      out += '[' + name + ']';
    }
    out += '\n';
    for (auto entry = section->cbegin(); entry != section->cend(); ++entry) {
      appendKey(entry.key(), out);
      out += '=';
      appendValue(entry.value(), out);
      out += '\n';
    }
  }
  return out;
}

}  // namespace engine
