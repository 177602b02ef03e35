#include "shell/ShellAdvice.h"

#include "base/Utf8Text.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QFileInfo>

QString RunACopyAdvice(const QString& project, TCopyPlace place) {
  const QFileInfo side(QString::fromStdString(LatticeSideFileName(ProjectFileBase(project.toStdString()))));
  QString copy = Text("скопируйте проект");
  if (side.exists())
    copy += " " + Text("и его файл решетки") + " \"" + side.fileName() + "\"";
  if (place == TCopyPlace::OtherFolder)
    copy +=
        " " + (side.exists() ? Text("в папку, куда их можно записать,") : Text("в папку, куда его можно записать,"));
  else if (side.exists())
    copy += " " + Text("под другим именем (у копии файла решетки то же новое имя с расширением \"hex\")");
  else
    copy += " " + Text("под другим именем");
  return copy + " " + Text("и запустите расчет копии");
}

QString RunACopySentence(const QString& project, TCopyPlace place) {
  QString sentence = RunACopyAdvice(project, place) + ".";
  sentence[0] = sentence[0].toUpper();
  return sentence;
}
