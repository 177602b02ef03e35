#include "data/qt/RegistrySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const Organisation = "Orvalen";
const char* const Program = "Kestovar";
const char* const WorkFolders = "WorkFolders";
const char* const RecentProjects = "RecentProjects";
const char* const LocationValue = "location";

QString ValueKey(const QString& name, const QString& subkey) { return subkey.isEmpty() ? name : subkey + "/" + name; }

QString RecentKey(int index) { return QString("project") + QString::number(index); }

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whether a file of a few blocks can be made in the folder: the system's
// reason when not, else empty. The file is the probe's own and goes at once.
QString WhyNoFileIn(const QByteArray& folder) {
  QByteArray name = folder + "/.Kestovar.conf.probe-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return SystemReason(errno);
  const QByteArray block(4096, '\n');
  int error = 0;
  errno = 0;
  if (write(fd, block.constData(), block.size()) != block.size())
    error = errno != 0 ? errno : ENOSPC; // a short write: the medium is full
  else if (fsync(fd) != 0)
    error = errno;
  if (close(fd) != 0 && error == 0)
    error = errno;
  unlink(name.constData());
  return error != 0 ? SystemReason(error) : QString();
}

// QSettings tells only that its file was not written. The reason is found by
// doing what its write does on a file of the probe's own: a file in the
// settings folder, or in the nearest folder above it that is there, since
// the settings folder is made first.
QString WhyNotWritten(const QString& file) {
  QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
  struct stat info {};
  while (stat(folder.constData(), &info) != 0) {
    if (errno != ENOENT)
      return SystemReason(errno);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash <= 0)
      return SystemReason(ENOENT);
    folder.truncate(slash);
  }
  if (!S_ISDIR(info.st_mode))
    return SystemReason(ENOTDIR);
  QString why = WhyNoFileIn(folder);
  if (why.isEmpty() && QFileInfo(file).isDir())
    why = SystemReason(EISDIR);
  return why.isEmpty() ? QString::fromUtf8("система не сообщила причину") : why;
}

void CheckWritten(QSettings& settings) {
  settings.sync();
  if (settings.status() == QSettings::NoError)
    return;
  const QString file = QFileInfo(settings.fileName()).absoluteFilePath();
  const QString why =
      settings.status() == QSettings::FormatError ? QString::fromUtf8("файл поврежден") : WhyNotWritten(file);
  throw ERegistryError(ERegistryError::TKind::NotWritten, file,
                       QString::fromUtf8("Настройки программы не записаны в файл \"%1\": %2.").arg(file, why));
}

QString ReadText(const QSettings& settings, const QString& key, const QString& defaultText) {
  QVariant v = settings.value(key);
  if (!v.isValid())
    return defaultText;
  if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray) {
    const QString file = QFileInfo(settings.fileName()).absoluteFilePath();
    throw ERegistryError(ERegistryError::TKind::NotText, file,
                         QString::fromUtf8("Значение \"%1\" в файле настроек \"%2\" не является текстом.")
                             .arg(settings.group().isEmpty() ? key : settings.group() + "/" + key, file));
  }
  return v.toString();
}

// The machine-wide store holds nothing but the program's folder.
QString ReadMachineSetting(const QString& name, const QString& defaultText) {
  if (name == LocationValue && QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
  return defaultText;
}

QString UpToLastSlash(const QString& path) {
  int slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

void RegWriteSetting(const QString& name, const QString& text, const QString& subkey, TRegistryRoot root) {
  if (root == TRegistryRoot::LocalMachine)
    throw ERegistryError(ERegistryError::TKind::NotWritten, QString(),
                         QString::fromUtf8("Общие настройки компьютера программа не записывает."));
  QSettings settings(Organisation, Program);
  settings.setValue(ValueKey(name, subkey), text);
  CheckWritten(settings);
}

QString RegReadSetting(const QString& name, const QString& defaultText, const QString& subkey, TRegistryRoot root) {
  if (root == TRegistryRoot::LocalMachine)
    return subkey.isEmpty() ? ReadMachineSetting(name, defaultText) : defaultText;
  QSettings settings(Organisation, Program);
  return ReadText(settings, ValueKey(name, subkey), defaultText);
}

void WriteLastProjectFolder(const QString& path) {
  QFileInfo info(path);
  QString folder = info.exists() && info.isFile() ? UpToLastSlash(path) : path;
  RegWriteSetting("LastProject", folder, WorkFolders);
}

QString ReadLastProjectFolder() {
  QString folder = RegReadSetting("LastProject", QString(), WorkFolders);
  if (folder.isEmpty() || !QDir(folder).exists())
    return QString();
  return folder;
}

void WriteLastImportFolder(const QString& path) { RegWriteSetting("LastImport", UpToLastSlash(path), WorkFolders); }

QString ReadLastImportFolder() { return RegReadSetting("LastImport", QString(), WorkFolders); }

int ReadFileTypeIndex(const QString& name) {
  bool number = false;
  const int index = RegReadSetting(name, "1").trimmed().toInt(&number);
  return number ? index : 1;
}

void WriteFileTypeIndex(const QString& name, int index) { RegWriteSetting(name, QString::number(index)); }

void WriteRecentProjects(const QStringList& projects) {
  QSettings settings(Organisation, Program);
  settings.beginGroup(RecentProjects);
  int count = std::min<int>(static_cast<int>(projects.size()), MaxRecentProjects);
  for (int i = 0; i < count; ++i)
    settings.setValue(RecentKey(i), projects[i]);
  // A shorter list must not bring back the tail of a longer one.
  for (int i = count; settings.contains(RecentKey(i)); ++i)
    settings.remove(RecentKey(i));
  settings.endGroup();
  CheckWritten(settings);
}

void ReadRecentProjects(QStringList& projects) {
  QSettings settings(Organisation, Program);
  if (!settings.childGroups().contains(RecentProjects))
    return;
  settings.beginGroup(RecentProjects);
  projects.clear();
  for (int i = 0; i < MaxRecentProjects && settings.contains(RecentKey(i)); ++i)
    projects.append(ReadText(settings, RecentKey(i), QString()));
  settings.endGroup();
}

void AddRecentProject(QStringList& projects, const QString& path) {
  projects.removeAll(path);
  projects.prepend(path);
  while (projects.size() > MaxRecentProjects)
    projects.removeLast();
}
