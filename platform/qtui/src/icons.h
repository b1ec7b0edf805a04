// Private to qtui: the pictures of icon resources, as the modules embed them.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <map>
#include <string>
#include <tuple>

#include "ui/list_control.h"
#include "ui/resources.h"

namespace platform::qtui {

// The embedded picture of icon `icon.id` of `icon.module` (null: the thread's current module),
// or null when the module has none (id 0, no such icon, no picture).
const ui::IconRes* icon_resource(const ui::IconRef& icon);

// The icon drawn at `icon.size` pixels square (kept once made); a null pixmap when there is none.
QPixmap icon_pixmap(const ui::IconRef& icon);

// The picture at its own size (wizard pictures); a null pixmap when there is none.
QPixmap picture_pixmap(ui::ResourceRef module, int id);

// The file name of the icon drawn for `icon`; empty when none is drawn.
std::string icon_name(const ui::IconRef& icon);

// The icon of a list row: its image in the list's small image list, at that list's size; id 0
// when the row has none.
ui::IconRef row_icon(ui::ListControl& list, int row);

// The pictures of one list's rows, made once per image: the rows that show the same image share
// one QIcon (and its pixmap) and one file name.
class RowIconCache {
 public:
  struct Icon {
    QIcon icon;    // null: nothing drawn
    QString name;  // the file name of the icon drawn; empty when none is drawn
  };
  const Icon& of(const ui::IconRef& ref);
  void clear() { made_.clear(); }

 private:
  std::map<std::tuple<const void*, int, int>, Icon> made_;
};

}  // namespace platform::qtui
