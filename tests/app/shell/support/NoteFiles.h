#pragma once
// Replacement notes as anyone who can list a project's folder can write them
// (the program's layout, with the identities of the files as they stand), and
// the bytes the process has read, which is what a note may cost an open.

#include "shell/EarlierSteps.h"
#include "shell/StepFiles.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace notefiles {

// Bytes the process has read so far; -1 where the system does not tell.
inline int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:")
      return value;
  return -1;
}

inline std::string Hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The title and the line of the new series' first step, as the notes of
// earlier builds have them: they name no hidden names, their files were
// removed at their own names.
inline std::string NoteHead(int firstStep, uint64_t firstStepFile) {
  return "Kestovar step series 1\nfirst " + std::to_string(firstStep) + " " + Hex16(firstStepFile) + "\n";
}

// The line of a note that names the step file of the project and its side
// file with their identities now.
inline std::string NoteLine(const QString& project, int step) {
  const QString stepFile = StepFileName(project, step);
  return std::to_string(step) + " " + Hex16(TEarlierSteps::FileIdentity(stepFile)) + " " +
         Hex16(TEarlierSteps::FileIdentity(stepFile.chopped(4) + ".hex")) + "\n";
}

inline void WriteText(const QString& path, const std::string& text) {
  std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << text;
}

} // namespace notefiles
