#include "engine/qt/qt_preference_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>

#include "engine/core/clock.h"
#include "engine/core/debug_log.h"
#include "engine/core/event_loop.h"
#include "engine/qt/ini_text.h"
#include "engine/qt/preference_file_system.h"
#include "engine/qt/preference_lock.h"

namespace engine {
namespace {
const QString kString = QStringLiteral("string");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
// The random part of a temporary file's name, as QSaveFile and mkstemp make it.
constexpr int kTemporarySuffixLength = 6;
// Links followed to the file they name; a longer chain is taken to be a loop.
constexpr int kMaxLinkDepth = 128;

QString tagged(const QString& type, const QString& value) {
  return type + QLatin1Char(':') + value;
}

// QSettings's form of a key: no empty groups, no slash at either end.
QString normalizedKey(const QString& key) {
  return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a directory");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  return QStringLiteral("a special file");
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

bool isTemporarySuffix(const QString& suffix) {
  if (suffix.size() != kTemporarySuffixLength) return false;
  for (const QChar c : suffix) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))) {
      return false;
    }
  }
  return true;
}

QString randomSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString suffix;
  for (int i = 0; i < kTemporarySuffixLength; ++i) {
    suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
  }
  return suffix;
}

// Creates `dir` and the folders above it that are missing; 0 or -errno.
int makePath(PreferenceFileSystem& files, const QString& dir) {
  QString prefix;
  for (const QString& part : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    prefix += QLatin1Char('/') + part;
    const int made = files.makeDirectory(QFile::encodeName(prefix), 0777);
    if (made < 0 && made != -EEXIST) return made;
  }
  return 0;
}
}  // namespace

