/*
 * Builds a fixed-size About dialog: centred labels in a raised panel, two of which act as links.
 * The panel and every label send their events through eventFilter. Moving the pointer over a link
 * paints it in the hot colour. Moving over anything else in the dialog puts both links back to the
 * normal colour. Releasing the button on a link opens a mailto or http address built from the
 * label's text, and any key closes the dialog.
 */
#include "shell/FormAbout.h"

#include "base/ModalCalls.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

// Starts null; the main window's About command runs the dialog only when this has been set.
TFAbout* FAbout = nullptr;

namespace {

const QColor LinkColor(0x00, 0x00, 0x80);
const QColor HotLinkColor(0x00, 0x00, 0xFF);

// The label gets mouse tracking so that plain moves, with no button held, reach the filter. The
// hover colouring depends on those moves.
QLabel* AddLabel(QVBoxLayout* layout, const QString& text, int pixels, bool bold) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setMouseTracking(true);
  layout->addWidget(label);
  return label;
}

} // namespace

TFAbout::TFAbout(QWidget* owner) : QDialog(owner) {
  setObjectName("FAbout");
  setWindowTitle(QString::fromUtf8("О программе"));
  setAttribute(Qt::WA_QuitOnClose, false);
  // The sizes fit together: the panel takes 341x220 at (8,8), and the OK button runs from y 240 to
  // 265, inside the height of 276.
  setFixedSize(357, 276);
  // With tracking on, moves over the dialog's own margins reach mouseMoveEvent, which resets the
  // links.
  setMouseTracking(true);

  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(8, 8, 341, 220);
  panel->setMouseTracking(true);
  // Moves over the bare panel reset the links as well.
  panel->installEventFilter(this);
  auto* layout = new QVBoxLayout(panel);
  AddLabel(layout, "Kestovar", 22, true)->installEventFilter(this);
  AddLabel(layout, QString::fromUtf8("Компьютерный лабораторный практикум."), 12, false)->installEventFilter(this);
  AddLabel(layout, QString::fromUtf8("Диэлектрический пробой твердых тел"), 14, true)->installEventFilter(this);
  AddLabel(layout, QString::fromUtf8("Версия 0.1"), 11, false)->installEventFilter(this);
  AddLabel(layout, QString::fromUtf8("Разработка: коллектив Orvalen"), 11, false)->installEventFilter(this);
  Lemail = AddLabel(layout, "kestovar@orvalen.example", 11, false);
  Lemail->setObjectName("Lemail");
  Lurl = AddLabel(layout, "www.orvalen.example", 11, false);
  Lurl->setObjectName("Lurl");
  for (QLabel* link : {Lemail, Lurl}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
    SetLinkColor(link, LinkColor);
  }

  Bok = new QPushButton("OK", this);
  Bok->setObjectName("Bok");
  Bok->setFlat(true);
  // Centred horizontally: (357 - 75) / 2 = 141.
  Bok->setGeometry((357 - 75) / 2, 240, 75, 25);
  Bok->setDefault(true);
  connect(Bok, &QPushButton::clicked, this, &QDialog::accept);

  QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centres on the primary screen. On a 1920x1080 screen at the origin, the centres (959,539) and
  // (178,137) give the position (781,402).
  move(screen.center() - rect().center());
}

// The address is taken from whatever text the label shows at the time of the click.
void TFAbout::LemailClick() { ModalCalls().OpenUrl(QUrl(QString("mailto:%1").arg(Lemail->text()))); }

void TFAbout::LurlClick() { ModalCalls().OpenUrl(QUrl("http://" + Lurl->text())); }

void TFAbout::keyPressEvent(QKeyEvent*) {
  // Any key closes the window, like its OK button.
  accept();
}

void TFAbout::mouseMoveEvent(QMouseEvent* event) {
  FormMouseMove();
  QDialog::mouseMoveEvent(event);
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event) {
  // link is set only for the two link labels; for the panel and the other labels it stays null.
  auto* link = watched == Lemail || watched == Lurl ? static_cast<QLabel*>(watched) : nullptr;
  if (event->type() == QEvent::MouseMove) {
    if (!link) {
      FormMouseMove();
      return QDialog::eventFilter(watched, event);
    }
    // Taken here, so that the panel under the link does not dim it again.
    SetLinkColor(link, HotLinkColor);
    return true;
  }
  // A release on a link acts, and returning true keeps the label from handling it further.
  if (event->type() == QEvent::MouseButtonRelease && link) {
    if (link == Lemail)
      LemailClick();
    else
      LurlClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// A QLabel draws its text in the WindowText role, so only that colour of a palette copy is
// changed.
void TFAbout::SetLinkColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

// Called on every move that is not over a link, so a link stays hot only while the pointer moves
// over it.
void TFAbout::FormMouseMove() {
  SetLinkColor(Lemail, LinkColor);
  SetLinkColor(Lurl, LinkColor);
}
