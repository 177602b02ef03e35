/*
 * A frame that shows several time series side by side in one grid. Row 0 holds the headers, column
 * 0 holds the time as plain seconds text, and each further column holds one series' values at the
 * merged times. TTimeCellDelegate shows and edits the time cells as text of the time code, and
 * copy, paste, save and load switch on textMode so that the grid's exchange hooks convert through
 * the same text. In editable mode, a click on the mark at the right of a time cell opens the
 * matching drop-down dialog, whose result is written back as seconds. Most commands first close
 * any open cell editor through EndTimeEdit.
 */
#include "plots/series/FrameEditTimeSeries.h"

#include "base/ModalCalls.h"
#include "data/TextConversion.h"
#include "data/TimeConversion.h"
#include "data/TimeSerie.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "maps/Stringgrids.h"
#include "plots/series/FormDate.h"
#include "plots/series/FormDateShift.h"
#include "plots/series/FormDateTime.h"
#include "plots/series/FormMonthSelector.h"
#include "plots/series/SeriesMerge.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace {

// The series and the grid hold seconds, while the date dialogs work in days.
constexpr double SecondsPerDay = 86400.0;
constexpr int TimePrecision = 6;
const char* const FileFilter = "txt файлы (*.txt);;dat файлы (*.dat);;все (*)";

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

QString ValueText(double value) { return QString::fromStdString(FloatToStrSep(value, ffGeneral, 6, 0)); }

// The header of a series: its label, and its unit after the separator when both exist.
QString SeriesHeader(const TTimeSerie& serie, const QString& separator) {
  const QString label = QString::fromStdString(serie.firstCaption);
  const QString unit = QString::fromStdString(serie.secondCaption);
  // For example, label "T" and unit "K" with the separator "\n" give two lines, and an empty label
  // gives just "K".
  if (!label.isEmpty() && !unit.isEmpty())
    return label + separator + unit;
  return label.isEmpty() ? unit : label;
}

} // namespace

// Shows the time column by the time code, edits its cells as that text, and
// draws the drop-down mark of the date dialog.
class TTimeCellDelegate : public QStyledItemDelegate {
public:
  // The delegate is parented to the frame, which deletes it together with itself.
  explicit TTimeCellDelegate(TFmEditTimeSeries& frame) : QStyledItemDelegate(&frame), frame(frame) {}

  // The delegate remembers the editor it made so that FinishEdit can commit and close it from
  // outside a view event.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    openEditor = QStyledItemDelegate::createEditor(parent, option, index);
    return openEditor;
  }

  // The editor is forgotten only when it is the one remembered, so a late destruction of an older
  // editor cannot clear a newer one.
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (editor == openEditor)
      openEditor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  // Time cells open with TimeText, the formatted text of the time code, instead of the stored
  // seconds.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && frame.IsTimeCell(index.column(), index.row()))
      line->setText(frame.TimeText(index.row()));
    else
      QStyledItemDelegate::setEditorData(editor, index);
  }

  // StoreTimeText parses the typed text back to seconds; text that isn't a time of the code leaves
  // the cell unchanged.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && frame.IsTimeCell(index.column(), index.row()))
      frame.StoreTimeText(index.row(), line->text());
    else
      QStyledItemDelegate::setModelData(editor, model, index);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // The mark is painted over the right edge of the cell after the normal painting, and only
    // where ShowsDropDownMark allows it.
    if (frame.ShowsDropDownMark() && frame.IsTimeCell(index.column(), index.row()))
      PaintDropDownMark(painter, option.rect);
  }

  // Stores what the open editor holds and closes it.
  void FinishEdit() const {
    // Does nothing when no editor is open, so every command can call it unconditionally.
    if (QWidget* editor = openEditor) {
      auto* self = const_cast<TTimeCellDelegate*>(this);
      // commitData and closeEditor are signals of the delegate. Emitting them makes the view store
      // and close the editor as if editing had ended normally. const_cast is needed because
      // FinishEdit is const.
      emit self->commitData(editor);
      emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The displayed text is formatted from the stored seconds, while the item itself keeps the raw
    // number.
    if (frame.IsTimeCell(index.column(), index.row()))
      option->text = frame.TimeText(index.row());
  }

private:
  static void PaintDropDownMark(QPainter* painter, const QRect& cell) {
    // The strip covers the last DropDownWidth pixels of the cell; right() is inclusive, hence the
    // +1.
    const QRect mark(cell.right() - TFmEditTimeSeries::DropDownWidth + 1, cell.top(), TFmEditTimeSeries::DropDownWidth,
                     cell.height());
    painter->save();
    painter->fillRect(mark, QColor(0xC0, 0xC0, 0xC0));
    const QPoint centre = mark.center();
    // A small downward triangle, 6 pixels wide, centred in the strip.
    const QPolygon arrow({centre + QPoint(-3, -1), centre + QPoint(3, -1), centre + QPoint(0, 2)});
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    painter->drawPolygon(arrow);
    // A raised, shaded frame one pixel wide around the strip.
    qDrawShadeRect(painter, mark, QPalette(Qt::white, QColor(0x80, 0x80, 0x80)), false, 1);
    painter->restore();
  }

  TFmEditTimeSeries& frame;
  // The pointer is mutable because the overridden delegate methods are const.
  mutable QWidget* openEditor = nullptr;
};

