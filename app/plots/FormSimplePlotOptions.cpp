/*
 * Builds "Настройки графика", the settings dialog of a chart window, with one page of common
 * settings, one for the X axis, one for each Y axis, and OK and Cancel below. The two gradient
 * colours live as the fill of two small frames, as COLORREF-style numbers with red in the low
 * byte; a click on a frame or on its button opens the colour choice. Four font buttons edit the
 * entries of HeldFonts. UpdateEnabled enables the limit and shift edits only where they apply; it
 * runs on each toggle of the boxes that govern them and each time the dialog is shown.
 * FSimplePlotOptions hands out the one dialog of this plain kind.
 */
#include "plots/FormSimplePlotOptions.h"

#include "base/Utf8Text.h"

#include "maps/SignFont.h"

#include "base/ModalCalls.h"

#include "gis/BitmapCanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Lists only: a typed text would leave no item chosen and give settings outside the list.
QComboBox* List(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(false);
  for (const char* item : items)
    combo->addItem(Text(item));
  return combo;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(Text(caption), parent);
  box->setObjectName(name);
  return box;
}

// Packs red into the low byte, green into the next and blue into the third, dropping alpha: (255,
// 128, 0) gives 0x0080FF.
uint32_t ColorRef(const QColor& colour) {
  return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
         (static_cast<uint32_t>(colour.blue()) << 16);
}

// A size of zero or less falls back to 8 points; each of the four style bits sets its own font
// flag.
QFont PointFont(const TFontRecord& record) {
  QFont font(QString::fromStdString(record.name));
  font.setPointSize(record.size > 0 ? record.size : 8);
  font.setBold(record.style & TFontRecord::Bold);
  font.setItalic(record.style & TFontRecord::Italic);
  font.setUnderline(record.style & TFontRecord::Underline);
  font.setStrikeOut(record.style & TFontRecord::StrikeOut);
  return font;
}

} // namespace

