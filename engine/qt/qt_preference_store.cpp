#include "engine/qt/qt_preference_store.h"

#include <fcntl.h>
#include <sys/stat.h>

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

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a directory");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  return QStringLiteral("a special file");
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

// Writes all of `bytes` at `fd`; 0 or -errno.
int writeAll(PreferenceFileSystem& files, int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written =
        files.write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
    if (written < 0) return static_cast<int>(written);
    if (written == 0) return -ENOSPC;
    done += written;
  }
  return 0;
}
}  // namespace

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
  _lifetime.end();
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
  QString path = _filePath;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    QByteArray target;
    if (_files->linkStatus(native, link) != 0 || !S_ISLNK(link.st_mode) ||
        _files->readLink(native, target) != 0) {
      return path;
    }
    const QString named = QFile::decodeName(target);
    path = QFileInfo(named).isAbsolute()
               ? QFileInfo(named).absoluteFilePath()
               : QFileInfo(QFileInfo(path).absolutePath() + QLatin1Char('/') + named)
                     .absoluteFilePath();
  }
  // A loop of links: the path itself, whose save fails as opening it does.
  return _filePath;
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

QtPreferenceStore::ReadResult QtPreferenceStore::readFile(QVariantMap& values, QStringList& notUtf8,
                                                          QString& reason) const {
  values.clear();
  notUtf8.clear();
  const FileDescriptor file(*_files,
                            _files->open(QFile::encodeName(targetPath()), O_RDONLY | O_NONBLOCK));
  if (file.get() == -ENOENT) return ReadResult::absent;
  if (!file.isOpen()) {
    reason = errorText(file.get());
    return ReadResult::unreadable;
  }
  QByteArray bytes;
  for (;;) {
    char buffer[16384];
    const ssize_t length = _files->read(file.get(), buffer, sizeof buffer);
    if (length < 0) {
      reason = errorText(static_cast<int>(length));
      return ReadResult::unreadable;
    }
    if (length == 0) break;
    bytes.append(buffer, length);
  }
  IniReading reading = readIniText(bytes);
  if (reading.malformed) return ReadResult::corrupt;
  values = std::move(reading.values);
  notUtf8 = std::move(reading.notUtf8);
  return ReadResult::read;
}

QString QtPreferenceStore::asideName() const {
  const LocalFields t = fieldsOf(Clock::current().localNow());
  const QString stamp = QString::asprintf("%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day,
                                          t.hour, t.minute, t.second);
  const QString base = _filePath + QStringLiteral(".corrupt-") + stamp;
  QString name = base;
  struct stat info {};
  for (int n = 2; _files->linkStatus(QFile::encodeName(name), info) != -ENOENT; ++n) {
    name = base + QLatin1Char('-') + QString::number(n);
  }
  return name;
}

