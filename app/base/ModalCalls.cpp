/*
 * Keeps the modal calls in force: the installed ones if any, otherwise a Qt implementation. It
 * also keeps a single "nobody to answer" query together with its owner. The base class's default
 * calls reduce titled, typed, multi-file and font-with-colour requests to the plain calls.
 * ShowErrorMessage routes through ModalCalls, so installed calls see it too.
 */
#include "base/ModalCalls.h"

#include "base/QtModalCalls.h"

namespace {

TModalCalls* InstalledCalls = nullptr;

const void* NobodyToAnswerOwner = nullptr;
std::function<bool()> NobodyToAnswerQuery;

} // namespace

TModalCalls& ModalCalls() {
  // A function-local static, made on the first call.
  static TQtModalCalls qtCalls;
  return InstalledCalls ? *InstalledCalls : qtCalls;
}

void SetModalCalls(TModalCalls* calls) { InstalledCalls = calls; }

// With no query installed the answer is false: somebody is taken to be there.
bool NobodyToAnswer() { return NobodyToAnswerQuery && NobodyToAnswerQuery(); }

void InstallNobodyToAnswer(const void* owner, std::function<bool()> query) {
  // Only one query is kept, and installing replaces the previous owner and query.
  NobodyToAnswerOwner = owner;
  NobodyToAnswerQuery = std::move(query);
}

void RemoveNobodyToAnswer(const void* owner) {
  // Only the installing owner can remove the query. A stale owner's call leaves a newer one in
  // place.
  if (NobodyToAnswerOwner != owner)
    return;
  NobodyToAnswerOwner = nullptr;
  NobodyToAnswerQuery = nullptr;
}

QStringList TModalCalls::OpenFileNames(QWidget* parent, const QString& folder, const QString& filter) {
  const QString file = OpenFileName(parent, folder, filter);
  // A cancelled choice gives an empty list, not a list holding an empty name.
  return file.isEmpty() ? QStringList() : QStringList{file};
}

QString TModalCalls::OpenFileTitled(QWidget* parent, const QString&, const QString& folder, const QString& filter,
                                    const QString&) {
  return OpenFileName(parent, folder, filter);
}

QString TModalCalls::SaveFileTitled(QWidget* parent, const QString&, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix) {
  return SaveFileName(parent, folder, filter, defaultSuffix);
}

TFileChoice TModalCalls::OpenFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                                        int filterIndex) {
  // The offered type comes back unchanged.
  return {OpenFileName(parent, folder, filter), filterIndex};
}

TFileChoice TModalCalls::SaveFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                                        const QString& defaultSuffix, int filterIndex) {
  return {SaveFileName(parent, folder, filter, defaultSuffix), filterIndex};
}

std::optional<TFontChoice> TModalCalls::ChooseFontColour(QWidget* parent, const TFontChoice& initial) {
  const std::optional<QFont> font = ChooseFont(parent, initial.font);
  if (!font)
    return std::nullopt;
  // The colour stays the initial one, because the plain font dialog offers no colour.
  return TFontChoice{*font, initial.colour};
}

void ShowErrorMessage(QWidget* parent, const QString& text) {
  // Goes through ModalCalls, so installed calls receive it instead of a real box.
  ModalCalls().Message(parent, QMessageBox::Critical, QString::fromUtf8("Ошибка"), text, QMessageBox::Ok);
}
