#pragma once
// Numbers typed into the cube view's dialogs: a comma serves as the decimal
// point too; text that is no finite number gives nothing.
#include "base/ModalCalls.h"
#include "data/TextConversion.h"

#include <QLineEdit>
#include <QLocale>
#include <QString>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

inline std::optional<double> NumberIn(const QString& text) {
  QString normal = text.trimmed();
  normal.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = QLocale::c().toDouble(normal, &ok);
  if (!ok || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The error box of a number field whose text is no number, worded as the
// program's other refusals of typed values.
inline void ShowNotANumber(QWidget* parent, const QString& text) {
  ShowErrorMessage(parent, QString::fromUtf8("Недопустимое значение \"%1\".").arg(text));
}

// The error box of a field, named by its caption, whose value is refused.
inline void ShowInvalidField(QWidget* parent, const QString& caption) {
  ShowErrorMessage(parent, QString::fromUtf8("Недопустимое значение поля \"%1\".").arg(caption));
}

// True when every edit holds a number; else the error box for the first that does not.
inline bool AllNumbers(QWidget* parent, std::initializer_list<const QLineEdit*> edits) {
  for (const QLineEdit* edit : edits)
    if (!NumberIn(edit->text())) {
      ShowNotANumber(parent, edit->text());
      return false;
    }
  return true;
}

// True when the number each edit starts with, read as StrToFloatAny reads it
// (a text with no number is 0), lies within the range of a double; else an
// error box that names the first field, by its caption, that does not.
inline bool NumbersInRange(QWidget* parent, std::initializer_list<std::pair<const QLineEdit*, const char*>> fields) {
  for (const auto& [edit, caption] : fields) {
    double value = 0;
    if (!TryStrToFloatAny(edit->text().toStdString(), value)) {
      ShowInvalidField(parent, QString::fromUtf8(caption));
      return false;
    }
  }
  return true;
}
