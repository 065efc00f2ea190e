#include "engine/qt/ini_text.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <atomic>
#include <cerrno>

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

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : _fd(fd) {}
  ~Descriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return _fd; }

 private:
  int _fd;
};

}  // namespace

IniReading readIniText(const QByteArray& bytes) {
  IniReading reading;
  // QSettings parses only files, and keeps what it parsed for each path, trusting the size and
  // the modification time in milliseconds: a file rewritten at the same size within the same
  // clock tick would read as before. So the bytes are parsed from a file in memory whose
  // modification time is never the same twice.
  static std::atomic<std::int64_t> lastStamp{0};
  const Descriptor memory(::memfd_create("tuvo-preferences", MFD_CLOEXEC));
  if (memory.get() < 0) {
    reading.error = -errno;
    return reading;
  }
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written =
        ::write(memory.get(), bytes.constData() + done, std::size_t(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      reading.error = written < 0 ? -errno : -EIO;
      return reading;
    }
    done += written;
  }
  const timespec stamp{static_cast<time_t>(++lastStamp), 0};
  const timespec times[2] = {stamp, stamp};
  if (::futimens(memory.get(), times) != 0) {
    reading.error = -errno;
    return reading;
  }
  QSettings settings(QStringLiteral("/proc/self/fd/") + QString::number(memory.get()),
                     QSettings::IniFormat);
  // QSettings splits the file into sections when it opens it but parses a section's entries
  // only when first asked for one; asking for every key now finds every error now.
  const QStringList keys = settings.allKeys();
  reading.malformed = settings.status() == QSettings::FormatError;
  if (settings.status() == QSettings::AccessError) reading.error = -EIO;
  for (const QString& key : keys) reading.values.insert(key, settings.value(key));
  return reading;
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
