#include "shell/CloneFiles.h"

TCloneNaming SplitCloneName(const QString& chosen) {
  TCloneNaming naming;
  const int slash = chosen.lastIndexOf('/');
  naming.folder = chosen.left(slash + 1);
  const int dot = chosen.lastIndexOf('.');
  if (dot > slash) {
    naming.stem = chosen.left(dot);
    naming.extension = chosen.mid(dot);
  } else {
    naming.stem = chosen;
  }
  return naming;
}

QString CloneFileName(const TCloneNaming& naming, int n, int digits) {
  return naming.stem + QString::number(n).rightJustified(digits, '0') + naming.extension;
}

QString ShellQuote(const QString& text) {
  QString quoted = text;
  quoted.replace('\'', "'\\''");
  return '\'' + quoted + '\'';
}

QString CloneScript(const QString& program, const QStringList& clones) {
  // The clones may be named without their folder: the script runs them from
  // its own folder, wherever it is started from.
  QString script = "#!/bin/sh\ncd -- \"$(dirname -- \"$0\")\" || exit 1\n";
  // Every clone runs, whatever the one before it did; the script's own status
  // tells the teacher (or the scheduler) whether all of them did their work.
  script += "failed=0\n";
  for (const QString& clone : clones)
    script += ShellQuote(program) + " -r " + ShellQuote(clone) + " || failed=1\n";
  return script + "exit $failed\n";
}