TFmEditTimeSeries::TFmEditTimeSeries(QWidget* owner) : QWidget(owner) {
  setObjectName("FmEditTimeSeries");
  CreateDesign();
  CreateMenu();
  // The grid starts with two rows and two columns: the header row and one empty data row.
  SGdata->setColumnCount(2);
  SGdata->setRowCount(2);
  SetGridFixed(*SGdata, 0, 1);
  SGdata->setCurrentCell(1, 1);
  // 18 * 7 / 4 = 31 pixels, which gives the header more height than a plain 18-pixel row.
  SGdata->setRowHeight(0, 18 * 7 / 4);
  TGridEditHooks hooks;
  // Through these hooks, textMode turns raw seconds into time text on the way out of the grid and
  // parses that text on the way in.
  hooks.OnGetEditText = [this](QObject*, int col, int row, QString& text) { GetExchangeText(col, row, text); };
  hooks.OnSetEditText = [this](QObject*, int col, int row, const QString& text) { SetExchangeText(col, row, text); };
  SetGridEditHooks(*SGdata, hooks);
  SetEditable(true);
}

void TFmEditTimeSeries::CreateDesign() {
  GBdata = new QGroupBox(this);
  SGdata = new QTableWidget(GBdata);
  SGdata->setObjectName("SGdata");
  SGdata->horizontalHeader()->hide();
  SGdata->verticalHeader()->hide();
  SGdata->verticalHeader()->setDefaultSectionSize(18);
  SGdata->horizontalHeader()->setDefaultSectionSize(130);
  SGdata->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SGdata->setTabKeyNavigation(true);
  SGdata->setWordWrap(false);
  SGdata->setContextMenuPolicy(Qt::CustomContextMenu);
  delegate = new TTimeCellDelegate(*this);
  SGdata->setItemDelegate(delegate);
  // The filter sits on the viewport, where mouse presses land, so a press on the drop-down mark is
  // caught before the table starts editing.
  SGdata->viewport()->installEventFilter(this);
  // currentRow and currentCol mirror the table's current cell for the row commands; the signal
  // passes the row before the column.
  connect(SGdata, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
    currentCol = col;
    currentRow = row;
  });
  // The check marks are refreshed just before the menu pops up.
  connect(SGdata, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PMdataPopup();
    PMdata->popup(SGdata->viewport()->mapToGlobal(at));
  });

  // Every tool button is built the same way; SetEditable later sets its x and FrameResize its y.
  auto button = [this](const char* name, const char* hint, QStyle::StandardPixmap glyph,
                       void (TFmEditTimeSeries::*click)()) {
    auto* made = new QToolButton(GBdata);
    made->setObjectName(name);
    made->setToolTip(QString::fromUtf8(hint));
    made->setAutoRaise(true);
    made->setIcon(style()->standardIcon(glyph));
    made->resize(30, 25);
    connect(made, &QToolButton::clicked, this, click);
    return made;
  };
  Bnew = button("Bnew", "добавить", QStyle::SP_FileDialogNewFolder, &TFmEditTimeSeries::BnewClick);
  Bdel = button("Bdel", "удалить", QStyle::SP_TrashIcon, &TFmEditTimeSeries::BdelClick);
  Bcopy = button("Bcopy", "копировать", QStyle::SP_FileDialogDetailedView, &TFmEditTimeSeries::BcopyClick);
  Bpast = button("Bpast", "вставить", QStyle::SP_DialogResetButton, &TFmEditTimeSeries::BpastClick);
  Bsave = button("Bsave", "Записать в файл", QStyle::SP_DialogSaveButton, &TFmEditTimeSeries::BsaveClick);
  Bload = button("Bload", "Загрузить из файла", QStyle::SP_DialogOpenButton, &TFmEditTimeSeries::BloadClick);
}

