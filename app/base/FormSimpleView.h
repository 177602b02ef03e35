#pragma once
// TFSimpleView: the base of every MDI view window. It gives each window its kind,
// a window id unique while the program runs, the user's and the automatic
// caption, the report settings and the modified flag, and the operations through
// which the main window saves, loads, refreshes, copies, exports and zooms all
// view windows alike.

#include "base/WindowKind.h"

#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QAction;
class TFMain;
class TTagStream;

class TFSimpleView : public QWidget {
  Q_OBJECT

public:
  // A receiver of the window's key presses.
  using TKeyHook = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;

  TFSimpleView(TFMain* mainWindow, QWidget* owner);
  ~TFSimpleView() override;

  int Tag() const { return FTag; }
  TFMain* MainWindow() const { return FMainWindow; }
  int32_t WindowId() const { return FWindowId; }
  const QString& ReportTitle() const { return FReportTitle; }
  void SetReportTitle(const QString& title) { FReportTitle = title; }
  const QString& UserCaption() const { return FUserCaption; }
  void SetUserCaption(const QString& caption) { FUserCaption = caption; }
  const QString& AutoCaption() const { return FAutoCaption; }
  bool InReport() const { return FInReport; }
  void SetInReport(bool inReport) { FInReport = inReport; }
  bool ViewModified() const { return FViewModified; }
  void SetViewModified(bool modified) { FViewModified = modified; }
  void SetKeyHook(TKeyHook hook) { FKeyHook = std::move(hook); }

  // The id the next window of this run gets.
  static int32_t NextWindowId();

  // The window record (group 1100); subclasses call the base first and then
  // select their own record group.
  virtual void SaveToStream(TTagStream* stream);
  virtual void LoadFromStream(TTagStream* stream);
  // The window's record as SaveToStream writes it, without what only arranges
  // the window on the screen (its placement and the caption it shows now) or
  // shows it from another side (WritingSettingsImage):
  // two images differ exactly when the project would store other contents or
  // settings of the window. Empty when the window cannot write its record.
  std::vector<uint8_t> SettingsImage();
  // A window that a pick in a 3D view opens and fills, while the user set
  // nothing of it (its caption, its report title or its place in the report):
  // picking only looks, so neither the window nor what it shows is a change.
  bool OnlyShowsAPick() const { return ShowsPicks() && FUserCaption.isEmpty() && FReportTitle.isEmpty() && FInReport; }
  // Subclasses reload and redraw their content first and end with this caption rule.
  virtual void Refresh();
  virtual void CopyToClipboard() = 0;
  // Writes the window's picture as a BMP file of that name, whole or not at
  // all; a window without a picture writes nothing. False when the file could
  // not be written, why then holding the system's reason.
  virtual bool SaveBitmap(const QString& fileName, QString& why) = 0;
  // The picture the copy operation takes, at the window's present size; null
  // for a window without one.
  virtual QImage Picture() { return QImage(); }
  // The picture for print: the window laid out with a client area of the given
  // size and drawn scale times finer, whatever size it has on the screen now.
  virtual QImage PrintPicture(QSize clientSize, int scale);
  // The client size of the window's normal (restored) state, also while it is
  // maximised or minimised.
  QSize NormalClientSize() const;
  // SaveBitmap as the window shows in its normal (restored) state, also while
  // it is maximised or minimised.
  bool SaveNormalBitmap(const QString& fileName, QString& why);
  virtual void ZoomIn() {}
  virtual void ZoomOut() {}

  // The MDI area opens and cascades a window at its hint: the view's own size
  // (its design size until the user resizes it), never below what its layout needs.
  QSize sizeHint() const override;

  // The view's popup menu; subclasses may add their items.
  QMenu* PMSimpleView = nullptr;
  QAction* PMICaption = nullptr;

public slots:
  void PMICaptionClick();

protected:
  // Lays the window out at another size until the scope ends, also when it is
  // hidden; the normal client size it keeps does not follow.
  class TTemporarySize {
  public:
    TTemporarySize(TFSimpleView* view, QSize size);
    ~TTemporarySize();
    TTemporarySize(const TTemporarySize&) = delete;
    TTemporarySize& operator=(const TTemporarySize&) = delete;

  private:
    TFSimpleView* view;
    QSize old;
    QPointer<QLayout> frameLayout;
  };

  // Each constructor overwrites the kind its base set.
  void SetTag(int kind) { FTag = kind; }
  // SaveToStream is writing the settings image: subclasses leave out how the
  // window is being looked at (a turn, a zoom, a shift, a pick), which the
  // project keeps but which is no change worth a question.
  bool WritingSettingsImage() const { return FWritingSettingsImage; }
  // The windows that picks open say so.
  virtual bool ShowsPicks() const { return false; }
  void SetAutoCaption(const QString& caption) { FAutoCaption = caption; }
  virtual void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

private:
  int FTag = WindowKindSimpleView;
  TFMain* FMainWindow;
  int32_t FWindowId;
  QString FReportTitle;
  QString FUserCaption;
  QString FAutoCaption;
  bool FInReport = true;
  bool FViewModified = false;
  // SaveToStream writes the settings image rather than the project's record.
  bool FWritingSettingsImage = false;
  QSize FNormalClientSize;
  int FTemporarySizes = 0;
  void NoteNormalClientSize();
  TKeyHook FKeyHook;
};
