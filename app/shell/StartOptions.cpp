/*
 * Turns the command-line arguments into start options and builds the prefix of a batch run's
 * lines.
 */
#include "shell/StartOptions.h"

#include "shell/FormMain.h"

#include <QFileInfo>

TStartOptions ParseStartOptions(const QStringList& arguments) {
  TStartOptions options;
  if (arguments.isEmpty())
    return options;
  options.project = arguments[0];
  if (arguments[0] == "-r" && arguments.size() > 1) {
    options.run = true;
    options.project = arguments[1];
  }
  // With "-r", a path naming no regular file sets closeAtStart; without "-r", closeAtStart stays
  // false.
  if (QFileInfo(options.project).isFile())
    options.projectFound = true;
  else
    options.closeAtStart = options.run;
  return options;
}

QString StartProjectFullPath(const QString& project) {
  const QFileInfo file(project);
  // canonicalFilePath is empty when nothing exists at the path, so the absolute path is used
  // instead.
  const QString resolved = file.canonicalFilePath();
  return resolved.isEmpty() ? file.absoluteFilePath() : resolved;
}

QString BatchRunLead(const QString& project) {
  const QString program = QString(TFMain::ProgramName) + ": ";
  // An empty project leaves only the program's name.
  return project.isEmpty() ? program : program + StartProjectFullPath(project) + ": ";
}