bool QtPreferenceStore::keepAside(const char* then) {
  // What could be read of a broken file is not trusted, and saving would write that partial
  // reading over the user's file: keep the file as it is under another name.
  const QString aside = asideName();
  if (_files->rename(QFile::encodeName(_filePath), QFile::encodeName(aside)) != 0) {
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
  QString reason;
  QStringList notUtf8;
  switch (readFile(_saved, notUtf8, reason)) {
    case ReadResult::read:
    case ReadResult::absent:
      break;
    case ReadResult::unreadable:
      // A save reads the file again first and fails while it cannot.
      debugLog(("Preference file " + _filePath + " could not be read: " + reason +
                "; started with empty preferences")
                   .toStdString());
      break;
    case ReadResult::corrupt:
      _saved.clear();
      if (!keepAside("started with empty preferences")) return;
      break;
  }
  for (const QString& key : notUtf8) {
    debugLog(("Preference file " + _filePath + ": \"" + key +
              "\" holds bytes that are not UTF-8; read as \"" + _saved.value(key).toString() + "\"")
                 .toStdString());
  }
  if (!notUtf8.isEmpty()) _copyBeforeSave = QStringLiteral("it holds bytes that are not UTF-8");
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
  const QString folder = target.absolutePath();
  QList<QByteArray> names;
  if (_files->listFolder(QFile::encodeName(folder), names) != 0) return;
  QStringList left;
  for (const QByteArray& native : names) {
    const QString name = QFile::decodeName(native);
    if (!name.startsWith(prefix) || !isTemporarySuffix(name.mid(prefix.size()))) continue;
    struct stat info {};
    const QString path = folder + QLatin1Char('/') + name;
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
  return _values.value(normalizedIniKey(name));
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
  return _values.contains(normalizedIniKey(QString::fromStdString(key)));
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

void QtPreferenceStore::keepCopyBeforeNextSave(const std::string& why) {
  if (!_copyBeforeSave) _copyBeforeSave = QString::fromStdString(why);
}

Future<void> QtPreferenceStore::write(const std::string& key, const std::optional<QString>& text) {
  const QString name = normalizedIniKey(QString::fromStdString(key));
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
  scheduleMicrotask([this, alive = _lifetime.token()] {
    if (!alive.alive()) return;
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

  // Under the lock the file cannot change: the writes go over what it holds now.
  QVariantMap values;
  QStringList notUtf8;
  QString reason;
  bool exists = true;
  switch (readFile(values, notUtf8, reason)) {
    case ReadResult::read:
      _saved = values;
      break;
    case ReadResult::absent:
      _saved.clear();
      exists = false;
      break;
    case ReadResult::unreadable:
      return failed(QStringLiteral("it could not be read first: ") + reason);
    case ReadResult::corrupt:
      // Kept aside; what the store knew of it goes back in its place.
      if (!keepAside("saved the preferences known before in its place")) {
        return Attempt{Attempt::Outcome::saved, {}};
      }
      exists = false;
      break;
  }
  if (!notUtf8.isEmpty() && !_copyBeforeSave && !_copyKept) {
    _copyBeforeSave = QStringLiteral("it holds bytes that are not UTF-8");
  }
  if (_copyBeforeSave && exists) {
    // What could not be read or used is about to be written over: the file as it is stays.
    QString aside;
    if (const int copied = copyAside(aside); copied < 0) {
      return failed(QStringLiteral("it could not be kept as ") + aside +
                    QStringLiteral(" first: ") + errorText(copied));
    }
    _copyKept = true;
    debugLog(("Preference file " + _filePath + " kept as " + aside +
              " before saving over it: " + *_copyBeforeSave)
                 .toStdString());
  }
  _copyBeforeSave.reset();
  QVariantMap merged = _saved;
  for (const auto& [name, text] : _changes) {
    if (text) {
      merged.insert(name, *text);
    } else {
      merged.remove(name);
    }
  }
  const Attempt replaced = replaceFile(iniText(merged), exists);
  if (replaced.outcome == Attempt::Outcome::saved) {
    _saved = merged;
    _copyKept = false;
  }
  return replaced;
}

int QtPreferenceStore::copyAside(QString& aside) {
  aside = asideName();
  const QByteArray source = QFile::encodeName(targetPath());
  const FileDescriptor from(*_files, _files->open(source, O_RDONLY | O_NONBLOCK));
  if (!from.isOpen()) return from.get();
  struct stat info {};
  if (const int looked = _files->fileStatus(from.get(), info); looked < 0) return looked;
  QByteArray bytes;
  for (;;) {
    char buffer[16384];
    const ssize_t length = _files->read(from.get(), buffer, sizeof buffer);
    if (length < 0) return static_cast<int>(length);
    if (length == 0) break;
    bytes.append(buffer, length);
  }
  const QByteArray copy = QFile::encodeName(aside);
  FileDescriptor to(*_files, _files->open(copy, O_WRONLY | O_CREAT | O_EXCL, 0600));
  if (!to.isOpen()) return to.get();
  // The copy may be read by whoever may read the file, no one else.
  int error = _files->setMode(to.get(), info.st_mode & 0777);
  if (error == 0) error = writeAll(*_files, to.get(), bytes);
  if (error == 0) error = _files->sync(to.get());
  const int closed = to.close();
  if (error == 0) error = closed;
  if (error < 0) _files->remove(copy);
  return error;
}

QtPreferenceStore::Attempt QtPreferenceStore::replaceFile(const QByteArray& bytes, bool exists) {
  const QString target = targetPath();
  QByteArray temporary;
  FileDescriptor file(*_files, -EEXIST);
  for (int tries = 0; file.get() == -EEXIST && tries < 100; ++tries) {
    temporary = QFile::encodeName(target + QLatin1Char('.') + randomSuffix());
    file = FileDescriptor(*_files, _files->open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666));
  }
  if (!file.isOpen()) return Attempt{Attempt::Outcome::failed, errorText(file.get())};
  int error = 0;
  if (exists) {
    // The file keeps its permissions, as QSaveFile keeps them: a file only its owner may read
    // must not be replaced by one that everybody may.
    struct stat info {};
    error = _files->status(QFile::encodeName(target), info);
    if (error == 0) error = _files->setMode(file.get(), info.st_mode & 07777);
  }
  if (error == 0) error = writeAll(*_files, file.get(), bytes);
  if (error == 0) error = _files->sync(file.get());
  const int closed = file.close();
  if (error == 0) error = closed;
  if (error == 0) error = _files->rename(temporary, QFile::encodeName(target));
  if (error < 0) {
    _files->remove(temporary);
    return Attempt{Attempt::Outcome::failed, errorText(error)};
  }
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
    w.done.completeError(
        PreferenceSaveError(w.key, _filePath.toStdString(), attempt.reason.toStdString()));
  }
}

}  // namespace engine