void TFmEditTimeSeries::CreateMenu() {
  PMdata = new QMenu(this);
  PMdata->setObjectName("PMdata");
  auto item = [this](const char* name, const char* text, const QKeySequence& keys) {
    auto* action = PMdata->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    action->setShortcut(keys);
    // The shortcuts fire only while the grid or one of its children has focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcuts work in the grid without the menu open.
    SGdata->addAction(action);
    return action;
  };
  PMIedition = item("PMIedition", "Редактирование", QKeySequence("Ctrl+E"));
  PMIselection = item("PMIselection", "Выделение", QKeySequence("Ctrl+W"));
  PMIedition->setCheckable(true);
  PMIselection->setCheckable(true);
  PMdata->addSeparator();
  PMIdatacopy = item("PMIdatacopy", "Копировать", QKeySequence("Ctrl+C"));
  PMIdatapast = item("PMIdatapast", "Вставить", QKeySequence("Ctrl+V"));
  PMIdataselall = item("PMIdataselall", "Выделить все", QKeySequence("Ctrl+A"));
  PMIdatasave = item("PMIdatasave", "Сохранить", QKeySequence("Ctrl+S"));
  PMIdataload = item("PMIdataload", "Загрузить", QKeySequence("Ctrl+L"));
  PMIdataadd = item("PMIdataadd", "Добавить строку", QKeySequence("Ctrl+I"));
  PMIdatadel = item("PMIdatadel", "Удалить строку", QKeySequence("Ctrl+D"));
  PMIclear = item("PMIclear", "Очистить", QKeySequence(Qt::Key_Delete));
  connect(PMIedition, &QAction::triggered, this, &TFmEditTimeSeries::PMIeditionClick);
  connect(PMIselection, &QAction::triggered, this, &TFmEditTimeSeries::PMIselectionClick);
  connect(PMIdatacopy, &QAction::triggered, this, &TFmEditTimeSeries::BcopyClick);
  connect(PMIdatapast, &QAction::triggered, this, &TFmEditTimeSeries::BpastClick);
  connect(PMIdataselall, &QAction::triggered, this, &TFmEditTimeSeries::PMIdataselallClick);
  connect(PMIdatasave, &QAction::triggered, this, &TFmEditTimeSeries::BsaveClick);
  connect(PMIdataload, &QAction::triggered, this, &TFmEditTimeSeries::BloadClick);
  connect(PMIdataadd, &QAction::triggered, this, &TFmEditTimeSeries::BnewClick);
  connect(PMIdatadel, &QAction::triggered, this, &TFmEditTimeSeries::BdelClick);
  connect(PMIclear, &QAction::triggered, this, &TFmEditTimeSeries::PMIclearClick);
}

// --- the table ------------------------------------------------------------------

void TFmEditTimeSeries::SetSeries(const TTimeSerie* const* series, int count, int newTimeCode, const QString& title) {
  // An open editor is committed before the grid is rebuilt, so its text does not land on a
  // different row.
  EndTimeEdit();
  std::vector<const TTimeSerie*> list;
  // A null array counts as no series.
  for (int k = 0; series && k < count; ++k)
    list.push_back(series[k]);
  timeCode = newTimeCode;
  // The first series sets the shift length; without one, 28800 seconds (eight hours) is used.
  shiftLength = !list.empty() && list.front() ? list.front()->GetShiftLength() : 28800.0;
  // These are the codes for which OpenDateDialog has a dialog.
  dialogCapable = timeCode == TimeCodeDateTime || timeCode == TimeCodeDate || timeCode == TimeCodeDateMinutes ||
                  timeCode == TimeCodeMonth || timeCode == TimeCodeShift;
  // The scroll position is kept across the rebuild and clamped below to the new row count.
  const int topRow = SGdata->verticalScrollBar()->value();

  PMIdataadd->setText("Добавить строку");
  PMIdatadel->setText("Удалить строку");
  SGdata->setColumnCount(static_cast<int>(list.size()) + 1);
  SGdata->setRowCount(2);
  SetGridFixed(*SGdata, 0, 1);
  SetGridCell(*SGdata, 0, 0, title);
  // Row 1 gets DefaultTime, so a table without points still has one data row.
  StoreTime(1, DefaultTime);
  for (size_t k = 0; k < list.size(); ++k) {
    // A null entry keeps its column, with an empty header.
    SetGridCell(*SGdata, static_cast<int>(k) + 1, 0, list[k] ? SeriesHeader(*list[k], headerSeparator) : QString());
    SetGridCell(*SGdata, static_cast<int>(k) + 1, 1, QString());
  }
  for (int col = 0; col < SGdata->columnCount(); ++col)
    if (QTableWidgetItem* header = SGdata->item(0, col))
      header->setTextAlignment(Qt::AlignCenter);
  // Rows from 1 on are replaced only when the merge yields any rows; otherwise the single default
  // row stays.
  MergeIntoGrid(list);

  SGdata->verticalScrollBar()->setValue(std::min(topRow, SGdata->rowCount() - 1));
  // Heights and widths are measured from the finished text before FrameResize applies them.
  MeasureHeaderRow();
  MeasureTimeColumn(title);
  MeasureValueColumns();
  FrameResize();
}

