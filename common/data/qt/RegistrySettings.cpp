/*
 * Implements the program's per-user settings on top of TSettingsFile, which these functions use as
 * the only store. Reads parse the whole file into a TIniText and look one key up. Writes hand a
 * change to TSettingsFile::Update, which runs it under the lock on freshly read text. Each
 * ESettingsFailure from the store is rethrown as an ERegistryError, whose message comes from
 * Reason and whose advice comes from Advice; both choose their text by the failed step and the
 * system's errno. Machine-wide reads answer only the program's folder, and machine-wide writes
 * always throw. The recent-projects list is stored as numbered values in one group.
 */
#include "data/qt/RegistrySettings.h"

#include "data/qt/SettingsFailure.h"
#include "data/qt/SettingsFile.h"
#include "data/qt/SettingsLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace {

using TStep = ESettingsFailure::TStep;

// Organisation and Program together form the folder and file name that SettingsFileName builds.
const char* const Organisation = "Orvalen";
const char* const Program = "Kestovar";
const char* const WorkFolders = "WorkFolders";
const char* const RecentProjects = "RecentProjects";
// The only machine-wide name that ReadMachineSetting answers with something other than the
// default.
const char* const LocationValue = "location";

// For example, name "LastProject" with subkey "WorkFolders" gives "WorkFolders/LastProject"; an
// empty subkey keeps the name as a top-level key.
QString ValueKey(const QString& name, const QString& subkey) { return subkey.isEmpty() ? name : subkey + "/" + name; }

// RecentKey(3) gives "RecentProjects/project3"; the index starts at 0.
QString RecentKey(int index) { return QString(RecentProjects) + "/project" + QString::number(index); }

QString Quoted(const QString& path) { return "\"" + path + "\""; }

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// What went wrong, in the words of the step that failed.
QString Reason(const ESettingsFailure& failure) {
  const QString path = Quoted(failure.Path());
  const QString why = SystemReason(failure.Error());
  // Steps without a system reason, such as ReadOnly and NotOwn, ignore why. The return after the
  // switch only covers values outside the enum.
  switch (failure.Step()) {
  case TStep::Read: return why;
  case TStep::NotAFile:
    // ReadContent reports a folder as EISDIR and a FIFO, device or socket as 0, so a nonzero error
    // here means a folder and the system's text is used.
    return failure.Error() != 0 ? why : QString::fromUtf8("это не обычный файл, а канал, устройство или сокет");
  case TStep::TooLarge:
    return QString::fromUtf8("настройки больше %1 байт, чем программа не читает и не пишет")
        .arg(TSettingsFile::MaxBytes);
  case TStep::MakeFolder: return QString::fromUtf8("папка %1 не создана: %2").arg(path, why);
  case TStep::NotAFolder: return QString::fromUtf8("%1 — файл, а не папка (%2)").arg(path, why);
  case TStep::OpenLock: return QString::fromUtf8("файл блокировки %1 не открыт: %2").arg(path, why);
  case TStep::LockNotAFile:
    return QString::fromUtf8("на месте файла блокировки %1 стоит не обычный файл, а канал, устройство или сокет")
        .arg(path);
  case TStep::LockBusy:
    return QString::fromUtf8("файл блокировки %1 занят другой программой дольше %2 с")
        .arg(path)
        .arg(TSettingsLock::Wait.count() / 1000);
  case TStep::Lock: return QString::fromUtf8("файл блокировки %1 не заблокирован: %2").arg(path, why);
  case TStep::ReadOnly: return QString::fromUtf8("файл %1 защищен от записи").arg(path);
  case TStep::NotOwn: return QString::fromUtf8("файл %1 принадлежит другому пользователю").arg(path);
  case TStep::CreateTemporary: return QString::fromUtf8("новый файл в папке %1 не создан: %2").arg(path, why);
  case TStep::WriteTemporary: return QString::fromUtf8("новый файл в папке %1 не записан: %2").arg(path, why);
  case TStep::SyncTemporary: return QString::fromUtf8("новый файл в папке %1 не сохранен на диске: %2").arg(path, why);
  case TStep::Rename: return QString::fromUtf8("файл %1 не заменен новым: %2").arg(path, why);
  case TStep::SyncFolder: return QString::fromUtf8("папка %1 не сохранена на диске: %2").arg(path, why);
  }
  return why;
}

// Callers pass the path already quoted.
QString LockInTheWay(const QString& lock) {
  return QString::fromUtf8("Удалите или переименуйте %1: на этом месте программа держит свой файл блокировки.")
      .arg(lock);
}

