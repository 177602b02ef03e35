/*
 * Edits the building parameters of an array, one tab per method, and keeps a data window's method
 * list on the tab shown. Open binds the array and the data window, fills the fields through
 * FormShow, runs the dialog modally and then unbinds both, so the slots touch nothing once it
 * closes. Ok and "Генерация" write the fields back through StoreParameters. Each typed number is
 * read by ReadTypedNumber, ReadTypedCount or ReadWeights, with the old value as fallback.
 * "Генерация" then presses the data window's build button.
 */
#include "maps/FormExtraIntraOptions.h"

#include "data/TextConversion.h"
#include "base/ModalCalls.h"
#include "gis/GArray.h"
#include "maps/FormArrayData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
TFExtraIntraOptions* theExtraIntraOptions = nullptr;

QString FullNumberText(double value) { return QString::number(value, 'g', 15); }

QPushButton* FlatButton(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setFlat(true);
  return button;
}
} // namespace

// A blank or all-space text gives 0 before ParseCellText is reached, so its missing value for
// empty text never lands in a parameter. Its result can be ignored because on failure it leaves
// value at old: "1,5" gives 1.5, "abc" gives 0 and "1e400" gives the old value.
double ReadTypedNumber(const QString& text, double old) {
  if (text.trimmed().isEmpty())
    return 0;
  double value = old;
  ParseCellText(text, value);
  return value;
}

// A whole count, rounded; one beyond the count's range keeps the old one.
std::int32_t ReadTypedCount(const QString& text, std::int32_t old) {
  // std::round takes halves away from zero, so "2.5" gives 3 and "-2.5" gives -3; "3e9" lies past
  // the int32 maximum and keeps old.
  const double value = std::round(ReadTypedNumber(text, old));
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return old;
  return static_cast<std::int32_t>(value);
}

std::vector<double> ReadWeights(const QString& text) {
  std::vector<double> weights;
  // Commas become points before the split, which is on the space character alone; empty parts are
  // dropped.
  const QStringList parts =
      QString(text).replace(QLatin1Char(','), QLatin1Char('.')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    // Reading stops after MaxIdwWeights entries, and any further numbers are ignored.
    if (weights.size() == TArrayBuildParams::MaxIdwWeights)
      break;
    double value = 0;
    // The reading stops at the first text that is no finite number.
    if (!TryStrToFloatStrict(part.toStdString(), value))
      break;
    weights.push_back(value);
  }
  // For example, "0 0,5 x 2" reads 0 and 0.5 and stops at "x"; an empty text or "x" gives {1}; "0
  // 0" becomes {0, 1}, so at least one weight is nonzero.
  if (weights.empty())
    return {1.0};
  if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0; }))
    weights.back() = 1.0;
  return weights;
}

// RestorePlacement comes after BuildDesign, so BuildDesign's resize to 325 by 269 does not
// override the restored size.
TFExtraIntraOptions::TFExtraIntraOptions(QWidget* owner) : TFSized(owner, QStringLiteral("FExtraIntraOptions")) {
  BuildDesign();
  RestorePlacement();
}

