// The tree plot over a real breakdown model: channel quantities chosen from the
// popup, the four channel modes with the pick of the 3D view, the fixed element
// asked as an integer in range, the length units and the project record.

#include "ActingModalCalls.h"
#include "ModelRunSuite.h"

#include "plots/ChartPanel.h"
#include "plots/FormTreePlot.h"
#include "plots/FormTreePlotOptions.h"

#include "base/ModalCalls.h"
#include "base/WindowKind.h"
#include "data/Stream.h"
#include "data/TagStream.h"
#include "../../support/MallocOwner.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test gets a fresh plot over the suite's shared model and GIS. The plot is held by
// unique_ptr, so it is destroyed between tests.
class TreePlot : public TModelRunSuite<TFModel::StopOnEvent> {
protected:
  void SetUp() override {
    plot = std::make_unique<TFTreePlot>(nullptr, nullptr, &rig->gis, rig->model.get());
    plot->resize(500, 350);
  }

  TFBitModel& Model() { return *rig->model; }
  int LastIndex() { return Model().GetSnapshot().NodeCount() - 1; }

  // The popup's item of a channel quantity, along its caption path.
  QAction* MenuItem(int id) {
    // The signal is emitted before the popup is read, so the search sees the items as they are
    // when the popup opens.
    emit plot->PMGraphic->aboutToShow();
    QMenu* menu = plot->PMGraphic;
    // Walks one submenu per caption level. It returns as soon as a caption is missing or the last
    // level is reached, so with two levels the first caption picks a submenu and the second picks
    // the item. When two items share a caption, the later one wins.
    for (int level = 0; level < Model().GetChannelDataLevels(); ++level) {
      const QString caption = QString::fromStdString(Model().GetChannelDataCaption(id, level));
      QAction* found = nullptr;
      for (QAction* item : menu->actions())
        if (item->text() == caption)
          found = item;
      if (!found || level == Model().GetChannelDataLevels() - 1)
        return found;
      menu = found->menu();
    }
    // Reached only when the model reports zero caption levels.
    return nullptr;
  }

  // GetChannelData hands back malloc'd x and y arrays. The MallocPtr owners free both when the
  // function returns, which is after the vector has copied the first count x values. A count of 0
  // gives an empty vector.
  std::vector<double> ChannelX(int id, int end) {
    int count = 0;
    double* x = nullptr;
    double* y = nullptr;
    Model().GetChannelData(id, end, &count, &x, &y);
    const MallocPtr<double> xOwner(x), yOwner(y);
    return std::vector<double>(x, x + count);
  }

  // Takes the x values of the first point set of the first series. The at(0) call throws instead
  // of reading past an empty series.
  std::vector<double> PlottedX() { return plot->GetSeriesData()[0].at(0).x; }

  // Collects the checked items of the channel submenu; the mode tests expect exactly one.
  std::vector<QAction*> Checked() {
    std::vector<QAction*> checked;
    for (QAction* item : plot->PMIChannel->actions())
      if (item->isChecked())
        checked.push_back(item);
    return checked;
  }

  std::unique_ptr<TFTreePlot> plot;
};

TEST_F(TreePlot, ANewWindowShowsTheLongestChannelInMetres) {
  EXPECT_EQ(plot->Tag(), WindowKindTreePlot);
  EXPECT_EQ(plot->ChannelMode, TFTreePlot::Longest);
  ASSERT_GT(Model().GetChannelDataCount(), 1);
  const int id = Model().GetChannelDataId(0);
  QAction* item = MenuItem(id);
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_TRUE(plot->LastBuild().built);
  EXPECT_EQ(plot->LastBuild().bottom.title, QString::fromUtf8("Длина, м"));
  EXPECT_TRUE(MenuItem(id)->isChecked());
  const std::vector<double> longest = ChannelX(id, TFTreePlot::DeepestElement);
  ASSERT_GT(longest.size(), 1u);
  // In Longest mode the plotted channel is the one ending at DeepestElement.
  EXPECT_EQ(PlottedX(), longest);

  // Angstroms from the options dialog: lengths times 1e10.
  TActingModalCalls calls;
  TModalCallsScope scope(calls);
  calls.dialogAnswers = {QDialog::Accepted};
  // Style index 0 is taken to mean angstroms, as the title check below confirms.
  calls.whileShown = [](QDialog* shown) { static_cast<TFTreePlotOptions*>(shown)->CBxstyle->setCurrentIndex(0); };
  plot->PMIOptions->trigger();
  EXPECT_EQ(plot->LastBuild().bottom.title, QString::fromUtf8("Длина, A"));
  double lastX = 0;
  for (const TChartSeries& s : plot->LastBuild().series)
    if (s.tag == SeriesTagData && !s.points.empty())
      lastX = s.points.back().x();
  // The tolerance is 1% of the length in metres, not in angstroms. A last length of 2e-6 m must
  // therefore plot within 2e-8 of 2e4.
  EXPECT_NEAR(lastX, longest.back() * 1e10, longest.back() * 1e-2);
}

