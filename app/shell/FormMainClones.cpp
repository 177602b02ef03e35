// The main window's clone command: numbered copies of the open project and the
// shell script that runs each of them unattended.
#include "shell/FormMain.h"

#include "base/Utf8Text.h"
#include "base/WholeFile.h"

#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "gis/GIS.h"
#include "model/FormModel.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"
#include "shell/CloneFiles.h"
#include "shell/CloneSet.h"
#include "shell/EarlierSteps.h"
#include "shell/FormCloneProject.h"
#include "shell/FormInfo.h"
#include "shell/StepFiles.h"
#include "base/ModalCalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QCheckBox>

namespace {

bool CopyReplacing(const QString& from, const QString& to, QString& why) {
  // A FIFO or a device would hold the copy in open() or read for good.
  if (!QFileInfo(from).isFile()) {
    why = Text("не является обычным файлом");
    return false;
  }
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    why = source.errorString();
    return false;
  }
  return WriteWholeFile(to, source.readAll(), why);
}

QString SideFileOf(const QString& project) {
  return QString::fromStdString(LatticeSideFileName(ProjectFileBase(project.toStdString())));
}

QString ClonesNotWritten() { return Text("Клоны не записаны, файлы на диске остались прежними."); }

// What a refused command tells: which clone and why.
QString CloneRefusalText(const TCloneSet::TRefusal& refusal) {
  const QString why = QString::fromStdString(refusal.why);
  switch (refusal.problem) {
  case TCloneSet::TProblem::OwnProject:
    return Text("Клон") + " \"" + refusal.clone + "\" " +
           Text("совпадает с открытым проектом или с его файлом решетки") + " \"" + refusal.other + "\".\n" +
           ClonesNotWritten() + "\n" + Text("Выберите для клонов другое имя.");
  case TCloneSet::TProblem::HeldElsewhere:
    return Text("Проект уже открыт в другом окне программы: ") + refusal.clone + (why.isEmpty() ? "" : "\n" + why) +
           "\n" + ClonesNotWritten();
  case TCloneSet::TProblem::NoLock:
    return Text("Ошибка записи в файл.") + "\n" + refusal.clone + ": " + why + "\n" + ClonesNotWritten();
  default:
    return Text("Ошибка записи в файл.") + "\n" + refusal.clone + ": " + Text("не является обычным файлом") + "\n" +
           ClonesNotWritten();
  }
}

// Clones named in a message: a few, then how many more.
QString ListOfClones(const QStringList& clones) {
  constexpr int shown = 5;
  QString list = clones.mid(0, shown).join("\n");
  if (clones.size() > shown)
    list += "\n" + Text("и еще") + " " + QString::number(clones.size() - shown);
  return list;
}

} // namespace

bool TFMain::CopyClone(const QString& from, const QString& to, const QString& toSideFile) {
  QString why;
  bool copied = CopyReplacing(from, to, why);
  // A running or paused project continues from its lattice side file: every
  // clone needs its own copy, or it would reload as stopped.
  if (copied && QFileInfo::exists(SideFileOf(from)))
    copied = CopyReplacing(SideFileOf(from), toSideFile, why);
  if (!copied)
    ShowErrorMessage(this, Text("Не удалось скопировать проект в файл") + " \"" + to + "\": " + why + "\n" +
                               ClonesNotWritten());
  return copied;
}