void TFmEditTimeSeries::MergeIntoGrid(const std::vector<const TTimeSerie*>& series) {
  const std::vector<TMergedRow> rows = MergeSeriesByTime(series);
  if (rows.empty())
    return;
  SGdata->setRowCount(static_cast<int>(rows.size()) + 1);
  // The old values are cleared first, so a cell with nothing in its merged row keeps no stale
  // text.
  GridClearCells(*SGdata, 1, 1, -1, -1);
  for (size_t n = 0; n < rows.size(); ++n) {
    const int row = static_cast<int>(n) + 1;
    StoreTime(row, rows[n].Time);
    // A Values entry that holds nothing leaves its cell empty.
    for (size_t k = 0; k < rows[n].Values.size(); ++k)
      if (rows[n].Values[k])
        SetGridCell(*SGdata, static_cast<int>(k) + 1, row, ValueText(*rows[n].Values[k]));
  }
}

void TFmEditTimeSeries::MeasureHeaderRow() {
  int lineFeeds = 0;
  for (int col = 0; col < SGdata->columnCount(); ++col)
    lineFeeds = std::max(lineFeeds, static_cast<int>(GridCell(*SGdata, col, 0).count('\n')));
  // One text line per line feed plus one, with 8 pixels of padding; a header containing a single
  // '\n' gets room for two lines.
  SGdata->setRowHeight(0, (lineFeeds + 1) * SGdata->fontMetrics().height() + 8);
}

void TFmEditTimeSeries::MeasureTimeColumn(const QString& title) {
  const QFontMetrics metrics = SGdata->fontMetrics();
  int widest = 0;
  for (const QString& line : title.split('\n'))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  for (int row = 1; row < SGdata->rowCount(); ++row)
    widest = std::max(widest, metrics.horizontalAdvance(TimeText(row)));
  // At least 50 pixels of text, plus room for the drop-down mark when editable, plus 8 pixels of
  // padding.
  timeColumnWidth = std::max(widest, 50) + (editable ? DropDownWidth : 0) + 8;
}

void TFmEditTimeSeries::MeasureValueColumns() {
  const QFontMetrics metrics = SGdata->fontMetrics();
  valueColumnWidths.assign(static_cast<size_t>(std::max(SGdata->columnCount() - 1, 0)), 0);
  for (int col = 1; col < SGdata->columnCount(); ++col) {
    int widest = 0;
    for (const QString& line : GridCell(*SGdata, col, 0).split('\n'))
      widest = std::max(widest, metrics.horizontalAdvance(line));
    for (int row = 1; row < SGdata->rowCount(); ++row)
      widest = std::max(widest, metrics.horizontalAdvance(GridCell(*SGdata, col, row)));
    // The widest header line or value plus 8 pixels; FrameResize never makes a column narrower
    // than this.
    valueColumnWidths[static_cast<size_t>(col - 1)] = widest + 8;
  }
}

void TFmEditTimeSeries::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FrameResize();
}

