#include "engine/qt/qt_preference_store.h"

#include <QSettings>
#include <QStandardPaths>
#include <limits>

namespace engine {
namespace {
const QString kString = QStringLiteral("string");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");

QString tagged(const QString& type, const QString& value) {
  return type + QLatin1Char(':') + value;
}
}  // namespace

QString QtPreferenceStore::defaultFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/DesktopTuvo/preferences.conf");
}

QtPreferenceStore::QtPreferenceStore(const QString& filePath)
    : _settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {
  _settings->setAtomicSyncRequired(true);
}

QtPreferenceStore::~QtPreferenceStore() = default;

QString QtPreferenceStore::filePath() const {
  return _settings->fileName();
}

std::optional<QString> QtPreferenceStore::typed(const std::string& key, const QString& type) const {
  const QVariant stored = _settings->value(QString::fromStdString(key));
  if (!stored.isValid() || stored.typeId() != QMetaType::QString) return std::nullopt;
  const QString text = stored.toString();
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
  return _settings->contains(QString::fromStdString(key));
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
  const QVariant previous = _settings->value(name);
  if (text) {
    _settings->setValue(name, *text);
  } else {
    _settings->remove(name);
  }
  _settings->sync();
  if (_settings->status() == QSettings::NoError) return Future<void>::completed();

  // Put the old value back, so that what the store answers is what the file holds, and start a
  // new QSettings: the old one would report this failure on every later write.
  if (previous.isValid()) {
    _settings->setValue(name, previous);
  } else {
    _settings->remove(name);
  }
  const QString path = filePath();
  _settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
  _settings->setAtomicSyncRequired(true);
  return Future<void>::error(
      StateError("Could not save preference \"" + key + "\" to " + path.toStdString()));
}

}  // namespace engine
