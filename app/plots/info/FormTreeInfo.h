#pragma once
// TFTreeInfo: the "Structure" window that describes one element of the
// discharge structure picked in the tree view: its fields from the model's
// tree snapshot and, in a grid folded out with ">>", the field strength
// towards each of its 26 neighbour cells, the growth probability in one time
// step, or the steps until growth has had an even chance.
#include "plots/info/FormInfoView.h"

#include <QColor>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TFModel;

class TFTreeInfo : public TFInfoView {
  Q_OBJECT

public:
  TFTreeInfo(TFMain* mainWindow, QWidget* owner, TFModel* model);

  void Refresh() override;
  bool ShowsPicks() const override { return true; }

  // How a grid cell is drawn: its text and its background.
  struct TCellLook {
    QString text;
    QColor background;
  };
  TCellLook CellLook(int column, int row) const;

  int32_t NodeIndex = -1;
  // What the neighbour grid shows; a double click steps to the next.
  enum TGridMode : int32_t { GridStrength = 0, GridProbability = 1, GridStepsToHalfBreak = 2 };
  int32_t GridMode = GridStrength;
  double NeighbourEc[3][9] = {};

  QLineEdit *En, *Eg, *El, *Ew, *Esl, *Esn, *EI, *EE, *Eq, *Ecell;
  QPushButton* Bmore;
  QGroupBox* GBgrid;
  QTableWidget* SGdata;

public slots:
  void BmoreClick();
  void SGdataDblClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FitNeighbourGrid();

  // The width the window had folded in, given back when the grid folds again.
  int FFoldedWidth = 0;
};