// The folder the settings are in, where XDG_CONFIG_HOME names it.
QString ConfigHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

// If the offending file is the config home itself or lies above it, the advice also offers
// XDG_CONFIG_HOME. For example, with the file "/home/u/.config" and the home
// "/home/u/.config/sub", the first message is chosen. The appended "/" keeps "/home/u/.conf" from
// matching as a prefix.
QString NotAFolderAdvice(const QString& file) {
  const QString home = QDir::cleanPath(ConfigHome());
  if (home == file || home.startsWith(file + "/"))
    return QString::fromUtf8("Удалите или переименуйте файл %1 либо укажите в переменной XDG_CONFIG_HOME папку.")
        .arg(Quoted(file));
  return QString::fromUtf8("Удалите или переименуйте файл %1: программа заведет на его месте папку своих настроек.")
      .arg(Quoted(file));
}

// What works when the system gave this reason: path is the file or folder the
// step worked on, folder the folder it wrote in.
QString AdviceForReason(int error, const QString& path, const QString& folder) {
  // Errors about the name itself (EPERM, ELOOP, ENAMETOOLONG) quote path. Errors about space,
  // access or the medium quote folder.
  switch (error) {
  case ENOSPC: return QString::fromUtf8("Освободите место на диске, где лежит папка %1.").arg(Quoted(folder));
  case EDQUOT:
    return QString::fromUtf8("Освободите место в пределах своей дисковой квоты: удалите ненужные файлы на диске, где "
                             "лежит папка %1.")
        .arg(Quoted(folder));
  case EROFS:
    return QString::fromUtf8("Папка %1 лежит на носителе, подключенном только для чтения: подключите его для записи "
                             "или укажите в переменной XDG_CONFIG_HOME папку на другом носителе.")
        .arg(Quoted(folder));
  case EACCES:
    return QString::fromUtf8("Дайте себе право писать в папку %1 или укажите в переменной XDG_CONFIG_HOME другую "
                             "папку.")
        .arg(Quoted(folder));
  case EPERM:
    return QString::fromUtf8("Снимите с %1 запрет на изменения (например, метку «неизменяемый»: chattr -i) или укажите "
                             "в переменной XDG_CONFIG_HOME другую папку.")
        .arg(Quoted(path));
  case ELOOP: return QString::fromUtf8("Ссылки на пути %1 ведут по кругу: исправьте или удалите их.").arg(Quoted(path));
  case ENAMETOOLONG:
    return QString::fromUtf8("Путь %1 слишком длинный: укажите в переменной XDG_CONFIG_HOME папку с более коротким "
                             "путем.")
        .arg(Quoted(path));
  case EIO:
    return QString::fromUtf8("Носитель, на котором лежит папка %1, не читается или не пишется: проверьте его.")
        .arg(Quoted(folder));
  }
  return QString::fromUtf8("Проверьте, можно ли писать в папку %1.").arg(Quoted(folder));
}

QString MakeFolderAdvice(const ESettingsFailure& failure) {
  const QFileInfo folder(failure.Path());
  // A link that leads nowhere stands at the folder's name.
  if (failure.Error() == ENOENT && folder.isSymLink())
    return QString::fromUtf8("%1 — ссылка на папку %2, которой нет: создайте эту папку или удалите ссылку.")
        .arg(Quoted(failure.Path()), Quoted(folder.symLinkTarget()));
  // The new folder goes in the one above.
  return AdviceForReason(failure.Error(), failure.Path(), FolderOf(failure.Path()));
}

QString ReadAdvice(const ESettingsFailure& failure) {
  const QString path = Quoted(failure.Path());
  // Only ELOOP and EIO share the general advice; the other codes get read-specific or generic
  // text.
  switch (failure.Error()) {
  case EACCES:
  case EPERM: return QString::fromUtf8("Дайте себе право читать файл %1.").arg(path);
  case ELOOP:
  case EIO: return AdviceForReason(failure.Error(), failure.Path(), FolderOf(failure.Path()));
  }
  return QString::fromUtf8("Проверьте, может ли программа читать файл %1.").arg(path);
}