void TFExtraIntraOptions::BuildDesign() {
  setWindowTitle(QStringLiteral("Параметры эктрополяции"));
  resize(325, 269);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl);
  // Each page is a tab holding a heading label, and tab indices follow the order of the calls
  // below. PageControlChange and Open treat these indices as indices of the data window's method
  // list, so this order must match that list.
  const auto page = [this](const QString& caption, const QString& heading) {
    auto* widget = new QWidget(PageControl);
    auto* form = new QFormLayout(widget);
    form->addRow(new QLabel(heading, widget));
    PageControl->addTab(widget, caption);
    return form;
  };
  const auto edit = [](QFormLayout* form, const QString& label) {
    auto* line = new QLineEdit(form->parentWidget());
    form->addRow(label, line);
    return line;
  };
  const auto check = [](QFormLayout* form, const QString& label) {
    auto* box = new QCheckBox(label, form->parentWidget());
    form->addRow(box);
    return box;
  };
  // The edit starts disabled to match its unchecked box; CBmmcnewwidthClick and CBkrnewwidthClick
  // keep the two in step afterwards.
  const auto checkWithEdit = [](QFormLayout* form, const QString& label, QCheckBox*& box, QLineEdit*& line) {
    box = new QCheckBox(label, form->parentWidget());
    line = new QLineEdit(form->parentWidget());
    line->setEnabled(false);
    form->addRow(box, line);
  };

  QFormLayout* form = page(QStringLiteral("Лаплас"), QStringLiteral("Метод гармонической функции"));
  Elapzheta = edit(form, QStringLiteral("вес третьей производной"));
  Elapmaxit = edit(form, QStringLiteral("макс. число итераций"));
  Elapepsx = edit(form, QStringLiteral("относительная точность"));
  form = page(QStringLiteral("Гаусс"), QStringLiteral("Метод экспоненциального усреднения"));
  Egsalpha = edit(form, QStringLiteral("a"));
  Egsgamma = edit(form, QStringLiteral("b"));
  // The first natural-neighbour method has no parameters, only its heading.
  page(QStringLiteral("NN 1"), QStringLiteral("Метод естественных соседей 1"));
  form = page(QStringLiteral("NN 2"), QStringLiteral("Метод естественных соседей 2"));
  CBnn2method = new QComboBox(form->parentWidget());
  CBnn2method->addItems({QStringLiteral("линейный"), QStringLiteral("Сибсона"), QStringLiteral("Сахова")});
  form->addRow(QStringLiteral("Метод"), CBnn2method);
  CBnn2trans = new QComboBox(form->parentWidget());
  CBnn2trans->addItems(
      {QStringLiteral("без модификаций"), QStringLiteral("оквадраченный"), QStringLiteral("инвариантный")});
  form->addRow(QStringLiteral("Масштаб"), CBnn2trans);
  form = page(QStringLiteral("МОР"), QStringLiteral("Метод степеней обратных расстояний"));
  Emidweights = edit(form, QStringLiteral("веса в разложении по степеням r  -1,  -2,  -3,  ..."));
  Emidanisotrop = edit(form, QStringLiteral("анизотропия С-Ю"));
  form = page(QStringLiteral("ММК"), QStringLiteral("Метод минимальной кривизны"));
  Emmcmin = edit(form, QStringLiteral("минимальное значение"));
  Emmcmax = edit(form, QStringLiteral("максимальное значение"));
  checkWithEdit(form, QStringLiteral("изменить размер области З-В"), CBmmcnewwidth, Emmcwidth);
  Emmcanisotrop = edit(form, QStringLiteral("анизотропия С-Ю"));
  CBmmcdetrend = check(form, QStringLiteral("нормолизовать значения"));
  CBmmcdetrend->setToolTip(QStringLiteral("вычесть средние и тренд"));
  form = page(QStringLiteral("Кригинг"), QStringLiteral("Метод Крига"));
  Ekrmin = edit(form, QStringLiteral("минимальное значение"));
  Ekrmax = edit(form, QStringLiteral("максимальное значение"));
  checkWithEdit(form, QStringLiteral("изменить размер области З-В"), CBkrnewwidth, Ekrwidth);
  Ekranisotrop = edit(form, QStringLiteral("анизотропия С-Ю"));
  CBkrdetrend = check(form, QStringLiteral("нормолизовать значения"));
  CBkrdetrend->setToolTip(QStringLiteral("вычесть средние и тренд"));
  form->addRow(new QLabel(QStringLiteral("Делители"), form->parentWidget()));
  // Automatic ranges start switched on, so only Ekrpart_blk is meant to be editable; the
  // CBkrautoscaleClick call at the end applies that state.
  CBkrautoscale = new QCheckBox(QStringLiteral("авто"), form->parentWidget());
  CBkrautoscale->setChecked(true);
  Ekrpart_blk = new QLineEdit(form->parentWidget());
  form->addRow(CBkrautoscale, Ekrpart_blk);
  Ekrscalex = edit(form, QStringLiteral("З-В"));
  Ekrscaley = edit(form, QStringLiteral("С-Ю"));
  Ekrerror = edit(form, QStringLiteral("относит. ошибка"));

  CBfixboundary = new QCheckBox(QStringLiteral("зафиксировать значения на границах"), this);
  layout->addWidget(CBfixboundary);
  auto* buttons = new QHBoxLayout;
  Bbuild = FlatButton(QStringLiteral("Генерация"), this);
  Bok = FlatButton(QStringLiteral("Ok"), this);
  Bcancel = FlatButton(QStringLiteral("Отмена"), this);
  buttons->addWidget(Bbuild);
  buttons->addWidget(Bok);
  buttons->addWidget(Bcancel);
  layout->addLayout(buttons);

  connect(Bbuild, &QPushButton::clicked, this, &TFExtraIntraOptions::BbuildClick);
  connect(Bok, &QPushButton::clicked, this, &TFExtraIntraOptions::BokClick);
  connect(Bcancel, &QPushButton::clicked, this, &TFExtraIntraOptions::BcancelClick);
  connect(PageControl, &QTabWidget::currentChanged, this, &TFExtraIntraOptions::PageControlChange);
  // The bool carried by toggled is dropped, because each slot reads its box itself.
  connect(CBmmcnewwidth, &QCheckBox::toggled, this, &TFExtraIntraOptions::CBmmcnewwidthClick);
  connect(CBkrnewwidth, &QCheckBox::toggled, this, &TFExtraIntraOptions::CBkrnewwidthClick);
  connect(CBkrautoscale, &QCheckBox::toggled, this, &TFExtraIntraOptions::CBkrautoscaleClick);
  CBkrautoscaleClick();
}

