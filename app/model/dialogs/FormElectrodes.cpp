/*
 * Shows a list of electrode records in a ten-column table whose data rows start at grid row 1.
 * SetItems turns each record into cell texts through ElectrodeToRow. ReadItems turns the edited
 * cells back into records through ElectrodesFromTable. Both conversions take the same L2() factor.
 * ReadItems returns the last list unchanged when the table is not editable or a number does not
 * read. RasterizeElectrodes stamps a list into the GIS layers only when gis is set.
 */
#include "model/dialogs/FormElectrodes.h"

#include "maps/Stringgrids.h"
#include "model/store/Electrodes.h"
#include "model/store/layers/ModelLayerStamping.h"

#include <QHeaderView>
#include <QTableWidget>

TFElectrodes* FElectrodes = nullptr;

namespace {
// Columns 0–3 are the start x, y, z and diameter, 4–7 the same for the end, 8 the code and 9 the
// colour. Grid column c is element c of a TElectrodeRow.
constexpr int ElectrodeColumnCount = 10;
constexpr int ElectrodeColourColumn = 9;
constexpr int ElectrodeCodeColumn = 8;
} // namespace

TFElectrodes::TFElectrodes(QWidget* owner)
    : TModelTableDialog(owner, ElectrodeColumnCount, ElectrodeColourColumn, ElectrodeCodeColumn) {
  setObjectName("FElectrodes");
  setWindowTitle(QStringLiteral("Электроды"));
  resize(628, 200);
  SGdata->setHorizontalHeaderLabels({QStringLiteral("x, м"), QStringLiteral("y, м"), QStringLiteral("z, м"),
                                     QStringLiteral("d, м"), QStringLiteral("x, м"), QStringLiteral("y, м"),
                                     QStringLiteral("z, м"), QStringLiteral("d, м"), QStringLiteral("индекс"),
                                     QStringLiteral("цвет")});
  // Only columns with a hint get a tooltip; the code column's hint shows the code pairs.
  const char* hints[ElectrodeColumnCount] = {"начальное положение на осевой линии",
                                             nullptr,
                                             nullptr,
                                             "начальный диаметр",
                                             "конечное положение на осевой линии",
                                             nullptr,
                                             nullptr,
                                             "конечный диаметр",
                                             "{-2,-3} {-4,-5} ...",
                                             nullptr};
  for (int c = 0; c < ElectrodeColumnCount; ++c)
    if (hints[c])
      SGdata->horizontalHeaderItem(c)->setToolTip(QString::fromUtf8(hints[c]));
  // Ten widths, one for each column.
  SetColumnWidths({60, 60, 60, 60, 60, 60, 60, 60, 60, 39});
  AddColumnGroup(0, 3, QStringLiteral("точка начала"));
  AddColumnGroup(4, 7, QStringLiteral("точка конца"));
  SetDefaultRow();
}

void TFElectrodes::SetDefaultRow() {
  GridClearCells(*SGdata, 0, 1, -1, 1);
  // A fresh row gets the default colour text in the colour column.
  SetGridCell(*SGdata, ElectrodeColourColumn, 1, QStringLiteral("255"));
}

void TFElectrodes::SetItems(const std::vector<TElectrodeRecord>& records) {
  items = records;
  // An empty list still shows one blank data row with defaults: a row count of 2 is row 0 plus row
  // 1.
  if (records.empty()) {
    SGdata->setRowCount(2);
    SetDefaultRow();
  } else {
    // One extra row because data start at row 1, so three records give a row count of 4.
    SGdata->setRowCount(static_cast<int>(records.size()) + 1);
    // The same factor that ReadItems passes back when converting the other way.
    const double l2 = L2();
    for (size_t k = 0; k < records.size(); ++k) {
      const TElectrodeRow row = ElectrodeToRow(records[k], l2);
      for (int c = 0; c < ElectrodeColumnCount; ++c)
        SetGridCell(*SGdata, c, static_cast<int>(k) + 1, QString::fromStdString(row[c]));
    }
  }
  // Runs after every cell is set, so both calls see the final contents.
  PaintColourCells();
  KeepFilledTexts();
}

std::vector<TElectrodeRecord> TFElectrodes::ReadItems() {
  // A number too large to be a double never reaches the list.
  if (!IsEditable() || !NumbersRead())
    return items;
  std::vector<TElectrodeRow> rows;
  // Every row from 1 to the last is passed on, blank or not.
  for (int r = 1; r < SGdata->rowCount(); ++r) {
    TElectrodeRow row;
    for (int c = 0; c < ElectrodeColumnCount; ++c)
      row[c] = GridCell(*SGdata, c, r).toStdString();
    rows.push_back(row);
  }
  // The parsed list replaces items, so a later read that fails returns this list.
  items = ElectrodesFromTable(rows, L2());
  return items;
}

bool TFElectrodes::RasterizeElectrodes(const std::vector<TElectrodeRecord>& records) {
  // Without GIS layers the result is false and nothing is stamped. The :: prefix calls the free
  // function, not this method.
  return gis && ::RasterizeElectrodes(*gis, records);
}
