/*
 * Extends the simple plot options with a check box for a user-given relation and two edits for its
 * a and b, on the common page's form layout.
 */
#include "plots/FormDimPlotOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

TFDimPlotOptions::TFDimPlotOptions(QWidget* parent) : TFSimplePlotOptions(parent) {
  CBcustom = new QCheckBox(QString::fromUtf8("Задать зависимость:"), PageCommon);
  CBcustom->setObjectName("CBcustom");
  Ea = new QLineEdit(PageCommon);
  Ea->setObjectName("Ea");
  Eb = new QLineEdit(PageCommon);
  Eb->setObjectName("Eb");
  // The edits start disabled. Toggling the check box enables or disables them through
  // CBcustomClick.
  Ea->setEnabled(false);
  Eb->setEnabled(false);
  auto* form = static_cast<QFormLayout*>(PageCommon->layout());
  form->addRow(CBcustom);
  form->addRow(QString::fromUtf8("a="), Ea);
  form->addRow(QString::fromUtf8("b="), Eb);
  connect(CBcustom, &QCheckBox::toggled, this, &TFDimPlotOptions::CBcustomClick);
}

void TFDimPlotOptions::CBcustomClick() {
  Ea->setEnabled(CBcustom->isChecked());
  Eb->setEnabled(CBcustom->isChecked());
}

TFDimPlotOptions* FDimPlotOptions() { return SharedPlotOptions<TFDimPlotOptions>(); }
