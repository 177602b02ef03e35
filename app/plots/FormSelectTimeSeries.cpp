/*
 * Provides the check-list dialog for choosing time series, and helpers that map a series to its
 * key and store key lists. Each row shows a caption built from the model's menu levels and carries
 * the series' model index. A row is ticked when the series' key is in either axis list. The key
 * lists are stored as two consecutive record lists of 8-byte records.
 */
#include "plots/FormSelectTimeSeries.h"

#include "plots/FormSimplePlotOptions.h"

#include "data/TagStream.h"
#include "data/TimeSerie.h"
#include "model/FormModel.h"

#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace {

constexpr int ButtonGap = 20;
constexpr int ButtonBand = 40;
// Two 4-byte ids per key: the quantity id at offset 0 and the object id at offset 4.
constexpr int32_t KeySize = 8;

} // namespace

bool IsChosen(const TAxisLists<TSeriesKey>& lists, const TSeriesKey& key) {
  return std::any_of(lists.begin(), lists.end(), [&](const std::vector<TSeriesKey>& list) {
    return std::find(list.begin(), list.end(), key) != list.end();
  });
}

TSeriesKey KeyOf(const TTimeSerie& series) { return {series.quantityId, series.objectId}; }

void SaveKeyLists(TTagStream& stream, const TAxisLists<TSeriesKey>& lists) {
  for (const auto& list : lists) {
    std::vector<std::vector<uint8_t>> records;
    for (const TSeriesKey& key : list) {
      std::vector<uint8_t> record(KeySize);
      std::memcpy(record.data(), &key.quantityId, 4);
      std::memcpy(record.data() + 4, &key.objectId, 4);
      records.push_back(std::move(record));
    }
    // Written without a record id, one record list per axis in order; LoadKeyLists reads them back
    // in the same order.
    stream.WriteRecordList(records, KeySize);
  }
}

void LoadKeyLists(TTagStream& stream, TAxisLists<TSeriesKey>& lists) {
  for (auto& list : lists) {
    std::vector<std::vector<uint8_t>> records;
    stream.ReadRecordList(records, KeySize);
    list.clear();
    for (const auto& record : records)
      if (record.size() >= KeySize) {
        TSeriesKey key;
        std::memcpy(&key.quantityId, record.data(), 4);
        std::memcpy(&key.objectId, record.data() + 4, 4);
        list.push_back(key);
      }
  }
}

QString SeriesCaption(const TFModel& model, const TTimeSerie& series) {
  QStringList levels;
  const int depth = model.GetSeriesMenuDepth(&series);
  for (int level = 0; level < depth; ++level)
    levels << QString::fromStdString(model.GetSeriesMenuCaption(&series, level));
  return levels.join(", ");
}

TFSelectTimeSeries::TFSelectTimeSeries(QWidget* parent) : QDialog(parent) {
  setObjectName("FSelectTimeSeries");
  setWindowTitle(QString::fromUtf8("Выбор временного графика"));
  Lts = new QListWidget(this);
  Lts->setObjectName("Lts");
  Bok = new QPushButton("Ok", this);
  Bok->setObjectName("Bok");
  Bok->setFlat(true);
  Bcancel = new QPushButton(QString::fromUtf8("Отмена"), this);
  Bcancel->setObjectName("Bcancel");
  Bcancel->setFlat(true);
  connect(Bok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Bcancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(300, 400);
}

void TFSelectTimeSeries::FillList(const TFModel& model, const TAxisLists<TSeriesKey>& selected) {
  Lts->clear();
  for (int i = 0; i < model.GetSeriesCount(); ++i) {
    const TTimeSerie* series = model.GetSeries(i);
    if (!series)
      continue;
    auto* item = new QListWidgetItem(SeriesCaption(model, *series), Lts);
    // The data is the model's series index, not the row number. A null series is skipped, so later
    // rows' indices run ahead of their row positions.
    item->setData(Qt::UserRole, i);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(IsChosen(selected, KeyOf(*series)) ? Qt::Checked : Qt::Unchecked);
  }
}

void TFSelectTimeSeries::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width();
  const int h = height();
  // The list fills everything above a 40-pixel band. The buttons are centred vertically in the
  // band, Ok ending 20 pixels left of the centre and Cancel starting 20 right of it. For example,
  // a 300×400 dialog with 80×24 buttons gives a 300×360 list, buttons at y = 368, Ok at x = 50 and
  // Cancel at x = 170.
  Lts->setGeometry(0, 0, w, std::max(0, h - ButtonBand));
  const int top = h - ButtonBand + (ButtonBand - Bok->sizeHint().height()) / 2;
  const int centre = w / 2;
  const int bw = Bok->sizeHint().width();
  Bok->setGeometry(centre - ButtonGap - bw, top, bw, Bok->sizeHint().height());
  Bcancel->setGeometry(centre + ButtonGap, top, Bcancel->sizeHint().width(), Bcancel->sizeHint().height());
}

TFSelectTimeSeries* FSelectTimeSeries() { return SharedPlotOptions<TFSelectTimeSeries>(); }
