/*
 * Finds the folders Qt would search for platform plugins and the platforms their plugins serve,
 * without the application object. PlatformPluginFolders puts the command-line option or its
 * variable first, then QT_PLUGIN_PATH's folders, Qt's plugin folder and the executable's folder.
 * InstalledPlatforms reads each library's metadata there and collects the declared keys of
 * platform plugins.
 */
#include "shell/platform/PlatformPlugins.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

namespace {

// Matched by prefix: an IID that only begins with this text counts too.
const char* const PlatformInterface = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

// The value of a command-line option of Qt's ("-name value" or "--name value").
QString OptionValue(const QStringList& arguments, const QString& name) {
  // An option in last place, with no value after it, is not matched; the first match wins.
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == "-" + name || arguments[i] == "--" + name)
      return arguments[i + 1];
  return {};
}

} // namespace

QStringList PlatformPluginFolders(const QStringList& arguments) {
  QStringList folders;
  const QString own = OptionValue(arguments, "platformpluginpath");
  // The option replaces the variable rather than adding to it.
  folders << (own.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH") : own);
  for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator()))
    if (!folder.isEmpty())
      folders << folder + "/platforms";
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  // What QCoreApplication::applicationDirPath gives, which needs the application object.
  folders << QFileInfo("/proc/self/exe").canonicalPath() + "/platforms";
  // With neither option nor variable, the first entry is empty.
  folders.removeAll(QString());
  // Keeps each first occurrence, so the search order stands.
  folders.removeDuplicates();
  return folders;
}

QByteArrayList InstalledPlatforms(const QStringList& folders) {
  QByteArrayList platforms;
  for (const QString& folder : folders) {
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      // Only files named like libraries have their metadata read.
      if (!QLibrary::isLibrary(file.fileName()))
        continue;
      // The plugin's metadata is read from the file, the plugin is not loaded.
      const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
      if (!metaData.value("IID").toString().startsWith(PlatformInterface))
        continue;
      // Keys are lowercased before the duplicate check, so "XCB" and "xcb" give one entry.
      for (const QJsonValue key : metaData.value("MetaData").toObject().value("Keys").toArray())
        if (!platforms.contains(key.toString().toLower().toUtf8()))
          platforms << key.toString().toLower().toUtf8();
    }
  }
  return platforms;
}