QtPreferenceStore::FileIdentity QtPreferenceStore::identityOf(const struct stat& info) {
  return FileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool QtPreferenceStore::FileIdentity::operator==(const FileIdentity& other) const {
  if (exists != other.exists) return false;
  return !exists ||
         (device == other.device && inode == other.inode && size == other.size &&
          modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

QString QtPreferenceStore::defaultFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/DesktopTuvo/preferences.conf");
}

QtPreferenceStore::QtPreferenceStore(const QString& filePath,
                                     std::shared_ptr<PreferenceFileSystem> files)
    : _filePath(QFileInfo(filePath).absoluteFilePath()),
      _files(files ? std::move(files) : std::make_shared<PreferenceFileSystem>()) {
  open();
}

QtPreferenceStore::~QtPreferenceStore() {
  _alive.reset();
  _retry.cancel();
  if (_waiting.empty()) return;
  // The last writes are not lost with the store; there is no later to wait for a lock. A path
  // that has turned into something else than a file kept them in memory, which ends here.
  std::optional<QString> problem = refusalOfEitherPath();
  const Attempt attempt = problem ? Attempt{Attempt::Outcome::saved, {}} : attemptSave();
  if (attempt.outcome != Attempt::Outcome::saved) {
    debugLog(
        ("Preferences could not be saved to " + _filePath + ": " + attempt.reason).toStdString());
  }
  // Settling a future needs the loop; without one its waiters can never run anyway.
  if (EventLoop::hasCurrent()) finish(attempt);
}

QString QtPreferenceStore::filePath() const {
  return _filePath;
}

QString QtPreferenceStore::targetPath() const {
  // Through symbolic links to the file they name, as QSaveFile writes, so that links stay links.
  QFileInfo info(_filePath);
  for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth) {
    info.setFile(info.symLinkTarget());
  }
  return info.isSymLink() ? _filePath : info.absoluteFilePath();
}

QString QtPreferenceStore::lockFilePath() const {
  // Where QSettings takes its lock while it saves this file (reading takes none).
  return _filePath + QStringLiteral(".lock");
}

// Why `path` must not be opened, or nothing when it is a regular file or absent. Opening a FIFO
// blocks until someone writes to it, a device may never end, and a lock that is not a regular
// file can never be taken, so all of these are caught first. A path that cannot be inspected
// (a folder that cannot be read, a file where a folder should be) is left to reading and saving,
// which report why.
std::optional<QString> QtPreferenceStore::refusal(const QString& path) const {
  const QByteArray native = QFile::encodeName(path);
  struct stat link {};
  if (_files->linkStatus(native, link) != 0) return std::nullopt;
  QString kind;
  if (S_ISLNK(link.st_mode)) {
    struct stat target {};
    if (_files->status(native, target) != 0 || S_ISREG(target.st_mode)) return std::nullopt;
    kind = QStringLiteral("a symbolic link to ") + kindOf(target.st_mode);
  } else if (S_ISREG(link.st_mode)) {
    return std::nullopt;
  } else {
    kind = kindOf(link.st_mode);
  }
  return path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file");
}

std::optional<QString> QtPreferenceStore::refusalOfEitherPath() const {
  if (auto problem = refusal(_filePath)) return problem;
  return refusal(lockFilePath());
}

int QtPreferenceStore::identify(FileIdentity& identity) const {
  struct stat info {};
  const int result = _files->status(QFile::encodeName(targetPath()), info);
  if (result == -ENOENT) {
    identity = FileIdentity{};
    return 0;
  }
  if (result < 0) return result;
  identity = identityOf(info);
  return 0;
}

QtPreferenceStore::ReadResult QtPreferenceStore::readFile(QVariantMap& values,
                                                          FileIdentity& identity,
                                                          QString& reason) const {
  values.clear();
  identity = FileIdentity{};
  const int fd = _files->open(QFile::encodeName(targetPath()), O_RDONLY | O_NONBLOCK);
  if (fd == -ENOENT) return ReadResult::absent;
  if (fd < 0) {
    reason = errorText(fd);
    return ReadResult::unreadable;
  }
  // The identity of exactly the file that is read.
  struct stat info {};
  int error = _files->fileStatus(fd, info);
  QByteArray bytes;
  while (error == 0) {
    char buffer[16384];
    const ssize_t length = _files->read(fd, buffer, sizeof buffer);
    if (length < 0) error = static_cast<int>(length);
    if (length <= 0) break;
    bytes.append(buffer, length);
  }
  _files->close(fd);
  IniReading reading = error == 0 ? readIniText(bytes) : IniReading{};
  if (error == 0) error = reading.error;
  if (error < 0) {
    reason = errorText(error);
    return ReadResult::unreadable;
  }
  identity = identityOf(info);
  if (reading.malformed) return ReadResult::corrupt;
  values = std::move(reading.values);
  return ReadResult::read;
}

bool QtPreferenceStore::keepAside(const char* then) {
  // What could be read of a broken file is not trusted, and saving would write that partial
  // reading over the user's file: keep the file as it is under another name.
  const QString aside = asideName(_filePath);
  if (!QFile::rename(_filePath, aside)) {
    keepInMemory(_filePath + QStringLiteral(" could not be parsed and could not be kept as ") +
                 aside);
    return false;
  }
  debugLog(("Preference file " + _filePath + " could not be parsed; kept it as " + aside + " and " +
            then)
               .toStdString());
  return true;
}

void QtPreferenceStore::open() {
  if (auto problem = refusal(_filePath)) {
    keepInMemory(*problem);
    return;
  }
  FileIdentity identity;
  QString reason;
  switch (readFile(_saved, identity, reason)) {
    case ReadResult::read:
    case ReadResult::absent:
      _savedAs = identity;
      break;
    case ReadResult::unreadable:
      // No identity: a save must read the file before it may write over it.
      debugLog(("Preference file " + _filePath + " could not be read: " + reason +
                "; started with empty preferences")
                   .toStdString());
      break;
    case ReadResult::corrupt:
      _saved.clear();
      if (!keepAside("started with empty preferences")) return;
      _savedAs = FileIdentity{};
      break;
  }
  _values = _saved;
  // The values can be read, but a save could never take that lock.
  if (auto problem = refusal(lockFilePath())) {
    keepInMemory(*problem);
    return;
  }
  removeLeftTemporaries();
}

void QtPreferenceStore::removeLeftTemporaries() {
  const QFileInfo target(targetPath());
  const QString prefix = target.fileName() + QLatin1Char('.');
  const QDir folder = target.dir();
  QStringList left;
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.startsWith(prefix) || !isTemporarySuffix(name.mid(prefix.size()))) continue;
    struct stat info {};
    const QString path = folder.filePath(name);
    if (_files->linkStatus(QFile::encodeName(path), info) == 0 && S_ISREG(info.st_mode)) {
      left.push_back(path);
    }
  }
  if (left.isEmpty()) return;
  // Under the lock: a writer that holds it may be about to rename its temporary file.
  PreferenceLock lock(*_files, lockFilePath());
  if (lock.tryTake() != PreferenceLock::State::taken) return;
  for (const QString& path : left) {
    if (_files->remove(QFile::encodeName(path)) == 0) {
      debugLog(("Removed " + path + ", left by a save that did not finish").toStdString());
    }
  }
}

