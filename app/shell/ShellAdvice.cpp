/*
 * Builds the advice parts of messages from translated pieces joined with single spaces.
 * RunACopyAdvice checks whether the project's lattice side file exists at the moment of the call
 * and, if so, names it to be copied along. RunACopySentence and EarlierSeriesAdvice build full
 * sentences on that phrase. EarlierSeriesAdvice and NoRoomHeading name the project's folder in
 * quotes.
 */
#include "shell/ShellAdvice.h"

#include "base/Utf8Text.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QFileInfo>

QString RunACopyAdvice(const QString& project, TCopyPlace place) {
  // The side file's name comes from the project's base name. Because its existence is checked on
  // each call, two calls can word the advice differently if the file appears or goes in between.
  const QFileInfo side(QString::fromStdString(LatticeSideFileName(ProjectFileBase(project.toStdString()))));
  QString copy = Text("скопируйте проект");
  if (side.exists())
    copy += " " + Text("и его файл решетки") + " \"" + side.fileName() + "\"";
  // For another folder, the wording agrees in number with one file or two. For another name, an
  // existing side file gets a note that its copy takes the same new name.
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
  // Only the first character is upper-cased, since the advice always begins with a lower-case
  // piece.
  sentence[0] = sentence[0].toUpper();
  return sentence;
}

namespace {

// The folder is made absolute, but links in it are not resolved.
QString FolderOf(const QString& project) { return "\"" + QFileInfo(project).absolutePath() + "\""; }

} // namespace

QString EarlierSeriesAdvice(TEarlierSteps::TObstacle obstacle, const QString& project, TAdviceReader reader) {
  using TObstacle = TEarlierSteps::TObstacle;
  // Full is tested before the reader is, so a window also gets the room advice, ending with saving
  // onto another disk.
  if (obstacle == TObstacle::Full)
    return Text("Освободите место на диске с папкой") + " " + FolderOf(project) + " " + Text("или") + " " +
           (reader == TAdviceReader::Shell
                ? RunACopyAdvice(project, TCopyPlace::OtherFolder) + "."
                : Text("приостановите расчет и сохраните проект на другом диске (\"Сохранить как\")."));
  if (reader == TAdviceReader::Window)
    return Text("Чтобы записывать шаги, приостановите расчет и сохраните проект под другим именем "
                "(\"Сохранить как\").");
  // A Kept series cannot be moved even by hand, so only a copy under another name is advised.
  if (obstacle == TObstacle::Kept)
    return Text("Переместить шаги прежнего расчета не выйдет и вручную; чтобы записать шаги нового расчета,") + " " +
           RunACopyAdvice(project, TCopyPlace::OtherName) + ".";
  return Text("Переместите шаги прежнего расчета из папки проекта или") + " " +
         RunACopyAdvice(project, TCopyPlace::OtherName) + ".";
}

QString NoRoomHeading(const QString& project) {
  return Text("На диске с папкой") + " " + FolderOf(project) + " " + Text("нет места:");
}
