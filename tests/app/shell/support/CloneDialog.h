#pragma once
// The clone dialog answered as a teacher fills it in, and the save dialog
// that follows it answered with the name chosen for the clones.

#include "base/ScriptedModalCalls.h"
#include "shell/FormCloneProject.h"

#include <QCheckBox>
#include <QDialog>
#include <QSpinBox>
#include <QString>

namespace projecttest {

struct TCloneAnswers {
  int first = 1;
  int last = 3;
  int digits = 3;
  bool script = true;
  bool shortNames = true;
};

inline void AnswerCloneDialog(TScriptedModalCalls& calls, const TCloneAnswers& answers, const QString& chosen) {
  FCloneProject->En1->setValue(answers.first);
  FCloneProject->En2->setValue(answers.last);
  FCloneProject->Enn->setValue(answers.digits);
  FCloneProject->Erb->setChecked(answers.script);
  FCloneProject->Eff->setChecked(answers.shortNames);
  calls.dialogAnswers = {QDialog::Accepted};
  calls.fileAnswers = {chosen};
}

} // namespace projecttest
