#pragma once
// While it lives, the program's settings belong in a folder under a regular
// file: no folder can be made there, so no setting can be written, for root
// too.

#include "SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

class TUnwritableSettings {
public:
  TUnwritableSettings() {
    QFile plain(dir.filePath("plain"));
    plain.open(QIODevice::WriteOnly);
    scope = std::make_unique<TSettingsFolder>(Folder());
  }
  TUnwritableSettings(const TUnwritableSettings&) = delete;
  TUnwritableSettings& operator=(const TUnwritableSettings&) = delete;

  // The settings folder (XDG_CONFIG_HOME) of a program run this way.
  QString Folder() const { return dir.filePath("plain/config"); }
  // The settings file that cannot be written.
  QString File() const { return Folder() + "/Orvalen/Kestovar.conf"; }

private:
  QTemporaryDir dir;
  std::unique_ptr<TSettingsFolder> scope;
};