// The page is set after the window is bound and before FormShow, so any change of tab reaches the
// window's CBipType at once. With no array, the fields keep their old text and no dialog runs;
// either way, array and window are unbound on return.
void TFExtraIntraOptions::Open(TGArray* shown, TFArrayData* window, int page) {
  array = shown;
  dataWindow = window;
  PageControl->setCurrentIndex(page);
  FormShow();
  if (array)
    ModalCalls().ExecDialog(this);
  array = nullptr;
  dataWindow = nullptr;
}

void TFExtraIntraOptions::FormShow() {
  if (!array)
    return;
  const TArrayBuildParams& p = array->BuildParams();
  Egsalpha->setText(FullNumberText(p.gaussA));
  Egsgamma->setText(FullNumberText(p.gaussB));
  Elapzheta->setText(FullNumberText(p.laplaceThirdDerivativeWeight));
  Elapmaxit->setText(QString::number(p.laplaceMaxIterations));
  Elapepsx->setText(FullNumberText(p.laplaceAccuracy));
  CBnn2method->setCurrentIndex(p.nn2Method);
  CBnn2trans->setCurrentIndex(p.nn2Scaling);
  QStringList weights;
  // The stored count is clamped to 0 through MaxIdwWeights, so the loop reads no entry past the
  // weight array even when the count lies outside that range.
  for (int w = 0; w < std::clamp(p.idwWeightCount, 0, TArrayBuildParams::MaxIdwWeights); ++w)
    weights << FullNumberText(p.idwWeights[w]);
  Emidweights->setText(weights.join(QLatin1Char(' ')));
  Emidanisotrop->setText(FullNumberText(p.idwAnisotropy));
  Emmcmin->setText(FullNumberText(p.mcMinimum));
  Emmcmax->setText(FullNumberText(p.mcMaximum));
  CBmmcnewwidth->setChecked(p.mcNewWidthOn);
  Emmcwidth->setText(FullNumberText(p.mcWidth));
  Emmcanisotrop->setText(FullNumberText(p.mcAnisotropy));
  CBmmcdetrend->setChecked(p.mcDetrend);
  Ekrmin->setText(FullNumberText(p.krigingMinimum));
  Ekrmax->setText(FullNumberText(p.krigingMaximum));
  CBkrnewwidth->setChecked(p.krigingNewWidthOn);
  Ekrwidth->setText(FullNumberText(p.krigingWidth));
  Ekranisotrop->setText(FullNumberText(p.krigingAnisotropy));
  CBkrdetrend->setChecked(p.krigingDetrend);
  Ekrpart_blk->setText(FullNumberText(p.krigingRangeFactor));
  CBkrautoscale->setChecked(p.krigingAutomaticRanges);
  Ekrscalex->setText(FullNumberText(p.krigingRangeX));
  Ekrscaley->setText(FullNumberText(p.krigingRangeY));
  Ekrerror->setText(FullNumberText(p.krigingNugget));
  CBfixboundary->setChecked(p.fixedBoundary);
  // setChecked emits no signal when the state does not change, so the enabling of the dependent
  // edits is applied here by hand.
  CBmmcnewwidthClick();
  CBkrnewwidthClick();
  CBkrautoscaleClick();
}

