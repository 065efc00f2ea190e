#include "engine/qt/qt_preference_store.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/debug_log.h"

namespace engine {
namespace {
const QString kString = QStringLiteral("string");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");

QString tagged(const QString& type, const QString& value) {
  return type + QLatin1Char(':') + value;
}

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a directory");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  return QStringLiteral("a special file");
}

// Why `path` must not be opened, or nothing when it is a regular file or absent. Opening a FIFO
// blocks until someone writes to it, a device may never end, and QSettings waits for ever on a
// lock file that is not a regular file, so all of these are caught before QSettings sees them. A
// path that cannot be inspected for another reason (a loop of links, a file where a folder should
// be) is left to QSettings: its open fails at once and a write reports the failure.
std::optional<QString> refusal(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat link {};
  if (::lstat(native.constData(), &link) != 0) return std::nullopt;
  QString kind;
  if (S_ISLNK(link.st_mode)) {
    struct stat target {};
    if (::stat(native.constData(), &target) != 0 || S_ISREG(target.st_mode)) return std::nullopt;
    kind = QStringLiteral("a symbolic link to ") + kindOf(target.st_mode);
  } else if (S_ISREG(link.st_mode)) {
    return std::nullopt;
  } else {
    kind = kindOf(link.st_mode);
  }
  return path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file");
}

// "<path>.corrupt-20260615-120000", or with "-2", "-3", … when that name is taken.
QString asideName(const QString& path) {
  const LocalFields t = fieldsOf(Clock::current().localNow());
  const QString stamp = QString::asprintf("%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day,
                                          t.hour, t.minute, t.second);
  const QString base = path + QStringLiteral(".corrupt-") + stamp;
  QString name = base;
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) {
    name = base + QLatin1Char('-') + QString::number(n);
  }
  return name;
}

std::unique_ptr<QSettings> settingsAt(const QString& path) {
  auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
  settings->setAtomicSyncRequired(true);
  return settings;
}
}  // namespace

QString QtPreferenceStore::defaultFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/DesktopTuvo/preferences.conf");
}

QtPreferenceStore::QtPreferenceStore(const QString& filePath) : _filePath(filePath) {
  open();
}

QtPreferenceStore::~QtPreferenceStore() = default;

QString QtPreferenceStore::filePath() const {
  return _filePath;
}

QString QtPreferenceStore::lockFilePath() const {
  // QSettings takes this lock while it saves (reading takes none).
  return _filePath + QStringLiteral(".lock");
}

void QtPreferenceStore::open() {
  _settings.reset();
  if (auto problem = refusal(_filePath)) {
    keepInMemory(*problem);
    return;
  }
  auto settings = settingsAt(_filePath);
  // QSettings splits the file into sections when it opens it but parses a section's entries
  // only when first asked for one; asking for every key now finds every error now.
  settings->allKeys();
  if (settings->status() == QSettings::FormatError) {
    // What could be read of a broken file is not trusted, and saving would write that partial
    // reading over the user's file: keep the file as it is under another name and start afresh.
    settings.reset();
    const QString aside = asideName(_filePath);
    if (!QFile::rename(_filePath, aside)) {
      keepInMemory(_filePath + QStringLiteral(" could not be parsed and could not be kept as ") +
                   aside);
      return;
    }
    debugLog(("Preference file " + _filePath + " could not be parsed; kept it as " + aside +
              " and started with empty preferences")
                 .toStdString());
    settings = settingsAt(_filePath);
  }
  _settings = std::move(settings);
  // The values can be read, but a save would wait for ever on that lock.
  if (auto problem = refusal(lockFilePath())) keepInMemory(*problem);
}

void QtPreferenceStore::keepInMemory(const QString& reason) {
  // Values read so far stay, so a path that turns bad while running loses nothing of them.
  _memory.clear();
  if (_settings) {
    for (const QString& key : _settings->allKeys()) _memory.insert(key, _settings->value(key));
    _settings.reset();
  }
  debugLog(("Preferences are kept in memory only and not saved: " + reason).toStdString());
}

QVariant QtPreferenceStore::stored(const QString& name) const {
  return _settings ? _settings->value(name) : _memory.value(name);
}

std::optional<QString> QtPreferenceStore::typed(const std::string& key, const QString& type) const {
  const QVariant value = stored(QString::fromStdString(key));
  if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
  const QString text = value.toString();
  const QString prefix = type + QLatin1Char(':');
  if (!text.startsWith(prefix)) return std::nullopt;
  return text.mid(prefix.size());
}

std::optional<std::string> QtPreferenceStore::getString(const std::string& key) const {
  auto text = typed(key, kString);
  if (!text) return std::nullopt;
  return text->toStdString();
}

std::optional<std::int64_t> QtPreferenceStore::getInt(const std::string& key) const {
  auto text = typed(key, kInt);
  if (!text) return std::nullopt;
  bool ok = false;
  const qlonglong value = text->toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<double> QtPreferenceStore::getDouble(const std::string& key) const {
  auto text = typed(key, kDouble);
  if (!text) return std::nullopt;
  bool ok = false;
  const double value = text->toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

bool QtPreferenceStore::containsKey(const std::string& key) const {
  const QString name = QString::fromStdString(key);
  return _settings ? _settings->contains(name) : _memory.contains(name);
}

Future<void> QtPreferenceStore::setString(const std::string& key, const std::string& value) {
  return write(key, tagged(kString, QString::fromStdString(value)));
}

Future<void> QtPreferenceStore::setInt(const std::string& key, std::int64_t value) {
  return write(key, tagged(kInt, QString::number(static_cast<qlonglong>(value))));
}

Future<void> QtPreferenceStore::setDouble(const std::string& key, double value) {
  // 17 significant digits read back as the same double.
  return write(key, tagged(kDouble, QString::number(value, 'g', 17)));
}

Future<void> QtPreferenceStore::remove(const std::string& key) {
  return write(key, std::nullopt);
}

Future<void> QtPreferenceStore::write(const std::string& key, const std::optional<QString>& text) {
  const QString name = QString::fromStdString(key);
  if (name.isEmpty()) return Future<void>::error(ArgumentError("Preference key is empty"));
  // Saving reads the file again when it changed on disk, so what is there now matters.
  if (_settings) {
    auto problem = refusal(_filePath);
    if (!problem) problem = refusal(lockFilePath());
    if (problem) keepInMemory(*problem);
  }
  if (!_settings) {
    if (text) {
      _memory.insert(name, *text);
    } else {
      _memory.remove(name);
    }
    return Future<void>::completed();
  }

  const QVariant previous = _settings->value(name);
  if (text) {
    _settings->setValue(name, *text);
  } else {
    _settings->remove(name);
  }
  _settings->sync();
  if (_settings->status() == QSettings::NoError) return Future<void>::completed();

  // Put the old value back, so that what the store answers is what the file holds, and open the
  // file again: the old QSettings would report this failure on every later write.
  if (previous.isValid()) {
    _settings->setValue(name, previous);
  } else {
    _settings->remove(name);
  }
  open();
  return Future<void>::error(
      StateError("Could not save preference \"" + key + "\" to " + _filePath.toStdString()));
}

}  // namespace engine
