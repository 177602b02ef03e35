/*
 * Edits an object's sign as either text drawn in a sign font or a bitmap icon, chosen by two radio
 * buttons. The font, the text, the kind and the icon each have an edited flag set only by user
 * actions and cleared by ClearEdited; SetMultiple greys the text field and the font and kind
 * controls to show mixed values, and each user edit clears the grey of what it touched. Text is
 * converted through the current sign font both when set and when read, so SetSignFont goes before
 * SetSignText.
 */
#include "maps/FrameIconSelect.h"

#include "base/ModalCalls.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "gis/Bitmap.h"
#include "gis/BitmapCanvas.h"
#include "maps/FormSelectChar.h"
#include "maps/GreyText.h"
#include "maps/SignFont.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

TFmIconSelect::TFmIconSelect(QWidget* owner) : QWidget(owner) {
  setObjectName("FmIcon");
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RBsign = new QRadioButton(QString::fromUtf8("Значок"), this);
  Es = new QLineEdit(QString::fromUtf8("Ё"), this);
  Bselectchar = new QPushButton("<", this);
  Bselectchar->setToolTip(QString::fromUtf8("найти значек"));
  Bfont = new QPushButton(QString::fromUtf8("Шрифт ..."), this);
  RBicon = new QRadioButton(QString::fromUtf8("Иконка"), this);
  IIcon = new QLabel(this);
  Bload = new QPushButton("...", this);
  layout->addWidget(RBsign, 0, 0);
  layout->addWidget(Es, 0, 1);
  layout->addWidget(Bselectchar, 0, 2);
  layout->addWidget(Bfont, 0, 3);
  layout->addWidget(RBicon, 1, 0);
  layout->addWidget(IIcon, 1, 1);
  layout->addWidget(Bload, 1, 2);
  RBsign->setChecked(true);
  connect(Es, &QLineEdit::textEdited, this, &TFmIconSelect::EsChange);
  connect(RBsign, &QRadioButton::clicked, this, &TFmIconSelect::RBsignClick);
  connect(RBicon, &QRadioButton::clicked, this, &TFmIconSelect::RBiconClick);
  connect(Bfont, &QPushButton::clicked, this, &TFmIconSelect::BfontClick);
  connect(Bselectchar, &QPushButton::clicked, this, &TFmIconSelect::BselectcharClick);
  connect(Bload, &QPushButton::clicked, this, &TFmIconSelect::BloadClick);
}

void TFmIconSelect::SetSignFont(const TFontRecord& font) {
  // The text keeps its characters; only the way they are drawn changes.
  const QString shown = Es->text();
  signFont = font;
  Es->setFont(TBitmapCanvas::FontOf(font));
  QPalette palette = Es->palette();
  palette.setColor(QPalette::Text, TBitmapCanvas::ColorOf(font));
  Es->setPalette(palette);
  Es->setText(shown);
}

void TFmIconSelect::SetSignText(const std::string& stored) { Es->setText(TBitmapCanvas::TextOf(signFont, stored)); }

std::string TFmIconSelect::SignText() const { return TBitmapCanvas::StoredTextOf(signFont, Es->text()); }

// An empty stored text selects the icon, any other the sign.
void TFmIconSelect::SetKindFromText(const std::string& stored) { (stored.empty() ? RBicon : RBsign)->setChecked(true); }

bool TFmIconSelect::IsSignChosen() const { return RBsign->isChecked(); }

void TFmIconSelect::SetIcon(const TBitmap* icon) { ShowIcon(icon ? icon->Image() : QImage()); }

void TFmIconSelect::ShowIcon(const QImage& image) {
  iconImage = image;
  if (image.isNull())
    IIcon->clear();
  else
    IIcon->setPixmap(QPixmap::fromImage(image));
  IIcon->adjustSize();
}

void TFmIconSelect::SetMultiple(bool multiple) {
  QPalette palette = Es->palette();
  const QPalette normal;
  // Mixed values are shown by giving the field the palette's button colour as its base.
  palette.setColor(QPalette::Base, normal.color(multiple ? QPalette::Button : QPalette::Base));
  Es->setPalette(palette);
  for (QWidget* widget : {static_cast<QWidget*>(Bfont), static_cast<QWidget*>(RBsign), static_cast<QWidget*>(RBicon)})
    ShowTextGreyed(widget, multiple);
}

void TFmIconSelect::ClearEdited() { fontEdited = signEdited = kindEdited = iconEdited = false; }

// Connected to textEdited, so only typing or BselectcharClick calls it; text set by SetSignText
// leaves the flag alone.
void TFmIconSelect::EsChange() {
  signEdited = true;
  QPalette palette = Es->palette();
  palette.setColor(QPalette::Base, QPalette().color(QPalette::Base));
  Es->setPalette(palette);
}

void TFmIconSelect::RBsignClick() {
  kindEdited = true;
  ShowTextGreyed(RBsign, false);
  ShowTextGreyed(RBicon, false);
}

// Either button marks the kind edited and ungreys both.
void TFmIconSelect::RBiconClick() { RBsignClick(); }

void TFmIconSelect::BfontClick() {
  // The dialog starts from the field's font and the sign font's colour; the new record is built
  // from the choice and the current one.
  const std::optional<TFontChoice> chosen =
      ModalCalls().ChooseFontColour(this, {Es->font(), TBitmapCanvas::ColorOf(signFont)});
  if (!chosen)
    return;
  SetSignFont(FontRecordFromChoice(*chosen, signFont));
  fontEdited = true;
  ShowTextGreyed(Bfont, false);
}

void TFmIconSelect::BselectcharClick() {
  TFSelectChar* picker = SelectCharForm();
  picker->Prepare(signFont);
  // Any result but a chosen, non-empty text leaves the field as it was.
  if (ModalCalls().ExecDialog(picker) != TFSelectChar::ResultChosen || picker->ChosenText().isEmpty())
    return;
  // The characters are appended, and EsChange is called by hand since setText emits no textEdited.
  Es->setText(Es->text() + picker->ChosenText());
  EsChange();
}

void TFmIconSelect::BloadClick() {
  // The setting holds the path of the last icon loaded and is handed to the dialog as its start.
  const QString folder = TSettingsGuard::Read([] { return RegReadSetting("icons", QString()); }, QString());
  const QString file = ModalCalls().OpenFileName(this, folder, QString::fromUtf8("Bitmap files (*.bmp)"));
  if (file.isEmpty())
    return;
  QImage image(file);
  // An unreadable file leaves the shown icon and the edited flag as they were.
  if (image.isNull()) {
    ShowErrorMessage(this, QString::fromUtf8("Не удалось загрузить изображение ") + file);
    return;
  }
  ShowIcon(image);
  iconEdited = true;
  TSettingsGuard::Write([&] { RegWriteSetting("icons", file); });
}
