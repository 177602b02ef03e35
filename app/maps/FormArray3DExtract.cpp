/*
 * A dialog that moves a box of cells of a three-dimensional array to or from a text file.
 * SetDirection picks export (0) or import and sets the label and title to match. The caller hands
 * it the array, and FormShow sets every range to the whole array before the modal run. BokClick
 * passes the 0-based bounds, the format index and the file name to ExportText or ImportText,
 * records the outcome for Transferred and reports a failure. The file field starts from the last
 * import folder setting, and a browsed file is written back to that setting.
 */
#include "maps/FormArray3DExtract.h"

#include "base/ModalCalls.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "gis/GArray3D.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The single instance that Array3DExtractForm makes and DestroyArray3DExtract deletes.
TFArray3DExtract* theArray3DExtract = nullptr;
const QString kExtractFileFilter = QStringLiteral("Текст (*.txt);;Все файлы (*.*)");

// Cell bounds in the dialog are 1-based, so the least value is 1; FormShow sets the maxima.
QSpinBox* MakeExtractBound(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setMinimum(1);
  return box;
}
} // namespace

TFArray3DExtract::TFArray3DExtract(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Извлеч данные"));
  auto* layout = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  Lfname = new QLabel(this);
  // The field also serves as the starting place of the browse dialog.
  Efile = new QLineEdit(TSettingsGuard::Read(ReadLastImportFolder, QString()), this);
  // A double-click on the field opens the browse dialog (see eventFilter).
  Efile->installEventFilter(this);
  Bbrowse = new QPushButton(QStringLiteral("..."), this);
  fileRow->addWidget(Lfname);
  fileRow->addWidget(Efile);
  fileRow->addWidget(Bbrowse);
  layout->addLayout(fileRow);
  // The selected index goes to ExportText or ImportText unchanged as the format.
  CBtype = new QComboBox(this);
  CBtype->addItems({QStringLiteral("таблица значений"), QStringLiteral("пары - (индексы, значение)"),
                    QStringLiteral("пары - (координаты, значение)")});
  CBtype->setCurrentIndex(0);
  layout->addWidget(CBtype);

  auto* range = new QGroupBox(QStringLiteral("Диапазон ячеек"), this);
  auto* grid = new QGridLayout(range);
  Ez1 = MakeExtractBound(range);
  Ez2 = MakeExtractBound(range);
  Ey1 = MakeExtractBound(range);
  Ey2 = MakeExtractBound(range);
  Ex1 = MakeExtractBound(range);
  Ex2 = MakeExtractBound(range);
  const auto addRow = [&](int row, const QString& caption, QSpinBox* from, QSpinBox* to) {
    grid->addWidget(new QLabel(caption, range), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("с"), range), row, 1);
    grid->addWidget(from, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("по"), range), row, 3);
    grid->addWidget(to, row, 4);
  };
  // The ranges are laid out in z, y, x order: layers first, then rows, then columns.
  addRow(0, QStringLiteral("Слои:"), Ez1, Ez2);
  addRow(1, QStringLiteral("Строки:"), Ey1, Ey2);
  addRow(2, QStringLiteral("Столбцы:"), Ex1, Ex2);
  layout->addWidget(range);

  auto* buttons = new QHBoxLayout;
  Bok = new QPushButton(QStringLiteral("Ok"), this);
  Bcancel = new QPushButton(QStringLiteral("Отмена"), this);
  buttons->addWidget(Bok);
  buttons->addWidget(Bcancel);
  layout->addLayout(buttons);
  connect(Bbrowse, &QPushButton::clicked, this, &TFArray3DExtract::BbrowseClick);
  connect(Bok, &QPushButton::clicked, this, &TFArray3DExtract::BokClick);
  connect(Bcancel, &QPushButton::clicked, this, &TFArray3DExtract::BcancelClick);
  // Starts with the export label and title until the caller chooses a direction.
  SetDirection(0);
}

// 0 means export; any other value means import.
void TFArray3DExtract::SetDirection(int value) {
  direction = value;
  Lfname->setText(direction == 0 ? QStringLiteral("в файл") : QStringLiteral("из файла"));
  setWindowTitle(direction == 0 ? QStringLiteral("Экспортировать данные") : QStringLiteral("Импортировать данные"));
}

// Clears the transfer result. With an array set, every range covers the whole array, from 1 to its
// count. With a count of 0 the last box, whose minimum is 1, clamps the 0 to 1. Without an array
// the boxes keep their previous values.
void TFArray3DExtract::FormShow() {
  transferred = false;
  if (!array)
    return;
  const auto cover = [](QSpinBox* first, QSpinBox* last, int count) {
    for (QSpinBox* box : {first, last})
      box->setMaximum(std::max(1, count));
    first->setValue(1);
    last->setValue(count);
  };
  cover(Ex1, Ex2, array->GetNX());
  cover(Ey1, Ey2, array->GetNY());
  cover(Ez1, Ez2, array->GetNZ());
}

// A double-click on the file field browses and is consumed; every other event goes to the base
// filter.
bool TFArray3DExtract::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Efile && event->type() == QEvent::MouseButtonDblClick) {
    BbrowseClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Export asks for a file to save and import for one to open, both with txt as the default suffix.
// Cancelling leaves the field and the setting as they were.
void TFArray3DExtract::BbrowseClick() {
  const QString folder = Efile->text();
  const QString suffix = QStringLiteral("txt");
  const QString fileName =
      direction == 0
          ? ModalCalls().SaveFileTitled(this, QStringLiteral("Сохранить в файл"), folder, kExtractFileFilter, suffix)
          : ModalCalls().OpenFileTitled(this, QStringLiteral("Загрузить из файла"), folder, kExtractFileFilter, suffix);
  if (fileName.isEmpty())
    return;
  Efile->setText(fileName);
  // The folder setting keeps the chosen file's folder: it is handed the file.
  TSettingsGuard::Write([&] { WriteLastImportFolder(fileName); });
}

// Converts the 1-based bounds to 0-based and does not reorder them here. An import fills why
// itself, while an export failure gets its message here. The dialog ends with 1 whether or not the
// transfer worked, and also when there is no array, so callers read Transferred and not the
// result.
void TFArray3DExtract::BokClick() {
  transferred = false;
  if (array) {
    const std::string fileName = Efile->text().toStdString();
    const int x1 = Ex1->value() - 1, y1 = Ey1->value() - 1, z1 = Ez1->value() - 1;
    const int x2 = Ex2->value() - 1, y2 = Ey2->value() - 1, z2 = Ez2->value() - 1;
    std::string why;
    if (direction == 0) {
      transferred = array->ExportText(x1, y1, z1, x2, y2, z2, CBtype->currentIndex(), fileName);
      if (!transferred)
        why = "Не удалось записать файл " + fileName;
    } else {
      transferred = array->ImportText(x1, y1, z1, x2, y2, z2, CBtype->currentIndex(), fileName, why);
    }
    // A transfer that failed says so: the user would otherwise trust a file
    // that was never written or values that were never read.
    if (!transferred)
      ShowErrorMessage(this, QString::fromStdString(why));
  }
  done(1);
}

// Created on the first call and kept until DestroyArray3DExtract.
TFArray3DExtract* Array3DExtractForm() {
  if (!theArray3DExtract)
    theArray3DExtract = new TFArray3DExtract();
  return theArray3DExtract;
}

void DestroyArray3DExtract() {
  delete theArray3DExtract;
  theArray3DExtract = nullptr;
}