void QtPreferenceStore::keepInMemory(const QString& reason) {
  // Values read or written so far stay, so a path that turns bad while running loses nothing.
  _inMemory = true;
  _changes.clear();
  debugLog(("Preferences are kept in memory only and not saved: " + reason).toStdString());
  auto waiting = std::move(_waiting);
  _waiting.clear();
  for (Waiting& w : waiting) w.done.complete();
}

QVariant QtPreferenceStore::stored(const QString& name) const {
  return _values.value(normalizedKey(name));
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
  return _values.contains(normalizedKey(QString::fromStdString(key)));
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
  const QString name = normalizedKey(QString::fromStdString(key));
  if (name.isEmpty()) return Future<void>::error(ArgumentError("Preference key is empty"));
  if (text) {
    _values.insert(name, *text);
  } else {
    _values.remove(name);
  }
  if (_inMemory) return Future<void>::completed();
  _changes[name] = text;
  Waiting waiting{key, {}};
  Future<void> future = waiting.done.future();
  _waiting.push_back(std::move(waiting));
  scheduleSave();
  return future;
}

void QtPreferenceStore::scheduleSave() {
  // A save waiting for a lock takes the new writes along.
  if (_saveScheduled || _retry.isActive()) return;
  _saveScheduled = true;
  scheduleMicrotask([this, alive = std::weak_ptr<const int>(_alive)] {
    if (alive.expired()) return;
    _saveScheduled = false;
    save();
  });
}

void QtPreferenceStore::save() {
  if (_inMemory || _waiting.empty()) return;
  // Saving reads the file again when it changed on disk, so what is there now matters.
  if (auto problem = refusalOfEitherPath()) {
    keepInMemory(*problem);
    return;
  }
  const Attempt attempt = attemptSave();
  if (attempt.outcome == Attempt::Outcome::held) {
    const std::int64_t now = EventLoop::current().nowMicros();
    if (!_heldSince) _heldSince = now;
    if (now - *_heldSince < kLockPatience.count()) {
      _retry = Timer::oneShot(kLockRetryInterval, [this] { save(); });
      return;
    }
  }
  _heldSince.reset();
  finish(attempt);
}

