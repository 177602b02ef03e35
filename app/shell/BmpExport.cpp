#include "shell/BmpExport.h"

#include "shell/StepFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString PadZeros(std::int32_t number, int width) {
  QString text = QString::number(number);
  while (text.size() < width)
    text.prepend('0');
  return text;
}

// Orders step numbers of any length without converting them.
bool StepBefore(const QString& a, const QString& b) {
  auto significant = [](const QString& digits) {
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == '0')
      ++first;
    return digits.mid(first);
  };
  const QString left = significant(a), right = significant(b);
  if (left.size() != right.size())
    return left.size() < right.size();
  return left < right;
}

// Where a file stands in its project's row: the project's name and the step
// number's digits (empty for the project file itself).
struct TStepPlace {
  QString project;
  QString digits;
};

TStepPlace StepPlaceOf(const QString& file) {
  TStepPlace place{file, QString()};
  if (StripStepNumber(place.project)) {
    // "_" and the digits went out right where the project's extension now starts.
    const qsizetype start = place.project.lastIndexOf('.') + 1;
    place.digits = file.mid(start, file.size() - place.project.size() - 1);
  }
  return place;
}

bool PlaceBefore(const TStepPlace& a, const TStepPlace& b) {
  if (a.project != b.project)
    return a.project < b.project;
  if (a.digits.isEmpty() || b.digits.isEmpty())
    return !a.digits.isEmpty() && b.digits.isEmpty();
  return StepBefore(a.digits, b.digits);
}

} // namespace

QString BmpExportFileName(const QString& folder, std::int32_t windowId, std::int32_t index) {
  return folder + "/f" + PadZeros(windowId, 3) + "_" + PadZeros(index, 4) + ".bmp";
}

QString FolderWriteRefusal(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat there;
  if (stat(path.constData(), &there) != 0)
    return qt_error_string(errno);
  if (!S_ISDIR(there.st_mode))
    return qt_error_string(ENOTDIR);
  // Adding a file takes the right to write the folder and to search it.
  if (access(path.constData(), W_OK | X_OK) != 0)
    return qt_error_string(errno);
  return {};
}

QStringList FindStepFiles(const QString& projectFileName) {
  if (projectFileName.isEmpty())
    return {};
  // A file named as a step is one only while it stores that step's counter:
  // another project may have been saved under the name.
  QStringList files;
  for (int step : StepNumbersBeside(projectFileName, 0, false))
    if (HoldsStepOf(projectFileName, step))
      files << StepFileName(projectFileName, step);
  return files;
}

QStringList InStepOrder(const QStringList& files) {
  std::vector<std::pair<TStepPlace, QString>> places;
  for (const QString& file : files)
    places.emplace_back(StepPlaceOf(file), file);
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return PlaceBefore(a.first, b.first); });
  QStringList ordered;
  for (const auto& [place, file] : places)
    ordered << file;
  return ordered;
}
