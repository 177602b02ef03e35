/*
 * Inserts a GIS object's tree path into a menu. Each level but the last becomes a submenu, and an
 * existing submenu of the same caption is reused. The last level becomes an action carrying the
 * object's id. Within each menu, submenus come first and then plain items, each group in CP1251
 * caption order. StopItem finds the item to insert before.
 */
#include "base/Gisutils.h"

#include "data/Cp1251.h"
#include "gis/GObj.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

bool CaptionSortsBefore(const QString& caption, const QString& text) {
  // std::string compares its bytes as unsigned characters.
  return Utf8ToCp1251(caption.toStdString()) < Utf8ToCp1251(text.toStdString());
}

namespace {

bool IsSubmenu(const QAction* item) { return item->menu() != nullptr; }

// The first item the level's text stands before (null: the end of the menu).
QAction* StopItem(const QMenu* menu, const QString& text, bool lastLevel) {
  for (QAction* item : menu->actions()) {
    const bool before = CaptionSortsBefore(item->text(), text);
    // At the last level, submenus and items sorting before the text are skipped. For [sub "A", sub
    // "C", item "B"], a leaf "A" stops at "B". At inner levels, only submenus sorting before the
    // text are skipped, so a submenu "B" stops at "C".
    if (lastLevel ? !(before || IsSubmenu(item)) : !(IsSubmenu(item) && before))
      return item;
  }
  return nullptr;
}

} // namespace

QAction* AddMenuItemsFromList(QMenu* parent, const TGObj& object, int first) {
  QMenu* current = parent;
  QAction* made = nullptr;
  const int length = object.GetTreePathLength();
  // Levels below first are skipped, and a negative first counts as 0.
  for (int level = std::max(0, first); level < length; ++level) {
    const QString text = QString::fromStdString(object.GetTreePathText(level));
    const bool lastLevel = level == length - 1;
    QAction* stop = StopItem(current, text, lastLevel);
    // A submenu already holding this caption is entered instead of duplicated.
    if (!lastLevel && stop && IsSubmenu(stop) && stop->text() == text) {
      current = stop->menu();
      continue;
    }
    if (lastLevel) {
      made = new QAction(text, current);
      // The object's id rides in the action's data.
      made->setData(object.GetId());
      current->insertAction(stop, made);
    } else {
      auto* submenu = new QMenu(text, current);
      current->insertMenu(stop, submenu);
      current = submenu;
    }
  }
  // Null when no level was the last one, that is, when length <= first.
  return made;
}
