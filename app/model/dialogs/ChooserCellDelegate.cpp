/*
 * Asks the predicate about each index before any editor is made. When it answers true there is no
 * editor; otherwise Qt's default editor is built.
 */
#include "model/dialogs/ChooserCellDelegate.h"

#include <utility>

TChooserCellDelegate::TChooserCellDelegate(TIsChooser chooser, QObject* parent)
    : QStyledItemDelegate(parent), isChooser(std::move(chooser)) {}

QWidget* TChooserCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  // An empty function treats no cell as a chooser.
  if (isChooser && isChooser(index))
    return nullptr;
  return QStyledItemDelegate::createEditor(parent, option, index);
}
