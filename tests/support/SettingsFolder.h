#pragma once
// While it lives, the program's settings belong in a folder of the test's
// choice: XDG_CONFIG_HOME names it, and the settings look there at every
// read and write. The variable is as it was afterwards.

#include "EnvironmentVariable.h"

#include <QFile>
#include <QString>

class TSettingsFolder {
public:
  explicit TSettingsFolder(const QString& folder) : variable("XDG_CONFIG_HOME", QFile::encodeName(folder)) {}

private:
  TEnvironmentVariable variable;
};
