// The information window's text placement and the about window's links.
#include "shell/FormAbout.h"
#include "shell/FormInfo.h"
#include "base/ScriptedModalCalls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Tests the information window and the about window. TFInfo::ShowText sets the two labels,
// right-aligns the second label ten pixels from the window's right edge, and centres the window on
// the given form or, with none, on the primary screen. The information window hides while a
// message box shows and reappears on its next ShowText. TFAbout's two link labels report their
// URLs through the scoped modal-call recorder instead of opening them, light up under the mouse
// and let any key close the dialog as accepted.
TEST(FormInfo, LineEndsTenPixelsFromTheRightEdge) {
  TFInfo info;
  // A short line and a line wider than the window both end at width() − 10, so the long one is
  // pushed to a negative x.
  for (const char* line : {"запись", "копирование: 0000001234 и ещё очень длинная строка текста"}) {
    info.ShowText(QString::fromUtf8(line), QString::fromUtf8("Сохранение данных"), nullptr);
    EXPECT_EQ(info.Label2->text(), QString::fromUtf8(line));
    EXPECT_EQ(info.Label1->text(), QString::fromUtf8("Сохранение данных"));
    EXPECT_EQ(info.Label2->x() + info.Label2->width(), info.width() - 10) << line;
  }
  // The long line starts left of the window rather than running past the margin.
  EXPECT_LT(info.Label2->x(), 0);
  EXPECT_TRUE(info.isVisible());
  info.hide();
}

// Any message box shown hides the information window, and it stays hidden until the next ShowText.
TEST(FormInfo, GivesWayToAnyBox) {
  TFInfo info;
  info.ShowText("x", "y", nullptr);
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8("Ошибка"), "text");
  box.show();
  EXPECT_FALSE(info.isVisible());
  box.hide();
  // Its own progress lines show it again.
  info.ShowText("x", "y", nullptr);
  EXPECT_TRUE(info.isVisible());
  info.hide();
}

// The window measures 208 × 75, so on the form it sits at x = 100 + (601 − 208) / 2 = 100 + 196 =
// 296 and y = 50 + (400 − 75) / 2 = 50 + 162 = 212, using integer division.
TEST(FormInfo, CentredOnTheFormOrTheScreen) {
  TFInfo info;
  QWidget form;
  form.setGeometry(100, 50, 601, 400);
  info.ShowText("x", "y", &form);
  EXPECT_EQ(info.x(), 100 + (601 - 208) / 2);
  EXPECT_EQ(info.y(), 50 + (400 - 75) / 2);
  info.ShowText("x", "y", nullptr);
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(info.x(), screen.left() + (screen.width() - 208) / 2);
  // Hiding the window also hides its progress bar on its own, so isVisibleTo stays false even when
  // the window shows again.
  info.ProgressBar->show();
  info.hide();
  EXPECT_FALSE(info.ProgressBar->isVisibleTo(&info));
}

// The scope routes URL opening into calls.urls, so nothing leaves the test. The e-mail label
// reacts to a mouse release, and the web label is driven through its handler.
TEST(FormAbout, LinksOpenMailAndWeb) {
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  TFAbout about;
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), about.Lemail->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(about.Lemail, &release);
  about.LurlClick();
  ASSERT_EQ(calls.urls.size(), 2u);
  // Each URL is the scheme followed by the label's own text, so changing a label's text changes
  // its link.
  EXPECT_EQ(calls.urls[0], QUrl("mailto:" + about.Lemail->text()));
  EXPECT_EQ(calls.urls[1], QUrl("http://" + about.Lurl->text()));
}

// Any key, even a space, closes the dialog with the Accepted result.
TEST(FormAbout, AnyKeyCloses) {
  TFAbout about;
  about.show();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(&about, &key);
  EXPECT_EQ(about.result(), QDialog::Accepted);
  EXPECT_FALSE(about.isVisible());
}

// Moving over the link turns its text colour to (0, 0, 255), and moving over the dialog outside it
// restores (0, 0, 0x80).
TEST(FormAbout, LinkLightsUpUnderTheMouse) {
  TFAbout about;
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), about.Lurl->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(about.Lurl, &move);
  EXPECT_EQ(about.Lurl->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), about.mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&about, &away);
  EXPECT_EQ(about.Lurl->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
}

} // namespace
