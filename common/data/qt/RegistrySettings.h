#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The program's per-user settings: string values under the organisation
// "Orvalen" and the program "Kestovar", kept where and as QSettings keeps
// them (an INI file in the user's config folder), in the groups WorkFolders,
// RecentProjects and Windows or at the top level. A subkey names a group;
// "/" separates nested groups. No read or write waits more than a few
// seconds for anything (TSettingsFile).

enum class TRegistryRoot {
  CurrentUser,
  // Machine-wide values; only "location" is used, and it is the program's folder.
  LocalMachine,
};

// A value of another type than text, or settings that could not be read or
// written. Its text says which, naming the settings file and the system's
// reason; its advice what the user can do. The callers go on without the
// setting (TSettingsGuard).
class ERegistryError : public std::runtime_error {
public:
  enum class TKind { NotWritten, NotText, NotRead };
  ERegistryError(TKind kind, const QString& file, const QString& text, const QString& advice = QString())
      : std::runtime_error(text.toStdString()), kind(kind), file(file), advice(advice) {}
  TKind Kind() const { return kind; }
  // The settings file, absolute.
  const QString& File() const { return file; }
  // Empty where the error knows nothing better than to check the folder.
  const QString& Advice() const { return advice; }

private:
  TKind kind;
  QString file;
  QString advice;
};

// The settings file of this user, absolute.
QString SettingsFileName();

inline constexpr int MaxRecentProjects = 10;

void RegWriteSetting(const QString& name, const QString& text, const QString& subkey = QString(),
                     TRegistryRoot root = TRegistryRoot::CurrentUser);
// The stored text, or the default when the group or value is missing.
QString RegReadSetting(const QString& name, const QString& defaultText, const QString& subkey = QString(),
                       TRegistryRoot root = TRegistryRoot::CurrentUser);

// For an existing file its folder with the trailing "/", else the path as given.
void WriteLastProjectFolder(const QString& path);
// Empty when missing or when the folder no longer exists.
QString ReadLastProjectFolder();
// The path up to and including its last "/" (empty when it has none).
void WriteLastImportFolder(const QString& path);
QString ReadLastImportFolder();

// The file type a data file dialog last used, as its 1-based index in the
// dialog's list of types, kept at the top level: "DataExpExt" for the series
// data view's save dialog, "DataImpExt" for the time-series table's save and
// load dialogs. 1 when missing or not a number.
inline constexpr const char* DataExportTypeValue = "DataExpExt";
inline constexpr const char* DataImportTypeValue = "DataImpExt";
int ReadFileTypeIndex(const QString& name);
void WriteFileTypeIndex(const QString& name, int index);

// Writes the list as "project0", "project1", ... (at most MaxRecentProjects)
// and removes the values a longer list left behind.
void WriteRecentProjects(const QStringList& projects);
// Replaces the list by the stored one; leaves it unchanged when nothing is
// stored. An entry that is no text is left out, and handed to odd when given.
void ReadRecentProjects(QStringList& projects, const std::function<void(const ERegistryError&)>& odd = nullptr);
// Puts the path first, drops its earlier occurrence and keeps at most
// MaxRecentProjects entries.
void AddRecentProject(QStringList& projects, const QString& path);