void TFmEditTimeSeries::FrameResize() {
  GBdata->setGeometry(rect());
  const int boxWidth = GBdata->width();
  const int boxHeight = GBdata->height();
  // The grid starts 14 pixels below the top of the group box and leaves 44 pixels at the bottom
  // for the row of buttons.
  SGdata->setGeometry(2, 14, std::max(0, boxWidth - 4), std::max(0, boxHeight - 44));
  const int buttonTop = boxHeight - 5 - Bnew->height();
  for (QToolButton* each : {Bnew, Bdel, Bcopy, Bpast, Bsave, Bload})
    each->move(each->x(), buttonTop);

  const int cols = SGdata->columnCount();
  SGdata->setColumnWidth(0, timeColumnWidth);
  if (cols < 2)
    return;
  const int lineWidth = SGdata->showGrid() ? 1 : 0;
  const bool scrolls = SGdata->verticalScrollBar()->isVisible();
  // The room left for the value columns after the scroll bar (20) or frame (4), the grid lines and
  // the time column.
  int rest = SGdata->width() - (scrolls ? 20 : 4) - cols * lineWidth - timeColumnWidth;
  // At least one pixel per value column, so share is never zero.
  rest = std::max(rest, cols - 1);
  const int share = rest / (cols - 1);
  // The room is shared out, but no column is narrower than its widest text:
  // the grid scrolls sideways rather than cutting numbers short.
  for (int col = 1; col < cols; ++col) {
    // The last column takes the remainder of the division; for example, rest 301 over three
    // columns gives 100, 100 and 101.
    const int own = col < cols - 1 ? share : rest - share * (cols - 2);
    const size_t k = static_cast<size_t>(col - 1);
    SGdata->setColumnWidth(col, std::max(own, k < valueColumnWidths.size() ? valueColumnWidths[k] : 0));
  }
}

// Called after rows change. The widths measured in SetSeries are reused, not measured again.
void TFmEditTimeSeries::Relayout() { FrameResize(); }

// --- modes ------------------------------------------------------------------------

void TFmEditTimeSeries::SetEditable(bool on) {
  EndTimeEdit();
  editable = on;
  for (QToolButton* each : {Bnew, Bdel, Bpast, Bload})
    each->setVisible(on);
  // Read-only mode hides and disables the commands that change data, while copy, save and
  // select-all stay available.
  for (QAction* each : {PMIedition, PMIselection, PMIdatapast, PMIdataload, PMIdataadd, PMIdatadel}) {
    each->setVisible(on);
    each->setEnabled(on);
  }
  Bnew->move(10, Bnew->y());
  Bdel->move(45, Bdel->y());
  // When the editing buttons are hidden, copy and save move left to x 10 and 45.
  Bcopy->move(on ? 80 : 10, Bcopy->y());
  Bpast->move(115, Bpast->y());
  Bsave->move(on ? 150 : 45, Bsave->y());
  Bload->move(185, Bload->y());
  // Editing follows editable, so a read-only frame also starts in selection mode.
  SetEditing(on);
  // Repaints the cells after the mode change.
  SGdata->viewport()->update();
}

