/*
 * Declares the Qt-backed implementation of the TModalCalls calls. Each override shows a real
 * dialog or uses the desktop or clipboard, and its scripted counterpart answers the same calls
 * from queues instead.
 */
#pragma once
// The modal calls shown with Qt's own dialogs.

#include "base/ModalCalls.h"

class TQtModalCalls : public TModalCalls {
public:
  QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                      const QString& text, QMessageBox::StandardButtons buttons) override;
  // Returns as soon as the box is shown and gives no answer, unlike Message, which waits for a
  // button.
  void Notice(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) override;
  std::optional<QString> InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& text) override;
  QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& folder, const QString& filter,
                       const QString& defaultSuffix) override;
  QString OpenFileTitled(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                         const QString& defaultSuffix) override;
  QString SaveFileTitled(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                         const QString& defaultSuffix) override;
  QStringList OpenFileNames(QWidget* parent, const QString& folder, const QString& filter) override;
  // filterIndex counts from 1 in the ';;'-separated filter; the returned choice holds the type
  // selected when the dialog closed.
  TFileChoice OpenFileOfType(QWidget* parent, const QString& folder, const QString& filter, int filterIndex) override;
  TFileChoice SaveFileOfType(QWidget* parent, const QString& folder, const QString& filter,
                             const QString& defaultSuffix, int filterIndex) override;
  QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& folder) override;
  // Runs a dialog the caller built and returns its exec() code.
  int ExecDialog(QDialog* dialog) override;
  // False when a local file has no program to open it, or when the desktop opener fails.
  bool OpenUrl(const QUrl& url) override;
  std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial) override;
  std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
  std::optional<TFontChoice> ChooseFontColour(QWidget* parent, const TFontChoice& initial) override;
  void SetClipboardImage(const QImage& image) override;
};