void TFExtraIntraOptions::StoreParameters() {
  if (!array)
    return;
  TArrayBuildParams& p = array->BuildParams();
  p.gaussA = ReadTypedNumber(Egsalpha->text(), p.gaussA);
  p.gaussB = ReadTypedNumber(Egsgamma->text(), p.gaussB);
  // The third-derivative weight is kept within 0 to 1: a typed 1.5 stores 1, and -2 stores 0.
  p.laplaceThirdDerivativeWeight =
      std::clamp(ReadTypedNumber(Elapzheta->text(), p.laplaceThirdDerivativeWeight), 0.0, 1.0);
  p.laplaceMaxIterations = ReadTypedCount(Elapmaxit->text(), p.laplaceMaxIterations);
  p.laplaceAccuracy = ReadTypedNumber(Elapepsx->text(), p.laplaceAccuracy);
  p.nn2Method = CBnn2method->currentIndex();
  p.nn2Scaling = CBnn2trans->currentIndex();
  // The weights read replace the whole list and are written back to the edit, so the user sees
  // what was kept: "0 0" shows as "0 1".
  const std::vector<double> weights = ReadWeights(Emidweights->text());
  p.idwWeightCount = static_cast<std::int32_t>(weights.size());
  std::copy(weights.begin(), weights.end(), p.idwWeights);
  QStringList shown;
  for (double w : weights)
    shown << FullNumberText(w);
  Emidweights->setText(shown.join(QLatin1Char(' ')));
  p.idwAnisotropy = ReadTypedNumber(Emidanisotrop->text(), p.idwAnisotropy);
  p.mcMinimum = ReadTypedNumber(Emmcmin->text(), p.mcMinimum);
  p.mcMaximum = ReadTypedNumber(Emmcmax->text(), p.mcMaximum);
  p.mcNewWidthOn = CBmmcnewwidth->isChecked();
  // Widths and kriging ranges are read even while their edits are disabled, so they keep their
  // values while the switch is off.
  p.mcWidth = ReadTypedNumber(Emmcwidth->text(), p.mcWidth);
  p.mcAnisotropy = ReadTypedNumber(Emmcanisotrop->text(), p.mcAnisotropy);
  p.mcDetrend = CBmmcdetrend->isChecked();
  p.krigingMinimum = ReadTypedNumber(Ekrmin->text(), p.krigingMinimum);
  p.krigingMaximum = ReadTypedNumber(Ekrmax->text(), p.krigingMaximum);
  p.krigingNewWidthOn = CBkrnewwidth->isChecked();
  p.krigingWidth = ReadTypedNumber(Ekrwidth->text(), p.krigingWidth);
  p.krigingAnisotropy = ReadTypedNumber(Ekranisotrop->text(), p.krigingAnisotropy);
  p.krigingDetrend = CBkrdetrend->isChecked();
  p.krigingRangeFactor = ReadTypedNumber(Ekrpart_blk->text(), p.krigingRangeFactor);
  p.krigingAutomaticRanges = CBkrautoscale->isChecked();
  p.krigingRangeX = ReadTypedNumber(Ekrscalex->text(), p.krigingRangeX);
  p.krigingRangeY = ReadTypedNumber(Ekrscaley->text(), p.krigingRangeY);
  p.krigingNugget = ReadTypedNumber(Ekrerror->text(), p.krigingNugget);
  p.fixedBoundary = CBfixboundary->isChecked();
}

void TFExtraIntraOptions::BokClick() {
  StoreParameters();
  done(1);
}

// The dialog stays open, so the user can adjust and build again; with no data window bound, only
// the store happens.
void TFExtraIntraOptions::BbuildClick() {
  StoreParameters();
  if (dataWindow)
    dataWindow->Bbuild->click();
}

// The tab index is used as the list index; nothing happens when no data window is bound.
void TFExtraIntraOptions::PageControlChange() {
  if (dataWindow)
    dataWindow->CBipType->setCurrentIndex(PageControl->currentIndex());
}

void TFExtraIntraOptions::CBmmcnewwidthClick() { Emmcwidth->setEnabled(CBmmcnewwidth->isChecked()); }

void TFExtraIntraOptions::CBkrnewwidthClick() { Ekrwidth->setEnabled(CBkrnewwidth->isChecked()); }

// Automatic ranges use the range factor, while manual ones use the З-В and С-Ю edits, so exactly
// one of the two sets is editable.
void TFExtraIntraOptions::CBkrautoscaleClick() {
  const bool automatic = CBkrautoscale->isChecked();
  Ekrscalex->setEnabled(!automatic);
  Ekrscaley->setEnabled(!automatic);
  Ekrpart_blk->setEnabled(automatic);
}

// Made without an owner on first request and kept until DestroyExtraIntraOptions, which deletes it
// and clears the pointer so a later request builds a new one.
TFExtraIntraOptions* ExtraIntraOptionsForm() {
  if (!theExtraIntraOptions)
    theExtraIntraOptions = new TFExtraIntraOptions();
  return theExtraIntraOptions;
}

void DestroyExtraIntraOptions() {
  delete theExtraIntraOptions;
  theExtraIntraOptions = nullptr;
}
