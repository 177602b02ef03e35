/*
 * Adds Ok and Cancel buttons side by side at height top, centred on the dialog's current width; Ok
 * ends the dialog with 1, Cancel with 2.
 */
#include "maps/DialogButtons.h"

#include <QDialog>
#include <QPushButton>

void AddOkCancel(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel, int top) {
  ok = new QPushButton("Ok", &dialog);
  ok->setObjectName("Bok");
  ok->setDefault(true);
  cancel = new QPushButton("Отмена", &dialog);
  cancel->setObjectName("Bcancel");
  // Example: a dialog 300 wide puts Ok at x 70 and Cancel at x 155.
  const int centre = dialog.width() / 2;
  ok->setGeometry(centre - 80, top, 75, 25);
  cancel->setGeometry(centre + 5, top, 75, 25);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
}
