// The hints of the tool buttons in the first status panel: shown while the
// pointer is over a button, gone when it leaves, whether the button is usable
// or not. The pointer is moved as the user moves it (the platform's cursor),
// so the window gets the same enter and leave events as on the desktop.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include <QCursor>
#include <QEnterEvent>
#include <QTest>
#include <QMdiArea>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace projecttest;

namespace {

struct THintCase {
  const char* name;
  const char* hint;
  bool project; // a project is open (most buttons are usable only then)
};

class StatusHints : public ProjectWindowTest, public ::testing::WithParamInterface<THintCase> {
protected:
  // Where the pointer rests between the buttons: the middle of the empty MDI area.
  QPoint Elsewhere() const {
    QMdiArea* area = main->MdiArea();
    return area->mapToGlobal(area->rect().center());
  }
  // The tool button of the action on its tool bar.
  QWidget* ButtonOf(QAction* action) const {
    for (QToolBar* bar : main->findChildren<QToolBar*>())
      if (QWidget* w = bar->widgetForAction(action))
        return w;
    return nullptr;
  }
};

TEST_P(StatusHints, HintLeavesThePanelWithThePointer) {
  const THintCase& c = GetParam();
  if (c.project)
    main->MINewClick();
  ProcessPostedEvents();
  auto* action = main->findChild<QAction*>(c.name);
  ASSERT_NE(action, nullptr);
  QWidget* button = ButtonOf(action);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  const QString hint = QString::fromUtf8(c.hint);
  const std::chrono::seconds patience(10);
  // A window manager places the window after it is shown: the pointer is
  // aimed only once the window is where it stays.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));

  QCursor::setPos(Elsewhere());
  ProcessPostedEvents();
  QCursor::setPos(button->mapToGlobal(button->rect().center()));
  ASSERT_TRUE(WaitForEvents([&] { return main->StatusText(0) == hint; }, patience))
      << main->StatusText(0).toStdString();

  QCursor::setPos(Elsewhere());
  EXPECT_TRUE(WaitForEvents([&] { return main->StatusText(0).isEmpty(); }, patience))
      << "still shown: " << main->StatusText(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, StatusHints,
    ::testing::Values(THintCase{"Bzoomout", "Уменьшить", true}, THintCase{"Bzoomin", "Увеличить", false},
                      THintCase{"Bloaddatanext10", "Вперед 10", true}, THintCase{"Bloaddataprev10", "Назад 10", false},
                      THintCase{"Bopen", "Открыть проект", false}, THintCase{"Bstart", "Запуск расчета", true}),
    [](const ::testing::TestParamInfo<THintCase>& info) {
      return std::string(info.param.name) + (info.param.project ? "InAProject" : "Alone");
    });

// The window system repeats an enter for the widget it last saw under the
// pointer when the window is activated (also after a dialog closed), though
// the pointer has long left it; no leave follows. The hint must not come back.
TEST_P(StatusHints, AnEnterRepeatedAfterThePointerLeftLeavesNoHint) {
  const THintCase& c = GetParam();
  if (c.project)
    main->MINewClick();
  ProcessPostedEvents();
  QWidget* button = ButtonOf(main->findChild<QAction*>(c.name));
  ASSERT_NE(button, nullptr);
  QCursor::setPos(Elsewhere());
  ProcessPostedEvents();
  ASSERT_TRUE(main->StatusText(0).isEmpty());

  const QPointF local = button->rect().center();
  QEnterEvent enter(local, button->mapTo(main.get(), local), button->mapToGlobal(local));
  QCoreApplication::sendEvent(button, &enter);
  EXPECT_TRUE(WaitForEvents([&] { return main->StatusText(0).isEmpty(); }, std::chrono::seconds(5)))
      << "still shown: " << main->StatusText(0).toStdString();
}

} // namespace