// Until a quantity is shown the empty chart says how to choose one.
TEST_F(TreePlot, AnEmptyPlotSaysHowToChooseItsQuantities) {
  QLabel* hint = plot->ChartPanel()->HintLabel();
  // Refresh shows the hint state of a plot that has no quantity selected yet.
  plot->Refresh();
  EXPECT_FALSE(hint->isHidden());
  EXPECT_EQ(hint->text(), QString::fromUtf8("Щелкните правой кнопкой мыши, чтобы выбрать величины вдоль канала"));
  ASSERT_GT(Model().GetChannelDataCount(), 0);
  const int id = Model().GetChannelDataId(0);
  MenuItem(id)->trigger();
  EXPECT_TRUE(hint->isHidden());
  // Triggering the same item again deselects it, so the chart is empty once more and the hint
  // returns.
  MenuItem(id)->trigger();
  EXPECT_FALSE(hint->isHidden());
}

TEST_F(TreePlot, ChannelModesAndThePickOfThe3DView) {
  const int id = Model().GetChannelDataId(0);
  // Selects the first quantity, so the mode checks below have a series to compare.
  plot->SeriesItemClick({id, 0});
  const int last = LastIndex();
  ASSERT_GT(last, 2);

  // Each case pairs a menu action (as a member pointer) with the mode and index it must set.
  // Lookup mode starts at the last element.
  struct {
    QAction* TFTreePlot::*item;
    int32_t mode;
    int32_t index;
  } cases[] = {
      {&TFTreePlot::PMINewChannel, TFTreePlot::LastGrowth, TFTreePlot::LastElement},
      {&TFTreePlot::PMILookupChannel, TFTreePlot::ByPointer, last},
      {&TFTreePlot::PMILongChannel, TFTreePlot::Longest, TFTreePlot::DeepestElement},
  };
  for (const auto& c : cases) {
    (plot.get()->*c.item)->trigger();
    EXPECT_EQ(plot->ChannelMode, c.mode);
    EXPECT_EQ(plot->ChannelIndex, c.index);
    emit plot->PMGraphic->aboutToShow();
    // Only the action of the current mode may be checked.
    EXPECT_EQ(Checked(), std::vector<QAction*>{plot.get()->*c.item});
  }
  EXPECT_EQ(PlottedX(), ChannelX(id, TFTreePlot::DeepestElement));

  // A pick in the 3D view changes nothing in mode 3 and moves the channel in mode 2.
  plot->SetPointedChannel(2);
  EXPECT_EQ(plot->ChannelIndex, TFTreePlot::DeepestElement);
  plot->PMILookupChannel->trigger();
  plot->SetPointedChannel(2);
  EXPECT_EQ(plot->ChannelIndex, 2);
  EXPECT_EQ(PlottedX(), ChannelX(id, 2));
}

TEST_F(TreePlot, TheFixedElementIsAnIntegerInRange) {
  const int last = LastIndex();
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  // Answers are consumed in order. Four are refused, each with one message: a non-number, a
  // negative, one past the last element, and a fraction. Next, nullopt cancels without a message.
  // Last, " 3 " is accepted after trimming.
  calls.inputAnswers = {QString("abc"), QString("-1"), QString::number(last + 1),
                        QString("2.5"), std::nullopt,  QString(" 3 ")};
  for (int refused = 0; refused < 4; ++refused) {
    plot->PMIFixChannel->trigger();
    EXPECT_EQ(plot->ChannelMode, TFTreePlot::Longest);
    EXPECT_EQ(plot->ChannelIndex, TFTreePlot::DeepestElement);
  }
  EXPECT_EQ(calls.messages.size(), 4u);
  ASSERT_FALSE(calls.inputs.empty());
  EXPECT_EQ(calls.inputs[0].caption, QString::fromUtf8("Номер конечного элемента"));
  // The prompt names the last valid index, and the field starts with it.
  EXPECT_TRUE(calls.inputs[0].prompt.endsWith(" " + QString::number(last)));
  EXPECT_EQ(calls.inputs[0].text, QString::number(last));

  plot->PMIFixChannel->trigger(); // cancelled
  EXPECT_EQ(plot->ChannelMode, TFTreePlot::Longest);
  plot->PMIFixChannel->trigger();
  EXPECT_EQ(plot->ChannelMode, TFTreePlot::Fixed);
  EXPECT_EQ(plot->ChannelIndex, 3);
  EXPECT_EQ(calls.messages.size(), 4u);
}

TEST_F(TreePlot, TheChoiceAndChannelComeBackFromTheProjectRecord) {
  const int first = Model().GetChannelDataId(0);
  const int second = Model().GetChannelDataId(1);
  plot->SeriesItemClick({first, 0});
  plot->SeriesItemClick({second, 0});
  plot->PMILookupChannel->trigger();
  // In lookup mode the pick sets ChannelIndex to 4, which the record must keep.
  plot->SetPointedChannel(4);
  plot->Settings.XUnit = 3;
  TFTreePlot loaded(nullptr, nullptr, &rig->gis, rig->model.get());
  // Saves the plot to a project record and loads that record into a second plot over the same
  // model.
  LoadRecord(loaded, SavedRecord(*plot));
  EXPECT_EQ(loaded.SelectedSeries, plot->SelectedSeries);
  EXPECT_EQ(loaded.ChannelMode, TFTreePlot::ByPointer);
  EXPECT_EQ(loaded.ChannelIndex, 4);
  EXPECT_EQ(loaded.Settings.XUnit, 3);
}

} // namespace
