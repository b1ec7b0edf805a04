// The pictures of icon resources: PNG bytes embedded in the module's resource table, decoded
// once and scaled smoothly to the size asked for.
#include "icons.h"

#include <QPixmapCache>
#include <stdexcept>

namespace platform::qtui {

const ui::IconRes* icon_resource(const ui::IconRef& icon) {
  if (icon.id == 0) return nullptr;
  const ui::ModuleResources* module = icon.module.module;
  // A reference with no module is resolved here, and a std::logic_error from that counts as no
  // icon, so callers get null, not an exception.
  if (!module) {
    try {
      module = &ui::resolve(icon.module);
    } catch (const std::logic_error&) {
      return nullptr;
    }
  }
  // The first entry with the id decides: without bytes it gives null, even if a later entry
  // repeats the id.
  for (const ui::IconRes& r : module->icons)
    if (r.id == icon.id) return r.data && r.size ? &r : nullptr;
  return nullptr;
}

namespace {

QPixmap decoded(const ui::IconRes& r, int size) {
  // The key joins the address of the PNG bytes and the size, so one picture at 16 and at its own
  // size (0) makes two entries.
  const QString key = QStringLiteral("ui-icon:%1:%2").arg(reinterpret_cast<quintptr>(r.data)).arg(size);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  if (!pixmap.loadFromData(r.data, static_cast<uint>(r.size), "PNG")) return {};
  // The aspect ratio is kept: a 32x16 picture asked for at 16 becomes 16x8.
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

const RowIconCache::Icon& RowIconCache::of(const ui::IconRef& ref) {
  static const Icon none;
  if (ref.id == 0) return none;
  // A failed lookup leaves an empty entry too, so it is not tried again until clear(). Map nodes
  // do not move, so the returned reference also holds until then.
  auto [at, added] = made_.try_emplace(std::make_tuple(static_cast<const void*>(ref.module.module), ref.id, ref.size));
  if (added) {
    if (const QPixmap picture = icon_pixmap(ref); !picture.isNull()) {
      at->second.icon = QIcon(picture);
      at->second.name = QString::fromStdString(icon_name(ref));
    }
  }
  return at->second;
}

}  // namespace platform::qtui
