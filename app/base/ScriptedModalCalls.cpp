/*
 * Answers the modal calls from the prepared queues of TScriptedModalCalls and records each call's
 * arguments, so tests can drive code that would otherwise wait for a user. Each call records first
 * and then takes at most one answer from its queue. Several calls share a queue by delegating: the
 * save, titled and directory calls all take names from fileAnswers.
 */
#include "base/ScriptedModalCalls.h"

namespace {

// The answer of a box closed without choosing: Cancel if it is offered, else No, else Ok, else
// NoButton, so Yes|No gives No.
QMessageBox::StandardButton CancelAnswer(QMessageBox::StandardButtons buttons) {
  for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
    if (buttons.testFlag(b))
      return b;
  return QMessageBox::NoButton;
}

// The next prepared answer; an empty queue answers "cancelled".
template <class T> std::optional<T> NextAnswer(std::deque<std::optional<T>>& answers) {
  if (answers.empty())
    return std::nullopt;
  std::optional<T> answer = answers.front();
  answers.pop_front();
  return answer;
}

} // namespace

void TScriptedModalCalls::Notice(QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // Recorded like a message, with NoButton since a notice asks nothing.
  notices.push_back({icon, caption, text, QMessageBox::NoButton});
}

QMessageBox::StandardButton TScriptedModalCalls::Message(QWidget*, QMessageBox::Icon icon, const QString& caption,
                                                         const QString& text, QMessageBox::StandardButtons buttons) {
  // Recorded before answering, so a call that gets the cancel answer still shows up in messages.
  messages.push_back({icon, caption, text, buttons});
  if (messageAnswers.empty())
    return CancelAnswer(buttons);
  QMessageBox::StandardButton answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

std::optional<QString> TScriptedModalCalls::InputBox(QWidget*, const QString& caption, const QString& prompt,
                                                     const QString& text) {
  inputs.push_back({caption, prompt, text});
  if (inputAnswers.empty())
    return std::nullopt;
  // A queued std::nullopt cancels, while a queued empty string is an accepted empty entry; either
  // way the entry is used up.
  bool given = inputAnswers.front().has_value();
  QString typed = given ? *inputAnswers.front() : QString();
  inputAnswers.pop_front();
  if (!given)
    return std::nullopt;
  return typed;
}

QString TScriptedModalCalls::OpenFileName(QWidget*, const QString& folder, const QString&) {
  // fileFolders collects the folder of every single-file call, since the save, titled and typed
  // calls all end here.
  fileFolders.push_back(folder);
  if (fileAnswers.empty())
    return QString();
  QString answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

QStringList TScriptedModalCalls::OpenFileNames(QWidget*, const QString& folder, const QString& filter) {
  fileFolders.push_back(folder);
  fileListFilters.push_back(filter);
  if (fileListAnswers.empty())
    return {};
  QStringList answer = fileListAnswers.front();
  fileListAnswers.pop_front();
  return answer;
}

QString TScriptedModalCalls::SaveFileName(QWidget* parent, const QString& folder, const QString& filter,
                                          const QString&) {
  return OpenFileName(parent, folder, filter);
}

QString TScriptedModalCalls::OpenFileTitled(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter, const QString& defaultSuffix) {
  fileDialogs.push_back({caption, defaultSuffix});
  return OpenFileName(parent, folder, filter);
}

QString TScriptedModalCalls::SaveFileTitled(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter, const QString& defaultSuffix) {
  fileDialogs.push_back({caption, defaultSuffix});
  // Adds one fileDialogs entry here and one fileFolders entry by way of SaveFileName and
  // OpenFileName.
  return SaveFileName(parent, folder, filter, defaultSuffix);
}

TFileChoice TScriptedModalCalls::OpenFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                                                int filterIndex) {
  fileTypeOffers.push_back(filterIndex);
  // The name and the type come from separate queues, so a cancelled (empty) name still uses up a
  // type answer if one is queued.
  TFileChoice choice{OpenFileName(parent, folder, filter), filterIndex};
  if (!fileTypeAnswers.empty()) {
    choice.filterIndex = fileTypeAnswers.front();
    fileTypeAnswers.pop_front();
  }
  return choice;
}

TFileChoice TScriptedModalCalls::SaveFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                                                const QString&, int filterIndex) {
  // The save and open typed calls share both queues and the fileTypeOffers record.
  return OpenFileOfType(parent, folder, filter, filterIndex);
}

int TScriptedModalCalls::ExecDialog(QDialog* dialog) {
  dialogs.push_back(dialog);
  // An empty queue answers Rejected, the cancel result of a dialog.
  if (dialogAnswers.empty())
    return QDialog::Rejected;
  int answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  return answer;
}

bool TScriptedModalCalls::OpenUrl(const QUrl& url) {
  urls.push_back(url);
  return urlsOpen;
}

std::optional<QColor> TScriptedModalCalls::ChooseColour(QWidget* /*parent*/, const QColor& initial) {
  colourStarts.push_back(initial);
  return NextAnswer(colourAnswers);
}

std::optional<QFont> TScriptedModalCalls::ChooseFont(QWidget* /*parent*/, const QFont& initial) {
  fontStarts.push_back(initial);
  return NextAnswer(fontAnswers);
}

std::optional<TFontChoice> TScriptedModalCalls::ChooseFontColour(QWidget* parent, const TFontChoice& initial) {
  // Only the initial colour is recorded here; ChooseFont records the font in fontStarts and also
  // takes the fontAnswers entry.
  fontColourStarts.push_back(initial.colour);
  const std::optional<QFont> font = ChooseFont(parent, initial.font);
  // A cancelled font ends the call without touching fontColourAnswers.
  if (!font)
    return std::nullopt;
  const std::optional<QColor> colour = NextAnswer(fontColourAnswers);
  // A queued std::nullopt and an empty queue both keep the initial colour.
  return TFontChoice{*font, colour.value_or(initial.colour)};
}

void TScriptedModalCalls::SetClipboardImage(const QImage& image) { clipboardImages.push_back(image); }

QString TScriptedModalCalls::ExistingDirectory(QWidget* parent, const QString& caption, const QString& folder) {
  (void)caption;
  // Folders come from the same queue as file names.
  return OpenFileName(parent, folder, QString());
}