void TFmEditTimeSeries::SetEditing(bool on) {
  editing = on;
  // In editing mode any key starts an edit; selection mode blocks edits but still allows selecting
  // for copy.
  SGdata->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

void TFmEditTimeSeries::PMIeditionClick() { SetEditing(true); }

void TFmEditTimeSeries::PMIselectionClick() {
  EndTimeEdit();
  SetEditing(false);
}

void TFmEditTimeSeries::PMdataPopup() {
  PMIedition->setChecked(editing);
  PMIselection->setChecked(!editing);
}

// --- times --------------------------------------------------------------------------

double TFmEditTimeSeries::StoredTime(int row) const { return StrToFloatAny(ToUtf8(GridCell(*SGdata, 0, row))); }

void TFmEditTimeSeries::StoreTime(int row, double seconds) {
  // Cells keep plain seconds, and formatting happens only for display and exchange.
  SetGridCell(*SGdata, 0, row, QString::fromStdString(FloatToStrGeneral(seconds)));
}

QString TFmEditTimeSeries::FormatTime(double seconds) const {
  return QString::fromStdString(TimeToText(seconds, timeCode, shiftLength, TimePrecision));
}

QString TFmEditTimeSeries::TimeText(int row) const {
  const QString stored = GridCell(*SGdata, 0, row);
  // An empty cell stays empty instead of showing the time of zero seconds.
  return stored.trimmed().isEmpty() ? QString() : FormatTime(StoredTime(row));
}

void TFmEditTimeSeries::StoreTimeText(int row, const QString& text) {
  // Clearing the text empties the cell.
  if (text.trimmed().isEmpty()) {
    SetGridCell(*SGdata, 0, row, QString());
    return;
  }
  try {
    const double seconds = TextToTime(ToUtf8(text), timeCode, shiftLength);
    // A number too large for a double is no time either.
    if (std::isfinite(seconds))
      StoreTime(row, seconds);
  } catch (const EConvertError&) {
    // Not a date of the code: the cell keeps its time rather than a made-up one.
  }
}

// Outside textMode the hooks pass cells through unchanged, so the raw seconds are exchanged.
void TFmEditTimeSeries::GetExchangeText(int col, int row, QString& text) const {
  if (textMode && IsTimeCell(col, row))
    text = TimeText(row);
}

void TFmEditTimeSeries::SetExchangeText(int col, int row, const QString& text) {
  if (textMode && IsTimeCell(col, row))
    StoreTimeText(row, text);
  else
    SetGridCell(*SGdata, col, row, text);
}

void TFmEditTimeSeries::EndTimeEdit() { delegate->FinishEdit(); }

// --- commands --------------------------------------------------------------------------

bool TFmEditTimeSeries::SingleCellSelected() const {
  const TGridRect rect = GridSelection(*SGdata);
  return rect.Left == rect.Right && rect.Top == rect.Bottom;
}

void TFmEditTimeSeries::BnewClick() {
  EndTimeEdit();
  // Row 0 is the header, so the row commands act on row 1 at the earliest.
  const int row = std::max(currentRow, 1);
  GridInsertRow(*SGdata, row, false);
  SGdata->setCurrentCell(row + 1, std::max(currentCol, 0));
  Relayout();
}

void TFmEditTimeSeries::BdelClick() {
  EndTimeEdit();
  const int row = std::max(currentRow, 1);
  // When only one data row is left, it is cleared from column 1 on instead of deleted, so the grid
  // keeps the header plus one row.
  if (SGdata->rowCount() > 2)
    GridDeleteRow(*SGdata, std::min(row, SGdata->rowCount() - 1));
  else
    GridClearCells(*SGdata, 1, 1, -1, 1);
  Relayout();
}

void TFmEditTimeSeries::BcopyClick() {
  EndTimeEdit();
  // textMode makes time cells leave the grid as formatted text, and it is switched off again right
  // after the copy.
  textMode = true;
  GridCopyToClipboard(*QApplication::clipboard(), *SGdata, SingleCellSelected(), false);
  textMode = false;
}

void TFmEditTimeSeries::BpastClick() {
  if (!editable)
    return;
  EndTimeEdit();
  textMode = true;
  // Pasted text in the time column is parsed as time of the code through SetExchangeText.
  GridPasteFromClipboard(*QApplication::clipboard(), *SGdata, false, true);
  textMode = false;
  Relayout();
}

TFileChoice TFmEditTimeSeries::ChooseFile(bool save) {
  const QString folder = TSettingsGuard::Read(ReadLastImportFolder, QString());
  const QString filter = QString::fromUtf8(FileFilter);
  const int type = TSettingsGuard::Read([] { return ReadFileTypeIndex(DataImportTypeValue); }, 1);
  // Save and load share the import folder and one type setting, with an empty folder and type 1 as
  // the guard's defaults.
  return save ? ModalCalls().SaveFileOfType(this, folder, filter, "txt", type)
              : ModalCalls().OpenFileOfType(this, folder, filter, type);
}

void TFmEditTimeSeries::RememberFile(const TFileChoice& choice, bool done) {
  // The next save or load offers the type used last, also after a restart,
  // and opens where this file went, as the array data windows' do.
  TSettingsGuard::Write([&] {
    WriteFileTypeIndex(DataImportTypeValue, choice.filterIndex);
    // The folder is stored only when the save or load succeeded, while the file type is stored
    // either way.
    if (done)
      WriteLastImportFolder(choice.file);
  });
}

void TFmEditTimeSeries::BsaveClick() {
  EndTimeEdit();
  const TFileChoice choice = ChooseFile(true);
  if (choice.file.isEmpty())
    return;
  textMode = true;
  const bool saved = GridSaveToFile(choice.file, *SGdata, SingleCellSelected(), false);
  textMode = false;
  RememberFile(choice, saved);
}

void TFmEditTimeSeries::BloadClick() {
  if (!editable)
    return;
  EndTimeEdit();
  const TFileChoice choice = ChooseFile(false);
  if (choice.file.isEmpty())
    return;
  textMode = true;
  const bool loaded = GridLoadFromFile(choice.file, *SGdata, false, true);
  textMode = false;
  // The loaded file may change the row count, so the grid is laid out again.
  Relayout();
  RememberFile(choice, loaded);
}

void TFmEditTimeSeries::PMIdataselallClick() {
  SGdata->clearSelection();
  if (SGdata->rowCount() < 2 || SGdata->columnCount() < 1)
    return;
  // Selects every column of every data row and leaves out the header row.
  SGdata->setRangeSelected(QTableWidgetSelectionRange(1, 0, SGdata->rowCount() - 1, SGdata->columnCount() - 1), true);
}

void TFmEditTimeSeries::PMIclearClick() {
  EndTimeEdit();
  const TGridRect rect = GridSelection(*SGdata);
  // The header row is never cleared, even when it is part of the selection.
  GridClearCells(*SGdata, rect.Left, std::max(rect.Top, 1), rect.Right, rect.Bottom);
}

// --- the drop-down date dialog -------------------------------------------------------

bool TFmEditTimeSeries::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SGdata->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    const QModelIndex index = SGdata->indexAt(at);
    // Only a left press inside the mark strip of a time cell opens the dialog; returning true
    // keeps the press from starting an edit first.
    if (mouse->button() == Qt::LeftButton && index.isValid() && ShowsDropDownMark() &&
        IsTimeCell(index.column(), index.row())) {
      const QRect cell = SGdata->visualRect(index);
      if (at.x() > cell.right() - DropDownWidth) {
        SGdataClick(index.column(), index.row(), at.x());
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFmEditTimeSeries::SGdataClick(int col, int row, int x) {
  // The checks repeat here, so a call with any coordinates outside a data cell's mark is ignored.
  if (!editable || row < 1 || row >= SGdata->rowCount() || col < 0 || col >= SGdata->columnCount())
    return;
  const QRect cell = SGdata->visualRect(SGdata->model()->index(row, col));
  if (x <= cell.right() - DropDownWidth)
    return;
  EndTimeEdit();
  currentCol = col;
  currentRow = row;
  SGdata->setCurrentCell(row, col);
  if (IsTimeCell(col, row))
    OpenDateDialog(row);
}

void TFmEditTimeSeries::OpenDateDialog(int row) {
  // The dialogs work in days; for example, a stored 129600 s gives 1.5 days.
  const double days = StoredTime(row) / SecondsPerDay;
  QDialog* dialog = nullptr;
  switch (timeCode) {
  case TimeCodeDateTime:
  case TimeCodeDateMinutes:
    // When the dialog was never created, dialog stays null and the click does nothing.
    if ((dialog = FDateTime))
      FDateTime->SetDialogDateTime(days);
    break;
  case TimeCodeDate:
    if ((dialog = FDate))
      FDate->SetDate(days);
    break;
  case TimeCodeMonth:
    if ((dialog = FMonthSelector))
      FMonthSelector->SetMonth(days);
    break;
  case TimeCodeShift:
    if ((dialog = FDateShift))
      FDateShift->SetDateShift(days, shiftLength / SecondsPerDay);
    break;
  default: break;
  }
  if (!dialog)
    return;
  const QRect cell = SGdata->visualRect(SGdata->model()->index(row, 0));
  // The dialog opens just below the time cell, with its right edge at the cell's right edge.
  const QPoint corner = SGdata->viewport()->mapToGlobal(cell.bottomRight() + QPoint(1, 1));
  dialog->move(corner.x() - dialog->width(), corner.y());
  ModalCalls().ExecDialog(dialog);
  // The dialog's value is read back after it closes, however it was closed, and stored as seconds.
  double chosen = days;
  switch (timeCode) {
  case TimeCodeDateTime:
  case TimeCodeDateMinutes: chosen = FDateTime->GetDialogDateTime(); break;
  case TimeCodeDate: chosen = FDate->GetDate(); break;
  case TimeCodeMonth: chosen = FMonthSelector->GetMonth(); break;
  case TimeCodeShift: chosen = FDateShift->GetDateShift(); break;
  default: break;
  }
  StoreTime(row, chosen * SecondsPerDay);
}
