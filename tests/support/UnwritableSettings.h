#pragma once
// While it lives, the program's settings belong in a folder under a regular
// file: no folder can be made there, so no setting can be written, for root
// too. Settings objects made meanwhile look there.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

class TUnwritableSettings {
public:
  TUnwritableSettings() {
    QFile plain(dir.filePath("plain"));
    plain.open(QIODevice::WriteOnly);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder());
  }
  // Back where the settings were: the user's config folder, ~/.config where
  // the environment names none.
  ~TUnwritableSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config"));
  }
  TUnwritableSettings(const TUnwritableSettings&) = delete;
  TUnwritableSettings& operator=(const TUnwritableSettings&) = delete;

  // The settings folder (XDG_CONFIG_HOME) of a program run this way.
  QString Folder() const { return dir.filePath("plain/config"); }
  // The settings file that cannot be written.
  QString File() const { return Folder() + "/Orvalen/Kestovar.conf"; }

private:
  QTemporaryDir dir;
};
