// A caption shows whole in the title bar: the dialogs are wide enough for it.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "base/CaptionWidth.h"
#include "base/QtModalCalls.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace projecttest;

namespace {

// Widths the dialogs had when they were shown, against what their captions need.
struct TShownWidth {
  QString caption;
  int width = 0;
  int needed = 0;
};

class CaptionTest : public ModelDialogsTest {
protected:
  std::vector<TShownWidth> ShownWhile(const std::function<void()>& command) {
    std::vector<TShownWidth> shown;
    // Called for each dialog the command shows: the dialog is shown so its frame geometry is real,
    // measured against CaptionWidth, then hidden.
    calls.whileShown = [&](QDialog* dialog) {
      dialog->show();
      shown.push_back({dialog->windowTitle(), dialog->frameGeometry().width(), CaptionWidth(*dialog)});
      dialog->hide();
    };
    command();
    // Cleared before returning, since the hook holds a reference to the local vector.
    calls.whileShown = nullptr;
    return shown;
  }
};

TEST_F(CaptionTest, DialogsOfTheMenusAreWideEnoughForTheirCaptions) {
  std::vector<TShownWidth> shown;
  for (QAction* item :
       {main->Actions().MIModelParamsStud, main->Actions().MIModelParams, main->Actions().MIReportWord}) {
    std::vector<TShownWidth> more = ShownWhile([item] { item->trigger(); });
    // Each menu item should open exactly one dialog.
    EXPECT_EQ(more.size(), 1u) << item->text().toStdString();
    shown.insert(shown.end(), more.begin(), more.end());
  }
  for (const TShownWidth& each : shown) {
    EXPECT_FALSE(each.caption.isEmpty());
    EXPECT_GE(each.width, each.needed) << each.caption.toStdString();
  }
}

TEST(InputBoxCaption, TheInputBoxIsWideEnoughForItsCaption) {
  TQtModalCalls qt;
  int width = 0, needed = 0;
  // A zero-delay timer fires once the input box's modal loop runs, so the active modal widget is
  // the box.
  QTimer::singleShot(0, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      width = box->frameGeometry().width();
      needed = CaptionWidth(*box);
      // Rejecting closes the box, so InputBox returns false below.
      qobject_cast<QDialog*>(box)->reject();
    }
  });
  EXPECT_FALSE(
      qt.InputBox(nullptr, QString::fromUtf8("Индекс изображений"), QString::fromUtf8("начальное значение"), "0"));
  // A positive need shows the box was found; with no box both stay zero and the width check would
  // pass anyway.
  EXPECT_GT(needed, 0);
  EXPECT_GE(width, needed);
}

} // namespace
