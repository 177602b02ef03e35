/*
 * Frame for entering a point's position in one of three coordinate kinds, each on its own page of
 * a stacked widget: relative distances with north/south and east/west choices, rectangular X and
 * Y, or geographic degrees, minutes and seconds with hemispheres. SetPosition fills the current
 * page with filling set, so its text changes are not counted as edits, and records the given
 * values. User edits mark their axis as edited and un-grey the caption. GetPosition returns the
 * given value for an axis that was not edited and otherwise reads that axis from the page.
 */
#include "maps/FrameCoord.h"

#include "base/ModalCalls.h"
#include "data/TextConversion.h"
#include "maps/CoordFormat.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Heights with and without the kind selector, which selectorShown chooses between in BuildDesign.
constexpr int FrameWidth = 207;
constexpr int HeightWithoutSelector = 75;
constexpr int HeightWithSelector = 91;
// Digits used when SetPosition writes numbers into each page.
constexpr int RelativePrecision = 6;
constexpr int RectangularXPrecision = 9;
constexpr int RectangularYPrecision = 8;
constexpr int GeographicPrecision = 6;

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(name);
  return edit;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const char* first, const char* second) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->addItem(QString::fromUtf8(first));
  combo->addItem(QString::fromUtf8(second));
  combo->setCurrentIndex(0);
  return combo;
}

// Empty when the text does not parse as a number.
std::optional<double> Number(const QLineEdit* edit) {
  double value = 0;
  if (!TryStrToFloatAny(edit->text().toStdString(), value))
    return std::nullopt;
  return value;
}

// An unreadable field stays empty, and a negative choice flips the sign.
std::optional<double> Signed(const std::optional<double>& value, bool negative) {
  if (!value)
    return std::nullopt;
  return negative ? -*value : *value;
}

// Degrees, minutes and seconds that each read may still sum beyond a double.
std::optional<double> Degrees(const std::optional<double>& d, const std::optional<double>& m,
                              const std::optional<double>& s, bool negative) {
  if (!d || !m || !s)
    return std::nullopt;
  // A result that is not finite is treated like an unreadable field.
  const double joined = JoinDegrees(*d, *m, *s, negative);
  if (!std::isfinite(joined))
    return std::nullopt;
  return joined;
}

QString Text(double value, int precision) { return QString::fromStdString(CoordNumberText(value, precision)); }

} // namespace

TFmCoord::TFmCoord(QWidget* owner) : QWidget(owner) {
  BuildDesign();
  // Starts on the relative page with metres as the unit.
  SetCoordType(KindRelative, QStringLiteral("м"));
  multiple = false;
}

void TFmCoord::BuildDesign() {
  GroupBox = new QGroupBox(QStringLiteral(" Положение "), this);
  Etype = new QComboBox(GroupBox);
  Etype->setObjectName("Etype");
  Etype->addItems({QStringLiteral("относительные"), QStringLiteral("прямоугольные"), QStringLiteral("географичекие")});
  // Read when the frame is built, so it decides both the selector's visibility and the starting
  // height.
  Etype->setVisible(selectorShown);
  PageControl = new QStackedWidget(GroupBox);
  PageControl->addWidget(BuildRelativePage());
  PageControl->addWidget(BuildRectangularPage());
  PageControl->addWidget(BuildGeographicPage());

  auto* inner = new QVBoxLayout(GroupBox);
  inner->setContentsMargins(4, 2, 4, 2);
  inner->addWidget(Etype);
  inner->addWidget(PageControl);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(GroupBox);
  setMinimumWidth(FrameWidth);
  resize(FrameWidth, selectorShown ? HeightWithSelector : HeightWithoutSelector);
}

QWidget* TFmCoord::BuildRelativePage() {
  TSdec = new QWidget;
  TSdec->setObjectName("TSdec");
  auto* grid = new QGridLayout(TSdec);
  grid->setContentsMargins(0, 0, 0, 0);
  Ey = MakeEdit(TSdec, "Ey", "56");
  LEy = new QLabel(QStringLiteral("м"), TSdec);
  CBvd = MakeCombo(TSdec, "CBvd", "Север", "Юг");
  Ex = MakeEdit(TSdec, "Ex", "82");
  LEx = new QLabel(QStringLiteral("м"), TSdec);
  CBgd = MakeCombo(TSdec, "CBgd", "Восток", "Запад");
  grid->addWidget(Ey, 0, 0);
  grid->addWidget(LEy, 0, 1);
  grid->addWidget(CBvd, 0, 2);
  grid->addWidget(Ex, 1, 0);
  grid->addWidget(LEx, 1, 1);
  grid->addWidget(CBgd, 1, 2);
  // Distances north or south belong to Y and distances east or west to X, and each edit marks only
  // its own axis.
  WatchEdit(Ey, AxisY);
  WatchCombo(CBvd, AxisY);
  WatchEdit(Ex, AxisX);
  WatchCombo(CBgd, AxisX);
  return TSdec;
}