QtPreferenceStore::Attempt QtPreferenceStore::attemptSave() {
  const auto failed = [](const QString& reason) {
    return Attempt{Attempt::Outcome::failed, reason};
  };
  const QString folder = QFileInfo(targetPath()).absolutePath();
  struct stat info {};
  const int looked = _files->status(QFile::encodeName(folder), info);
  if (looked == -ENOENT) {
    if (const int made = makePath(*_files, folder); made < 0) return failed(errorText(made));
  } else if (looked < 0) {
    return failed(errorText(looked));
  }

  PreferenceLock lock(*_files, lockFilePath());
  switch (lock.tryTake()) {
    case PreferenceLock::State::taken:
      break;
    case PreferenceLock::State::held:
      return Attempt{Attempt::Outcome::held, lock.reason()};
    default:
      return failed(lock.reason());
  }

  // Under the lock the file cannot change; when it is not the one last read or written, read it
  // again and put this save's writes over it.
  FileIdentity current;
  if (const int result = identify(current); result < 0) return failed(errorText(result));
  if (!_savedAs || !(*_savedAs == current)) {
    QVariantMap values;
    QString reason;
    switch (readFile(values, current, reason)) {
      case ReadResult::read:
      case ReadResult::absent:
        _saved = values;
        _savedAs = current;
        break;
      case ReadResult::unreadable:
        return failed(QStringLiteral("it could not be read first: ") + reason);
      case ReadResult::corrupt:
        // Kept aside; what the store knew of it goes back in its place.
        if (!keepAside("saved the preferences known before in its place")) {
          return Attempt{Attempt::Outcome::saved, {}};
        }
        current = FileIdentity{};
        _savedAs = current;
        break;
    }
  }
  QVariantMap merged = _saved;
  for (const auto& [name, text] : _changes) {
    if (text) {
      merged.insert(name, *text);
    } else {
      merged.remove(name);
    }
  }
  const Attempt replaced = replaceFile(iniText(merged), current);
  if (replaced.outcome == Attempt::Outcome::saved) {
    _saved = merged;
  }
  return replaced;
}

QtPreferenceStore::Attempt QtPreferenceStore::replaceFile(const QByteArray& bytes,
                                                          const FileIdentity& current) {
  const QString target = targetPath();
  QByteArray temporary;
  int fd = -EEXIST;
  for (int tries = 0; fd == -EEXIST && tries < 100; ++tries) {
    temporary = QFile::encodeName(target + QLatin1Char('.') + randomSuffix());
    fd = _files->open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  }
  if (fd < 0) return Attempt{Attempt::Outcome::failed, errorText(fd)};
  int error = 0;
  if (current.exists) {
    // The file keeps its permissions, as QSaveFile keeps them.
    struct stat info {};
    if (_files->status(QFile::encodeName(target), info) == 0) {
      _files->setMode(fd, info.st_mode & 07777);
    }
  }
  for (qsizetype done = 0; error == 0 && done < bytes.size();) {
    const ssize_t written =
        _files->write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
    if (written < 0) {
      error = static_cast<int>(written);
    } else if (written == 0) {
      error = -ENOSPC;
    } else {
      done += written;
    }
  }
  if (error == 0) error = _files->sync(fd);
  struct stat written {};
  if (error == 0) error = _files->fileStatus(fd, written);
  const int closed = _files->close(fd);
  if (error == 0) error = closed;
  if (error == 0) error = _files->rename(temporary, QFile::encodeName(target));
  if (error < 0) {
    _files->remove(temporary);
    return Attempt{Attempt::Outcome::failed, errorText(error)};
  }
  _savedAs = identityOf(written);
  return Attempt{Attempt::Outcome::saved, {}};
}

void QtPreferenceStore::finish(const Attempt& attempt) {
  auto waiting = std::move(_waiting);
  _waiting.clear();
  _changes.clear();
  if (attempt.outcome == Attempt::Outcome::saved) {
    if (!_inMemory) _values = _saved;
    for (Waiting& w : waiting) w.done.complete();
    return;
  }
  // What the store answers is what the file holds.
  _values = _saved;
  for (Waiting& w : waiting) {
    w.done.completeError(StateError("Could not save preference \"" + w.key + "\" to " +
                                    _filePath.toStdString() + ": " + attempt.reason.toStdString()));
  }
}

}  // namespace engine
