/*
 * A fixed-size dialog with edits for two rotation angles (φ, θ) and a horizontal and vertical
 * shift of the modelling region. Ok accepts and Cancel rejects; reading the edits is left to the
 * caller. FCubeStatement hands out the single dialog of the run.
 */
#include "views3d/FormCubeStatement.h"

#include "base/Utf8Text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A group of two labelled edits side by side.
QGroupBox* EditPair(QWidget* parent, const char* caption, const char* firstLabel, QLineEdit* first,
                    const char* secondLabel, QLineEdit* second) {
  // The labels are children of the group. The edits are placed into the group's grid, which makes
  // them children of the group.
  auto* group = new QGroupBox(Text(caption), parent);
  auto* layout = new QGridLayout(group);
  layout->addWidget(new QLabel(Text(firstLabel), group), 0, 0);
  layout->addWidget(first, 0, 1);
  layout->addWidget(new QLabel(Text(secondLabel), group), 1, 0);
  layout->addWidget(second, 1, 1);
  return group;
}

} // namespace

TFCubeStatement::TFCubeStatement(QWidget* parent) : TCubeDialog(parent) {
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  setObjectName(QStringLiteral("FCubeStatement"));
  setWindowTitle(Text("Положение области моделирования"));
  setFixedSize(300, 120);
  Ephi = edit("Ephi");
  Etheta = edit("Etheta");
  Ecx = edit("Ecx");
  Ecy = edit("Ecy");
  GroupBox1 = EditPair(this, " Вращение ", "φ", Ephi, "θ", Etheta);
  GroupBox2 = EditPair(this, " Сдвиг ", "гор.", Ecx, "вер.", Ecy);
  Bok = new QPushButton(Text("    Ok      "), this);
  Bcancel = new QPushButton(Text("Отмена"), this);
  // With autoDefault off, neither button becomes the default when it gets focus.
  Bok->setAutoDefault(false);
  Bcancel->setAutoDefault(false);

  auto* groups = new QHBoxLayout;
  groups->addWidget(GroupBox1);
  groups->addWidget(GroupBox2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(Bok);
  buttons->addWidget(Bcancel);
  buttons->addStretch();
  // The two groups go on the left and the button column on the right, with the buttons pushed to
  // the top by the stretch.
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(buttons);

  connect(Bok, &QPushButton::clicked, this, [this] { BokClick(); });
  connect(Bcancel, &QPushButton::clicked, this, [this] { BcancelClick(); });
}

void TFCubeStatement::BokClick() { accept(); }

void TFCubeStatement::BcancelClick() { reject(); }

TFCubeStatement* FCubeStatement() { return OneDialogOfTheRun<TFCubeStatement>(); }