bool TFMain::TakeClones(TCloneSet& clones) {
  if (const TCloneSet::TRefusal refusal = clones.Take(FProjectFileName, FProjectLock.get())) {
    ShowErrorMessage(this, CloneRefusalText(refusal));
    return false;
  }
  const QStringList existing = clones.Existing();
  if (existing.isEmpty())
    return true;
  // A clone of an earlier set may hold a class's results.
  return ModalCalls().Message(this, QMessageBox::Question, Text("Сообщение"),
                              Text("Эти клоны уже есть:") + "\n" + ListOfClones(existing) + "\n" + Text("Заменить их?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TFMain::WriteClones(TCloneSet& clones, const QStringList& names, int digits, int first) {
  for (int i = 0; i < names.size(); ++i) {
    if (i == 0) {
      // The project writer takes the clone's lock itself; the window keeps
      // its own project and its own lock.
      clones.Lend(0);
      const bool written = WriteProjectShowingProgress(names[0]);
      if (const TCloneSet::TRefusal refusal = clones.TakeBack(0)) {
        if (written)
          ShowErrorMessage(this, CloneRefusalText(refusal));
        return false;
      }
      if (!written)
        return false;
      continue;
    }
    if (FInfo)
      FInfo->ShowText(Text("копирование") + ": " + QString::number(first + i).rightJustified(digits, '0'),
                      Text("Сохранение данных"), this);
    if (!CopyClone(names[0], names[i], clones.SideFileOf(i)))
      return false;
  }
  return true;
}

void TFMain::MISaveClonesClick() {
  if (!FCloneProject || !FGis || ProjectBusy())
    return;
  const bool ownModified = ProjectModified();
  if (ModalCalls().ExecDialog(FCloneProject) != QDialog::Accepted)
    return;
  const int first = FCloneProject->En1->value();
  const int last = FCloneProject->En2->value();
  const int digits = FCloneProject->Enn->value();
  const bool withScript = FCloneProject->Erb->isChecked();
  const bool shortNames = FCloneProject->Eff->isChecked();
  const QString chosen = ModalCalls().SaveFileName(this, TSettingsGuard::Read(ReadLastProjectFolder, QString()),
                                                   FDialogFilter, ProjectExtension);
  if (chosen.isEmpty())
    return;

  const TCloneNaming naming = SplitCloneName(chosen);
  QStringList names;
  QStringList scriptNames;
  for (int n = first; n <= last; ++n) {
    names.append(CloneFileName(naming, n, digits));
    scriptNames.append(shortNames ? QFileInfo(names.last()).fileName() : names.last());
  }
  // Each clone runs and saves its steps beside itself like any project, so
  // its name takes the save dialog's bound, and is no name a step file of
  // another project could have: once a clone stores a step counter, it would
  // open as that project.
  for (const QString& name : names) {
    if (!NameFitsBesideItself(name))
      return;
    if (NamedLikeAStep(name)) {
      ShowErrorMessage(this, Text("Клон") + " \"" + name + "\" " +
                                 Text("назван как шаг расчета: \"_\" и не менее четырех цифр перед расширением.") +
                                 "\n" + ClonesNotWritten() + "\n" +
                                 Text("Выберите для клонов другое имя или меньше цифр в номере."));
      return;
    }
  }
  TCloneSet clones(names);
  if (!TakeClones(clones))
    return;
  // All or nothing: a set that cannot be written whole, its script included,
  // leaves every clone as it was.
  bool complete = WriteClones(clones, names, digits, first);
  if (complete && withScript)
    complete = WriteCloneScript(naming.folder + CloneScriptName, scriptNames);
  if (complete) {
    // Each clone is a project of its own now: a note of an earlier run of a
    // project under its name is no longer its own.
    for (const QString& name : names)
      TEarlierSteps::DropNote(name);
    clones.Commit();
  } else if (const QStringList left = clones.RollBack(); !left.isEmpty())
    ShowErrorMessage(this, Text("Не удалось вернуть прежние файлы клонов:") + "\n" + left.join("\n"));
  if (FInfo)
    FInfo->hide();
  // The clones were written, the project's own file was not: its changes
  // still wait for the save question.
  FModified = ownModified;
}

bool TFMain::WriteCloneScript(const QString& path, const QStringList& clones) {
  QString why;
  if (!WriteWholeFile(path, CloneScript(QCoreApplication::applicationFilePath(), clones).toUtf8(), why)) {
    ShowErrorMessage(this, Text("Не удалось записать файл") + " \"" + path + "\": " + why + "\n" + ClonesNotWritten());
    return false;
  }
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
  return true;
}