TFSimplePlotOptions::TFSimplePlotOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Text("Настройки графика"));
  Pages = new QTabWidget(this);

  // The pages are made without a parent; addTab gives them to Pages.
  PageCommon = new QWidget;
  auto* common = new QFormLayout(PageCommon);
  CBlegendpos = List(PageCommon, "CBlegendpos", {"нет", "слева", "справа", "сверху", "внизу"});
  common->addRow(Text("легенда"), CBlegendpos);
  CBbmonochrome = Check(PageCommon, "CBbmonochrome", "черно-белый");
  common->addRow(CBbmonochrome);
  Etitle = Edit(PageCommon, "Etitle");
  common->addRow(Text("заголовок граф."), Etitle);
  auto* gradient = new QGroupBox(Text(" градиент "), PageCommon);
  auto* gradientRow = new QHBoxLayout(gradient);
  CBgradstyle = List(gradient, "CBgradstyle",
                     {"нет", "сверху вниз", "снизу вверх", "слева на права", "справа на слева", "к центру",
                      "сверху на права", "снизу на права"});
  gradientRow->addWidget(CBgradstyle);
  // Index 0 is Sgradcol1 with the button "конец", index 1 Sgradcol2 with "начало"; the loop stores
  // each new widget both in its member and in the local used below.
  QFrame** shapes[] = {&Sgradcol1, &Sgradcol2};
  QPushButton** buttons[] = {&Bgradcol1, &Bgradcol2};
  const char* shapeNames[] = {"Sgradcol1", "Sgradcol2"};
  const char* buttonNames[] = {"Bgradcol1", "Bgradcol2"};
  const char* buttonCaptions[] = {"конец", "начало"};
  for (int i = 0; i < 2; ++i) {
    QFrame* shape = *shapes[i] = new QFrame(gradient);
    shape->setObjectName(shapeNames[i]);
    shape->setFixedSize(24, 18);
    shape->setFrameShape(QFrame::Box);
    // Filling the background makes the palette's Window colour visible, and that colour is what
    // ShapeColour reads back.
    shape->setAutoFillBackground(true);
    // The filter lets a press on the frame itself open the colour choice, as its button does.
    shape->installEventFilter(this);
    QPushButton* button = *buttons[i] = new QPushButton(Text(buttonCaptions[i]), gradient);
    button->setObjectName(buttonNames[i]);
    // The lambda captures its own frame, so each button edits only the colour beside it.
    connect(button, &QPushButton::clicked, this, [this, shape] { ChooseColour(shape); });
    gradientRow->addWidget(shape);
    gradientRow->addWidget(button);
  }
  common->addRow(gradient);
  auto* title = new QGroupBox(Text(" заголовок "), PageCommon);
  auto* titleRow = new QHBoxLayout(title);
  CBtitleUpDown = List(title, "CBtitleUpDown", {"нет", "сверху", "снизу"});
  CBtitleAlign = List(title, "CBtitleAlign", {"по левому", "по правому", "по центру"});
  titleRow->addWidget(CBtitleUpDown);
  titleRow->addWidget(CBtitleAlign);
  common->addRow(title);
  auto* fonts = new QGroupBox(Text("шрифты"), PageCommon);
  auto* fontRow = new QHBoxLayout(fonts);
  const char* fontNames[] = {"BtitleFont", "BlegendFont", "BaxisTitleFont", "BaxisLabelFont"};
  const char* fontCaptions[] = {"заголовок", "легенда", "ось", "метки"};
  // The buttons follow the order of HeldFonts, and the index is captured by value, so button i
  // always edits HeldFonts[i].
  for (int i = 0; i < 4; ++i) {
    BFonts[i] = new QPushButton(Text(fontCaptions[i]), fonts);
    BFonts[i]->setObjectName(fontNames[i]);
    connect(BFonts[i], &QPushButton::clicked, this, [this, i] { ChooseFont(i); });
    fontRow->addWidget(BFonts[i]);
  }
  common->addRow(fonts);
  Pages->addTab(PageCommon, Text("Общие"));

  PageX = new QWidget;
  auto* x = new QFormLayout(PageX);
  Etitlex = Edit(PageX, "Etitlex");
  x->addRow(Text("подпись"), Etitlex);
  CBbgridx = Check(PageX, "CBbgridx", "сетка");
  x->addRow(CBbgridx);
  auto* shift = new QGroupBox(Text(" вычисть "), PageX);
  auto* shiftRow = new QHBoxLayout(shift);
  Bshiftxno = new QRadioButton(Text("нет"), shift);
  Bshiftxfirst = new QRadioButton(Text("начальное"), shift);
  Bshiftxvalue = new QRadioButton(Text("указанное"), shift);
  Bshiftxno->setObjectName("Bshiftxno");
  Bshiftxfirst->setObjectName("Bshiftxfirst");
  Bshiftxvalue->setObjectName("Bshiftxvalue");
  Eshiftx = Edit(shift, "Eshiftx");
  for (QWidget* w : std::initializer_list<QWidget*>{Bshiftxno, Bshiftxfirst, Bshiftxvalue, Eshiftx})
    shiftRow->addWidget(w);
  x->addRow(shift);
  auto* autoscale = new QGroupBox(Text(" автомасштаб "), PageX);
  auto* autoRow = new QFormLayout(autoscale);
  CBautoscalexmin = Check(autoscale, "CBautoscalexmin", "");
  CBautoscalexmax = Check(autoscale, "CBautoscalexmax", "");
  Eminx = Edit(autoscale, "Eminx");
  Emaxx = Edit(autoscale, "Emaxx");
  auto* minRow = new QHBoxLayout;
  minRow->addWidget(CBautoscalexmin);
  minRow->addWidget(Eminx);
  auto* maxRow = new QHBoxLayout;
  maxRow->addWidget(CBautoscalexmax);
  maxRow->addWidget(Emaxx);
  autoRow->addRow(Text("мин."), minRow);
  autoRow->addRow(Text("макс."), maxRow);
  x->addRow(autoscale);
  Pages->addTab(PageX, Text("Ось X"));

  const char* pageCaptions[] = {"Ось Y левая", "Ось Y правая"};
  // Page 0 is the left Y axis and page 1 the right one; the object names end in 1 or 2, as
  // Etitley1 and Etitley2.
  for (int k = 0; k < 2; ++k) {
    const QString n = QString::number(k + 1);
    QWidget* page = PageY[k] = new QWidget;
    auto* form = new QFormLayout(page);
    Etitley[k] = Edit(page, qPrintable("Etitley" + n));
    form->addRow(Text("подпись"), Etitley[k]);
    CBbgridy[k] = Check(page, qPrintable("CBbgridy" + n), "сетка");
    form->addRow(CBbgridy[k]);
    CBautoscaley[k] = Check(page, qPrintable("CBautoscaley" + n), "автомасштаб");
    form->addRow(CBautoscaley[k]);
    Eminy[k] = Edit(page, qPrintable("Eminy" + n));
    form->addRow(Text("минимум"), Eminy[k]);
    Emaxy[k] = Edit(page, qPrintable("Emaxy" + n));
    form->addRow(Text("максимум"), Emaxy[k]);
    CBblogy[k] = Check(page, qPrintable("CBblogy" + n), "логарифмическая");
    CBblogy[k]->setToolTip(Text("Использовать логарифмическую шкалу"));
    form->addRow(CBblogy[k]);
    Emargin[k] = Edit(page, qPrintable("Emargin" + n));
    form->addRow(Text("поле"), Emargin[k]);
    Pages->addTab(page, Text(pageCaptions[k]));
    // Unlike the X axis, each Y axis has a single autoscale box that governs both its minimum and
    // its maximum edit.
    connect(CBautoscaley[k], &QCheckBox::toggled, this, &TFSimplePlotOptions::UpdateEnabled);
  }
  // Any change of the X autoscale boxes or of the shift choice reruns UpdateEnabled; the shift
  // radio buttons share their group box, so only one of them is checked.
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{CBautoscalexmin, CBautoscalexmax, Bshiftxno, Bshiftxfirst, Bshiftxvalue})
    connect(b, &QAbstractButton::toggled, this, &TFSimplePlotOptions::UpdateEnabled);

  BOk = new QPushButton(Text("Ok"), this);
  BOk->setObjectName("BOk");
  // As the default button, OK also takes the Enter key.
  BOk->setDefault(true);
  BCancel = new QPushButton(Text("Отмена"), this);
  BCancel->setObjectName("BCancel");
  connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(BOk);
  buttonRow->addWidget(BCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addLayout(buttonRow);
}