QWidget* TFmCoord::BuildRectangularPage() {
  TSrect = new QWidget;
  TSrect->setObjectName("TSrect");
  auto* grid = new QGridLayout(TSrect);
  grid->setContentsMargins(0, 0, 0, 0);
  Exx = MakeEdit(TSrect, "Exx", "");
  Eyy = MakeEdit(TSrect, "Eyy", "");
  grid->addWidget(new QLabel(QStringLiteral("X"), TSrect), 0, 0);
  grid->addWidget(Exx, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Y"), TSrect), 1, 0);
  grid->addWidget(Eyy, 1, 1);
  WatchEdit(Exx, AxisX);
  WatchEdit(Eyy, AxisY);
  return TSrect;
}

QWidget* TFmCoord::BuildGeographicPage() {
  TSgeo = new QWidget;
  TSgeo->setObjectName("TSgeo");
  auto* grid = new QGridLayout(TSgeo);
  grid->setContentsMargins(0, 0, 0, 0);
  Eshg = MakeEdit(TSgeo, "Eshg", "56");
  Eshm = MakeEdit(TSgeo, "Eshm", "0");
  Eshs = MakeEdit(TSgeo, "Eshs", "0");
  CBSHNS = MakeCombo(TSgeo, "CBSHNS", "Север", "Юг");
  Edg = MakeEdit(TSgeo, "Edg", "82");
  Edm = MakeEdit(TSgeo, "Edm", "0");
  Eds = MakeEdit(TSgeo, "Eds", "0");
  CBDEW = MakeCombo(TSgeo, "CBDEW", "Восток", "Запад");
  const QStringList marks{QStringLiteral("o"), QStringLiteral("'"), QStringLiteral("''")};
  QLineEdit* latitude[] = {Eshg, Eshm, Eshs};
  QLineEdit* longitude[] = {Edg, Edm, Eds};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(latitude[i], 0, 2 * i);
    grid->addWidget(new QLabel(marks[i], TSgeo), 0, 2 * i + 1);
    grid->addWidget(longitude[i], 1, 2 * i);
    grid->addWidget(new QLabel(marks[i], TSgeo), 1, 2 * i + 1);
    WatchEdit(latitude[i], AxisY);
    WatchEdit(longitude[i], AxisX);
  }
  grid->addWidget(CBSHNS, 0, 6);
  grid->addWidget(CBDEW, 1, 6);
  WatchCombo(CBSHNS, AxisY);
  WatchCombo(CBDEW, AxisX);
  return TSgeo;
}

void TFmCoord::WatchEdit(QLineEdit* edit, TAxis axis) {
  // textChanged also fires for setText from code, which is why AxisEdited ignores changes made
  // while filling.
  connect(edit, &QLineEdit::textChanged, this, [this, axis] { AxisEdited(axis); });
}

void TFmCoord::WatchCombo(QComboBox* combo, TAxis axis) {
  // A combo's index set from code raises nothing; only a user choice counts.
  connect(combo, &QComboBox::activated, this, [this, axis] { AxisEdited(axis); });
}

void TFmCoord::AxisEdited(TAxis axis) {
  if (filling)
    return;
  (axis == AxisX ? editedX : editedY) = true;
  CoordChange();
}

void TFmCoord::CoordChange() {
  if (filling)
    return;
  edited = true;
  ShowCaptionGreyed(false);
}

void TFmCoord::SetCoordType(int kind, const QString& units) {
  // An out-of-range kind keeps the previous kind, but the page and unit labels are still
  // refreshed.
  if (kind >= 0 && kind < KindCount)
    coordKind = kind;
  Etype->setCurrentIndex(coordKind);
  PageControl->setCurrentIndex(coordKind);
  LEx->setText(units);
  LEy->setText(units);
}