// What the user can do about it.
QString Advice(const ESettingsFailure& failure) {
  const QString path = Quoted(failure.Path());
  switch (failure.Step()) {
  case TStep::Read: return ReadAdvice(failure);
  case TStep::NotAFile:
  // These steps concern the settings file itself, so the advice names it through SettingsFileName
  // rather than the failure's path.
  case TStep::TooLarge:
    return QString::fromUtf8("Удалите или переименуйте %1: программа заведет новый файл настроек.")
        .arg(Quoted(SettingsFileName()));
  case TStep::NotAFolder: return NotAFolderAdvice(failure.Path());
  case TStep::MakeFolder: return MakeFolderAdvice(failure);
  case TStep::LockNotAFile: return LockInTheWay(path);
  case TStep::OpenLock:
    // A folder or a link loop at the lock's name means something occupies it; other open errors
    // fall through to the general advice.
    if (failure.Error() == EISDIR || failure.Error() == ELOOP)
      return LockInTheWay(path);
    break;
  case TStep::LockBusy: return QString::fromUtf8("Закройте другую копию программы, которая держит файл %1.").arg(path);
  case TStep::ReadOnly:
    return QString::fromUtf8("Программа не меняет файл, защищенный от записи; чтобы она запоминала настройки, "
                             "разрешите запись в файл %1 (chmod u+w).")
        .arg(path);
  case TStep::NotOwn:
    return QString::fromUtf8("Программа не меняет чужой файл настроек; чтобы она запоминала настройки, верните файл %1 "
                             "себе или удалите его: программа заведет свой.")
        .arg(path);
  case TStep::CreateTemporary:
  case TStep::WriteTemporary:
  case TStep::SyncTemporary:
  // These steps report the folder as their path, so the same path is passed as both the path and
  // the folder.
  case TStep::SyncFolder: return AdviceForReason(failure.Error(), failure.Path(), failure.Path());
  case TStep::Lock:
  // For Rename the path is the link target, so the folder advised is its parent.
  case TStep::Rename: break;
  }
  return AdviceForReason(failure.Error(), failure.Path(), FolderOf(failure.Path()));
}

// The message names the settings file, not the failure's path; the kind only selects the read or
// write wording.
[[noreturn]] void Throw(const ESettingsFailure& failure, ERegistryError::TKind kind) {
  const QString file = SettingsFileName();
  const char* what = kind == ERegistryError::TKind::NotRead ? "Настройки программы не прочитаны из файла \"%1\": %2."
                                                            : "Настройки программы не записаны в файл \"%1\": %2.";
  throw ERegistryError(kind, file, QString::fromUtf8(what).arg(file, Reason(failure)), Advice(failure));
}

// A missing file, or a missing folder on the way to it, reads as empty text rather than failing.
// Every call reads the file again, and nothing is cached.
TIniText ReadSettings() {
  try {
    return TIniText(TSettingsFile(SettingsFileName()).Read());
  } catch (const ESettingsFailure& failure) {
    Throw(failure, ERegistryError::TKind::NotRead);
  }
}

// The change may run on text other than what the caller last read, because Update rereads under
// the lock. Nothing is written when the change leaves the bytes as they were.
void UpdateSettings(const std::function<void(TIniText&)>& change) {
  try {
    TSettingsFile(SettingsFileName()).Update(change);
  } catch (const ESettingsFailure& failure) {
    Throw(failure, ERegistryError::TKind::NotWritten);
  }
}

// Returns the error rather than throwing it, so that ReadRecentProjects can hand it to a callback
// and go on.
ERegistryError NotText(const QString& key) {
  const QString file = SettingsFileName();
  return ERegistryError(
      ERegistryError::TKind::NotText, file,
      QString::fromUtf8("Значение \"%1\" в файле настроек \"%2\" не является текстом.").arg(key, file));
}

QString ReadText(const TIniText& settings, const QString& key, const QString& defaultText) {
  const TIniText::TValue value = settings.Value(key);
  // Missing and Empty both yield the default; only a value of another type throws.
  switch (value.kind) {
  case TIniText::TValue::TKind::Text: return value.text;
  case TIniText::TValue::TKind::OtherType: throw NotText(key);
  case TIniText::TValue::TKind::Missing:
  case TIniText::TValue::TKind::Empty: break;
  }
  return defaultText;
}

