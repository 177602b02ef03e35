/*
 * Checks the option dialogs of the plot kinds: the list boxes each kind adds, that those boxes
 * refuse typed text, and that the own-dependence edits follow their check box. FTimePlotOptions,
 * FTreePlotOptions and FArrayPlotOptions return a shared instance, so units set on it stay for
 * later callers, while a dialog constructed directly starts with its default list.
 */
#include "plots/FormArrayPlotOptions.h"
#include "plots/FormDimPlotOptions.h"
#include "plots/FormTimePlotOptions.h"
#include "plots/FormTreePlotOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i)
    items << combo->itemText(i);
  return items;
}

TEST(PlotKindOptions, EachKindAddsItsListsAndTheyTakeNoTypedText) {
  // The shared dialog keeps the units other windows gave it; a new one shows
  // the list it starts with.
  const TFTimePlotOptions fresh;
  // A new time dialog has 10 units, and item 4 carries code 220.
  EXPECT_EQ(fresh.CBxstyle->count(), 10);
  EXPECT_EQ(fresh.CBxstyle->itemData(4).toInt(), 220);
  TFTimePlotOptions* time = FTimePlotOptions();
  // Two calls return the same pointer, which shows the time dialog is shared.
  EXPECT_EQ(time, FTimePlotOptions());
  time->SetTimeUnits({{"даты", 0}, {"секунды", 220}});
  EXPECT_EQ(Items(time->CBxstyle), (QStringList{"даты", "секунды"}));
  EXPECT_EQ(time->CBxstyle->itemData(1).toInt(), 220);

  EXPECT_EQ(Items(FTreePlotOptions()->CBxstyle).size(), 7);
  EXPECT_EQ(Items(FArrayPlotOptions()->CBsmooth), (QStringList{"нет", "точечное", "билинейное"}));
  for (const QComboBox* combo : std::initializer_list<const QComboBox*>{
           FArrayPlotOptions()->CBsmooth, FTreePlotOptions()->CBxstyle, time->CBtitleAlign})
    EXPECT_FALSE(combo->isEditable());
}

TEST(PlotKindOptions, TheOwnDependenceEditsFollowTheirBox) {
  TFDimPlotOptions dialog;
  // The a and b edits stay disabled until CBcustom is ticked, and they are disabled again when it
  // is unticked.
  EXPECT_FALSE(dialog.Ea->isEnabled());
  dialog.CBcustom->setChecked(true);
  EXPECT_TRUE(dialog.Ea->isEnabled());
  EXPECT_TRUE(dialog.Eb->isEnabled());
  dialog.CBcustom->setChecked(false);
  EXPECT_FALSE(dialog.Eb->isEnabled());
}

} // namespace