void TFmCoord::SetPosition(double x, double y) {
  filling = true;
  // The signs go into the direction combos and the magnitudes into the text. Example: x = -12.5 on
  // the relative page selects "Запад" and shows 12.5.
  switch (Etype->currentIndex()) {
  case KindRelative:
    CBgd->setCurrentIndex(x < 0 ? 1 : 0);
    Ex->setText(Text(std::fabs(x), RelativePrecision));
    CBvd->setCurrentIndex(y < 0 ? 1 : 0);
    Ey->setText(Text(std::fabs(y), RelativePrecision));
    break;
  case KindRectangular:
    Exx->setText(Text(x, RectangularXPrecision));
    Eyy->setText(Text(y, RectangularYPrecision));
    break;
  case KindGeographic: {
    const TSexagesimal lon = SplitDegrees(x);
    CBDEW->setCurrentIndex(lon.Negative ? 1 : 0);
    Edg->setText(Text(lon.Degrees, GeographicPrecision));
    Edm->setText(Text(lon.Minutes, GeographicPrecision));
    Eds->setText(Text(lon.Seconds, GeographicPrecision));
    const TSexagesimal lat = SplitDegrees(y);
    CBSHNS->setCurrentIndex(lat.Negative ? 1 : 0);
    Eshg->setText(Text(lat.Degrees, GeographicPrecision));
    Eshm->setText(Text(lat.Minutes, GeographicPrecision));
    Eshs->setText(Text(lat.Seconds, GeographicPrecision));
    break;
  }
  default: break;
  }
  filling = false;
  hasGivenPosition = true;
  givenX = x;
  givenY = y;
  // Clearing the flags makes GetPosition return the given numbers exactly, not rounded to the
  // precision shown in the fields.
  editedX = editedY = edited = false;
}

std::optional<double> TFmCoord::ReadX() const {
  switch (Etype->currentIndex()) {
  case KindRelative: return Signed(Number(Ex), CBgd->currentIndex() != 0);
  case KindRectangular: return Number(Exx);
  // Any index other than relative or rectangular is read as geographic.
  default: return Degrees(Number(Edg), Number(Edm), Number(Eds), CBDEW->currentIndex() != 0);
  }
}

std::optional<double> TFmCoord::ReadY() const {
  switch (Etype->currentIndex()) {
  case KindRelative: return Signed(Number(Ey), CBvd->currentIndex() != 0);
  case KindRectangular: return Number(Eyy);
  default: return Degrees(Number(Eshg), Number(Eshm), Number(Eshs), CBSHNS->currentIndex() != 0);
  }
}

// A value that parsed is used as it is. Otherwise the given value is used if there is one, or
// value is left untouched, and in both cases a message names the axis.
void TFmCoord::TakeCoordinate(const std::optional<double>& read, double given, const char* axis, double& value) const {
  if (read) {
    value = *read;
    return;
  }
  // An object at an infinite place could be neither drawn nor saved.
  if (hasGivenPosition)
    value = given;
  ShowErrorMessage(const_cast<TFmCoord*>(this), QString::fromUtf8("Недопустимое значение поля \"%1\".").arg(axis));
}

void TFmCoord::GetPosition(double& x, double& y) const {
  // With no valid kind selected, x and y are left as the caller passed them.
  if (Etype->currentIndex() < 0 || Etype->currentIndex() >= KindCount)
    return;
  if (hasGivenPosition && !editedX)
    x = givenX;
  else
    TakeCoordinate(ReadX(), givenX, "X", x);
  if (hasGivenPosition && !editedY)
    y = givenY;
  else
    TakeCoordinate(ReadY(), givenY, "Y", y);
}

void TFmCoord::SetMultiple(bool flag) {
  multiple = flag;
  ShowCaptionGreyed(flag);
}

// Uses the frame's disabled or active window-text colour for the group caption, and remembers the
// state for IsCaptionGreyed.
void TFmCoord::ShowCaptionGreyed(bool greyed) {
  captionGreyed = greyed;
  QPalette palette = GroupBox->palette();
  const QPalette base = this->palette();
  palette.setColor(QPalette::WindowText, greyed ? base.color(QPalette::Disabled, QPalette::WindowText)
                                                : base.color(QPalette::Active, QPalette::WindowText));
  GroupBox->setPalette(palette);
}

bool TFmCoord::IsCaptionGreyed() const { return captionGreyed; }

void TFmCoord::SetGroupCaption(const QString& caption) { GroupBox->setTitle(caption); }