// Reads the Window colour that SetShapeColour stored and packs it the same way as ColorRef.
uint32_t TFSimplePlotOptions::ShapeColour(const QFrame* shape) {
  return ColorRef(shape->palette().color(QPalette::Window));
}

void TFSimplePlotOptions::SetShapeColour(QFrame* shape, uint32_t colour) {
  QPalette palette = shape->palette();
  palette.setColor(QPalette::Window, TBitmapCanvas::ColorOf(static_cast<COLORREF>(colour)));
  shape->setPalette(palette);
}

void TFSimplePlotOptions::UpdateEnabled() {
  Eminx->setEnabled(!CBautoscalexmin->isChecked());
  Emaxx->setEnabled(!CBautoscalexmax->isChecked());
  for (int k = 0; k < 2; ++k) {
    Eminy[k]->setEnabled(!CBautoscaley[k]->isChecked());
    Emaxy[k]->setEnabled(!CBautoscaley[k]->isChecked());
  }
  // The shift edit is only in use when the "указанное" button is chosen.
  Eshiftx->setEnabled(Bshiftxvalue->isChecked());
}

// Runs before the dialog shows, so the enabled state matches values filled in while it was hidden.
void TFSimplePlotOptions::showEvent(QShowEvent* event) {
  UpdateEnabled();
  QDialog::showEvent(event);
}

// Only presses on the two gradient frames are taken and consumed; every other event goes on as
// usual.
bool TFSimplePlotOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && (watched == Sgradcol1 || watched == Sgradcol2)) {
    ChooseColour(static_cast<QFrame*>(watched));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFSimplePlotOptions::ChooseColour(QFrame* shape) {
  // The colour choice starts at the colour the frame shows; when no colour comes back, the frame
  // stays as it was.
  const QColor current = TBitmapCanvas::ColorOf(static_cast<COLORREF>(ShapeColour(shape)));
  if (std::optional<QColor> chosen = ModalCalls().ChooseColour(this, current))
    SetShapeColour(shape, ColorRef(*chosen));
}

void TFSimplePlotOptions::ChooseFont(int index) {
  // The choice starts from the held record's font and colour, and the old record is passed along
  // when the result is stored; when nothing is chosen, the record stays unchanged.
  const TFontChoice initial{PointFont(HeldFonts[index]), TBitmapCanvas::ColorOf(HeldFonts[index])};
  if (std::optional<TFontChoice> chosen = ModalCalls().ChooseFontColour(this, initial))
    HeldFonts[index] = FontRecordFromChoice(*chosen, HeldFonts[index]);
}

// Each dialog type passed to SharedPlotOptions has its own static pointer, so this plain dialog is
// one instance, separate from that of any derived kind.
TFSimplePlotOptions* FSimplePlotOptions() { return SharedPlotOptions<TFSimplePlotOptions>(); }
