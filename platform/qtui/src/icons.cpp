// The pictures of icon resources: PNG bytes embedded in the module's resource table, decoded
// once and scaled smoothly to the size asked for.
#include "icons.h"

#include <QPixmapCache>
#include <stdexcept>

namespace platform::qtui {

const ui::IconRes* icon_resource(const ui::IconRef& icon) {
  if (icon.id == 0) return nullptr;
  const ui::ModuleResources* module = icon.module.module;
  if (!module) {
    try {
      module = &ui::resolve(icon.module);
    } catch (const std::logic_error&) {
      return nullptr;
    }
  }
  for (const ui::IconRes& r : module->icons)
    if (r.id == icon.id) return r.data && r.size ? &r : nullptr;
  return nullptr;
}

namespace {

QPixmap decoded(const ui::IconRes& r, int size) {
  const QString key = QStringLiteral("ui-icon:%1:%2").arg(reinterpret_cast<quintptr>(r.data)).arg(size);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  if (!pixmap.loadFromData(r.data, static_cast<uint>(r.size), "PNG")) return {};
  if (size > 0 && (pixmap.width() != size || pixmap.height() != size))
    pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace

QPixmap icon_pixmap(const ui::IconRef& icon) {
  const ui::IconRes* r = icon_resource(icon);
  return r ? decoded(*r, icon.size > 0 ? icon.size : 16) : QPixmap();
}

QPixmap picture_pixmap(ui::ResourceRef module, int id) {
  const ui::IconRes* r = icon_resource(ui::IconRef{module, id, 0});
  return r ? decoded(*r, 0) : QPixmap();
}

std::string icon_name(const ui::IconRef& icon) {
  const ui::IconRes* r = icon_resource(icon);
  return r && r->file ? r->file : "";
}

}  // namespace platform::qtui
