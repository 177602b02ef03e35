/*
 * Carries out each modal call with a real Qt dialog or desktop service, turning a cancelled dialog
 * into an empty string, std::nullopt or the offered filter index. Message and InputBox run their
 * dialog's own event loop and return when it closes, while Notice shows a box and returns at once.
 * The typed file calls keep the filter as a ';;'-separated list and translate between its 1-based
 * index and the entry Qt selects. OpenUrl asks xdg-mime whether a local file has a program before
 * handing it to the desktop opener.
 */
#include "base/QtModalCalls.h"

#include "base/CaptionWidth.h"
#include "base/FontColourDialog.h"

#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFontDialog>
#include <QGuiApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

QMessageBox::StandardButton TQtModalCalls::Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                                   const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, parent);
  // exec() returns the value of the standard button that closed the box, so the cast hands back
  // which one was pressed.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TQtModalCalls::Notice(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // Allocated on the heap and deleted on close, so Notice can return while the box stays up, and
  // the rest of the program keeps taking input.
  auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

std::optional<QString> TQtModalCalls::InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                               const QString& text) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(text);
  FitWidthToCaption(dialog);
  // Cancel gives std::nullopt, so an accepted empty text stays distinct from no answer.
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.textValue();
}

QString TQtModalCalls::OpenFileName(QWidget* parent, const QString& folder, const QString& filter) {
  return OpenFileTitled(parent, QString(), folder, filter, QString());
}

QStringList TQtModalCalls::OpenFileNames(QWidget* parent, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, QString(), folder, filter);
}

QString TQtModalCalls::SaveFileName(QWidget* parent, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix) {
  return SaveFileTitled(parent, QString(), folder, filter, defaultSuffix);
}

QString TQtModalCalls::OpenFileTitled(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(defaultSuffix);
  // A cancelled dialog, or one accepted without a file, yields an empty name.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
}

QString TQtModalCalls::SaveFileTitled(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
}

namespace {

// The filter's types as the dialog lists them, and the one at a 1-based index
// (the first when the index is out of range).
QString FilterAt(const QString& filter, int filterIndex) {
  const QStringList types = filter.split(";;");
  // Example: with "A (*.a);;B (*.b)", index 2 gives "B (*.b)", and index 0 or 3 gives "A (*.a)".
  return types.value(filterIndex - 1, types.value(0));
}

// The inverse of FilterAt: the 1-based position of the chosen type, where an entry not in the list
// (indexOf gives -1) maps to 1.
int IndexOfFilter(const QString& filter, const QString& chosen) {
  return std::max(1, static_cast<int>(filter.split(";;").indexOf(chosen)) + 1);
}

// "txt" of "txt файлы (*.txt)"; empty for a type without one extension.
QString SuffixOf(const QString& type) {
  const int star = type.lastIndexOf("(*.");
  if (star < 0)
    return QString();
  // Example: "Pictures (*.png)" gives "png" once the closing parenthesis is chopped, while
  // "Pictures (*.png *.jpg)" leaves "png *.jpg", which the space rejects.
  const QString suffix = type.mid(star + 3).chopped(1);
  return suffix.contains('*') || suffix.contains(' ') ? QString() : suffix;
}

// A cancel returns an empty name with the offered index unchanged; an accept returns the first
// file and the type selected at that moment.
TFileChoice RunTypedDialog(QFileDialog& dialog, const QString& filter, int filterIndex) {
  dialog.selectNameFilter(FilterAt(filter, filterIndex));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {QString(), filterIndex};
  return {dialog.selectedFiles().first(), IndexOfFilter(filter, dialog.selectedNameFilter())};
}

} // namespace

TFileChoice TQtModalCalls::OpenFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                                          int filterIndex) {
  QFileDialog dialog(parent, QString(), folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  return RunTypedDialog(dialog, filter, filterIndex);
}

TFileChoice TQtModalCalls::SaveFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                                          const QString& defaultSuffix, int filterIndex) {
  QFileDialog dialog(parent, QString(), folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without extension gets the one of the chosen type.
  auto followType = [&dialog, defaultSuffix](const QString& type) {
    const QString suffix = SuffixOf(type);
    dialog.setDefaultSuffix(suffix.isEmpty() ? defaultSuffix : suffix);
  };
  // Applied before the dialog runs, so the offered type's suffix holds even if the user never
  // changes type.
  followType(FilterAt(filter, filterIndex));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
  return RunTypedDialog(dialog, filter, filterIndex);
}

// The caller builds and owns the dialog; this only runs it and returns its result code.
int TQtModalCalls::ExecDialog(QDialog* dialog) { return dialog->exec(); }

namespace {

// The desktop's program for a local file's type, as xdg-mime names it; empty
// when there is none. Qt's opener starts xdg-open and says yes whatever it
// finds, so the question is asked first.
bool HasProgramFor(const QString& fileName) {
  const QString query = QStandardPaths::findExecutable("xdg-mime");
  if (query.isEmpty())
    return true; // no way to ask: let the opener try
  const QString type = QMimeDatabase().mimeTypeForFile(fileName).name();
  QProcess process;
  process.start(query, {"query", "default", type});
  // Waits up to five seconds; on a timeout the query is killed and reaped, and the opener is
  // allowed to try.
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished();
    return true;
  }
  // xdg-mime prints the default program's name for the type, so no output means none is set.
  return !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool TQtModalCalls::OpenUrl(const QUrl& url) {
  // Only local files are checked; other URLs go straight to the desktop opener.
  if (url.isLocalFile() && !HasProgramFor(url.toLocalFile()))
    return false;
  return QDesktopServices::openUrl(url);
}

std::optional<QColor> TQtModalCalls::ChooseColour(QWidget* parent, const QColor& initial) {
  const QColor colour = QColorDialog::getColor(initial, parent);
  // getColor returns an invalid colour when the user cancels.
  if (!colour.isValid())
    return std::nullopt;
  return colour;
}

std::optional<QFont> TQtModalCalls::ChooseFont(QWidget* parent, const QFont& initial) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
  if (!ok)
    return std::nullopt;
  return chosen;
}

std::optional<TFontChoice> TQtModalCalls::ChooseFontColour(QWidget* parent, const TFontChoice& initial) {
  TFontColourDialog dialog(initial.font, initial.colour, parent);
  // Only an accepted dialog yields a choice, and the font and colour are read back from it
  // together.
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return TFontChoice{dialog.SelectedFont(), dialog.SelectedColour()};
}

void TQtModalCalls::SetClipboardImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

QString TQtModalCalls::ExistingDirectory(QWidget* parent, const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, caption, folder);
}