// The machine-wide store holds nothing but the program's folder.
QString ReadMachineSetting(const QString& name, const QString& defaultText) {
  // Before a QCoreApplication exists there is no application folder, so the default is returned.
  if (name == LocationValue && QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
  return defaultText;
}

// "/a/b/c.prj" gives "/a/b/"; "c.prj" gives an empty string.
QString UpToLastSlash(const QString& path) {
  int slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

// For example, a config home of "/home/u/.config" gives "/home/u/.config/Orvalen/Kestovar.conf".
QString SettingsFileName() {
  // Where QSettings(Organisation, Program) keeps its file on this system.
  return QFileInfo(ConfigHome() + "/" + Organisation + "/" + Program + ".conf").absoluteFilePath();
}

void RegWriteSetting(const QString& name, const QString& text, const QString& subkey, TRegistryRoot root) {
  // Always throws for LocalMachine, with an empty file and no advice.
  if (root == TRegistryRoot::LocalMachine)
    throw ERegistryError(ERegistryError::TKind::NotWritten, QString(),
                         QString::fromUtf8("Общие настройки компьютера программа не записывает."));
  // The lambda captures by reference; Update calls it before returning.
  UpdateSettings([&](TIniText& settings) { settings.SetText(ValueKey(name, subkey), text); });
}

QString RegReadSetting(const QString& name, const QString& defaultText, const QString& subkey, TRegistryRoot root) {
  if (root == TRegistryRoot::LocalMachine)
    return subkey.isEmpty() ? ReadMachineSetting(name, defaultText) : defaultText;
  return ReadText(ReadSettings(), ValueKey(name, subkey), defaultText);
}

void WriteLastProjectFolder(const QString& path) {
  QFileInfo info(path);
  // Only an existing regular file is cut back to its folder; a folder or a path that does not
  // exist is stored as given.
  QString folder = info.exists() && info.isFile() ? UpToLastSlash(path) : path;
  RegWriteSetting("LastProject", folder, WorkFolders);
}

QString ReadLastProjectFolder() {
  QString folder = RegReadSetting("LastProject", QString(), WorkFolders);
  // A stored folder that has since been removed reads as empty, the same as none.
  if (folder.isEmpty() || !QDir(folder).exists())
    return QString();
  return folder;
}

// Cut at the last slash whether or not the path exists; a bare file name stores an empty string.
void WriteLastImportFolder(const QString& path) { RegWriteSetting("LastImport", UpToLastSlash(path), WorkFolders); }

QString ReadLastImportFolder() { return RegReadSetting("LastImport", QString(), WorkFolders); }

int ReadFileTypeIndex(const QString& name) {
  bool number = false;
  // For example, " 3 " trims to 3, while "abc" or an empty string yields 1.
  const int index = RegReadSetting(name, "1").trimmed().toInt(&number);
  return number ? index : 1;
}

void WriteFileTypeIndex(const QString& name, int index) { RegWriteSetting(name, QString::number(index)); }

void WriteRecentProjects(const QStringList& projects) {
  UpdateSettings([&](TIniText& settings) {
    // Entries beyond MaxRecentProjects are silently dropped.
    const int count = std::min<int>(static_cast<int>(projects.size()), MaxRecentProjects);
    // The removal loop stops at the first missing index. For example, an old list of 10 entries
    // with a new list of 3 removes project3 through project9.
    for (int i = 0; i < count; ++i)
      settings.SetText(RecentKey(i), projects[i]);
    // A shorter list must not bring back the tail of a longer one.
    for (int i = count; settings.Value(RecentKey(i)).kind != TIniText::TValue::TKind::Missing; ++i)
      settings.Remove(RecentKey(i));
  });
}

void ReadRecentProjects(QStringList& projects, const std::function<void(const ERegistryError&)>& odd) {
  const TIniText settings = ReadSettings();
  // Without the group, the caller's list stays as it was.
  if (!settings.HasGroup(RecentProjects))
    return;
  QStringList stored;
  // Reading stops at the first missing index, so a gap at project2 hides project3 and every entry
  // after it.
  for (int i = 0; i < MaxRecentProjects; ++i) {
    const TIniText::TValue value = settings.Value(RecentKey(i));
    if (value.kind == TIniText::TValue::TKind::Missing)
      break;
    // A hand-edited entry costs only itself: the others stay in the list
    // and are written back with it.
    if (value.kind == TIniText::TValue::TKind::Text)
      stored.append(value.text);
    else if (value.kind == TIniText::TValue::TKind::OtherType && odd)
      odd(NotText(RecentKey(i)));
  }
  // The list is assigned only after the whole read, so a throw from ReadSettings or from odd
  // leaves it unchanged.
  projects = stored;
}

void AddRecentProject(QStringList& projects, const QString& path) {
  // Matching is exact and case-sensitive. For example, [A, B, C] plus B gives [B, A, C].
  projects.removeAll(path);
  projects.prepend(path);
  while (projects.size() > MaxRecentProjects)
    projects.removeLast();
}
