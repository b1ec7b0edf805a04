// Offscreen drawing of one template and its geometry.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QStyleFactory>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include "form.h"
#include "grid_view.h"
#include "ui/grid.h"
#include "qtui/render.h"
#include "ui/dialog.h"

namespace platform::qtui {

struct Application::Impl {
  QApplication app;
  Impl(int& argc, char** argv) : app(argc, argv) {}
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(8);
  QApplication::setFont(font);
}

Application::~Application() = default;

const char* lang_code(ui::Lang lang) {
  switch (lang) {
    case ui::Lang::De:
      return "de";
    case ui::Lang::Fr:
      return "fr";
    case ui::Lang::En:
      break;
  }
  return "en";
}

bool Shot::clean() const {
  if (!overlaps.empty()) return false;
  for (const auto& c : controls)
    if (c.visible && c.clipped) return false;
  for (const auto& c : controls)
    for (const auto& cell : c.cells)
      if (c.visible && cell.clipped) return false;
  for (const auto& p : popups)
    if (p.clipped) return false;
  return !blank;
}

int find_template(const ui::ModuleResources& module, const std::string& name) {
  for (const auto& d : module.dialogs) {
    const std::string hints = d.hints ? d.hints : "";
    size_t start = 0;
    while (start <= hints.size()) {
      const size_t end = std::min(hints.find(';', start), hints.size());
      if (hints.compare(start, end - start, "name=" + name) == 0) return d.id;
      start = end + 1;
    }
  }
  return 0;
}

namespace {

QLocale locale_of(ui::Lang lang) {
  switch (lang) {
    case ui::Lang::De:
      return QLocale(QLocale::German, QLocale::Germany);
    case ui::Lang::Fr:
      return QLocale(QLocale::French, QLocale::France);
    case ui::Lang::En:
      break;
  }
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

const char* kind_name(ui::Kind k) {
  static const char* const names[] = {"static", "edit",     "check",    "radio", "button", "droplist", "combobox", "ipaddress",
                                      "datetime", "progress", "listview", "icon",  "link",   "group",    "custom", "grid"};
  return names[static_cast<int>(k)];
}

void json_string(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (ch < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

// Opens the popup lists the template's control hints describe: "popup=a|b|c;selected=1".
void open_template_popups(ui::Window& window, const ui::ModuleResources& module, int template_id) {
  for (const auto& r : module.controls_of(template_id)) {
    const std::string hints = r.hints ? r.hints : "";
    ui::Control* c = window.find(r.id);
    if (!c || hints.empty()) continue;
    size_t start = 0;
    while (start < hints.size()) {
      const size_t end = std::min(hints.find(';', start), hints.size());
      const std::string item = hints.substr(start, end - start);
      start = end + 1;
      if (item.rfind("popup=", 0) == 0) {
        c->popup.visible = true;
        c->popup.rows.clear();
        size_t from = 6;
        while (from <= item.size()) {
          const size_t bar = std::min(item.find('|', from), item.size());
          c->popup.rows.push_back(item.substr(from, bar - from));
          from = bar + 1;
        }
      } else if (item.rfind("selected=", 0) == 0) {
        c->popup.selected = std::atoi(item.c_str() + 9);
      }
    }
  }
}

}  // namespace

struct LanguageScope::Impl {
  QLocale previous;
};

LanguageScope::LanguageScope(ui::Lang lang) : impl_(std::make_unique<Impl>(Impl{QLocale()})) {
  ui::set_language(lang);
  QLocale::setDefault(locale_of(lang));
}

LanguageScope::~LanguageScope() {
  ui::set_language(std::nullopt);
  QLocale::setDefault(impl_->previous);
}

Shot render_template(const ui::ModuleResources& module, int template_id, ui::Lang lang, const std::string& png_path) {
  if (!module.find_dialog(template_id))
    throw std::out_of_range(std::string("module ") + module.name + " has no template " + std::to_string(template_id));
  LanguageScope language(lang);
  ui::Window window("Dialog");
  const auto caption = ui::build_from_template(window, ui::ResourceRef{&module}, template_id);

  open_template_popups(window, module, template_id);
  return render_window(window, module, template_id, lang, caption.value_or(""), png_path);
}

Shot render_window(ui::Window& window, const ui::ModuleResources& module, int template_id, ui::Lang lang,
                   const std::string& caption, const std::string& png_path) {
  if (!module.find_dialog(template_id))
    throw std::out_of_range(std::string("module ") + module.name + " has no template " + std::to_string(template_id));
  QDialog dialog;
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.setWindowTitle(QString::fromStdString(caption));
  Form form = build_form(window, &module, template_id, &dialog, {});
  if (!form.absolute) {
    // A readable width; word-wrapped texts then take the lines they need.
    const int width = std::max(dialog.minimumSizeHint().width(), 400);
    const int height = dialog.layout()->hasHeightForWidth() ? dialog.layout()->totalHeightForWidth(width)
                                                            : dialog.sizeHint().height();
    dialog.resize(width, std::max(height, dialog.minimumSizeHint().height()));
  }
  dialog.show();
  QApplication::processEvents();
  sync_popups(window, form);  // under the controls' final places
  QApplication::processEvents();

  Shot shot;
  shot.module = module.name;
  shot.template_id = template_id;
  shot.lang = lang;
  shot.width = dialog.width();
  shot.height = dialog.height();
  std::vector<QRect> rects;
  for (int id : window.control_ids()) {
    const ui::Control& c = window.ctl(id);
    QWidget* w = form.widgets.at(id);
    const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    ControlShot cs;
    cs.id = id;
    cs.kind = c.kind();
    cs.text = c.kind() == ui::Kind::Edit ? c.text : display_text(c.text).toStdString();
    cs.rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    cs.visible = w->isVisible();
    cs.enabled = w->isEnabled();
    cs.clipped = cs.visible && text_clipped(c, w);
    if (c.kind() == ui::Kind::Grid && c.grid) cs.cells = grid_cells(*c.grid, w);
    // Group boxes frame other controls, so only the others can overlap.
    if (cs.visible && c.kind() != ui::Kind::Group) {
      for (size_t i = 0; i < shot.controls.size(); ++i) {
        const ControlShot& o = shot.controls[i];
        if (o.visible && o.kind != ui::Kind::Group && rects[i].intersects(r)) shot.overlaps.emplace_back(o.id, id);
      }
    }
    rects.push_back(r);
    shot.controls.push_back(std::move(cs));
  }
  const QRect client(0, 0, dialog.width(), dialog.height());
  for (const auto& [anchor, popup] : form.popups) {
    if (!popup->isVisible()) continue;
    const ui::Control& a = window.ctl(anchor);
    const QRect pr = popup->geometry();
    const QRect ar(form.widgets.at(anchor)->mapTo(&dialog, QPoint(0, 0)), form.widgets.at(anchor)->size());
    PopupShot ps;
    ps.anchor = anchor;
    ps.rect = {pr.left(), pr.top(), pr.left() + pr.width(), pr.top() + pr.height()};
    ps.rows = static_cast<int>(a.popup.rows.size());
    ps.selected = a.popup.selected;
    ps.clipped = !client.contains(pr) || popup_clipped(popup);
    for (size_t i = 0; i < shot.controls.size(); ++i) {
      const ControlShot& o = shot.controls[i];
      if (o.id == anchor || !o.visible || o.kind == ui::Kind::Group || !rects[i].intersects(pr)) continue;
      if (rects[i].top() >= ar.top() + ar.height())
        ps.covers.push_back(o.id);
      else
        shot.overlaps.emplace_back(anchor, o.id);
    }
    shot.popups.push_back(std::move(ps));
  }
  const QImage picture = dialog.grab().toImage();
  shot.blank = true;
  for (int y = 0; y < picture.height() && shot.blank; ++y)
    for (int x = 0; x < picture.width() && shot.blank; ++x) shot.blank = picture.pixel(x, y) == picture.pixel(0, 0);
  if (!png_path.empty() && !picture.save(QString::fromStdString(png_path), "PNG"))
    throw std::runtime_error("cannot write " + png_path);
  dialog.hide();
  return shot;
}

std::string to_json(const Shot& shot) {
  std::string out = "{\"module\": ";
  json_string(out, shot.module);
  out += ", \"template\": " + std::to_string(shot.template_id) + ", \"lang\": \"" + lang_code(shot.lang) +
         "\", \"width\": " + std::to_string(shot.width) + ", \"height\": " + std::to_string(shot.height) +
         ", \"blank\": " + (shot.blank ? "true" : "false") +
         ",\n \"controls\": [";
  for (size_t i = 0; i < shot.controls.size(); ++i) {
    const ControlShot& c = shot.controls[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"id\": " + std::to_string(c.id) + ", \"kind\": \"" + kind_name(c.kind) + "\", \"text\": ";
    json_string(out, c.text);
    out += ", \"rect\": [" + std::to_string(c.rect.left) + ", " + std::to_string(c.rect.top) + ", " +
           std::to_string(c.rect.width()) + ", " + std::to_string(c.rect.height()) + "]";
    out += std::string(", \"visible\": ") + (c.visible ? "true" : "false") + ", \"enabled\": " + (c.enabled ? "true" : "false") +
           ", \"clipped\": " + (c.clipped ? "true" : "false");
    if (c.kind == ui::Kind::Grid) {
      out += ", \"cells\": [";
      for (size_t k = 0; k < c.cells.size(); ++k) {
        const CellShot& cell = c.cells[k];
        char colours[64];
        std::snprintf(colours, sizeof colours, "\"text_colour\": \"%08x\", \"back_colour\": \"%08x\"", cell.text_colour,
                      cell.back_colour);
        out += k ? ",\n   {" : "\n   {";
        out += "\"row\": " + std::to_string(cell.row) + ", \"col\": " + std::to_string(cell.col) + ", \"text\": ";
        json_string(out, cell.text);
        out += ", \"control\": \"" + cell.control + "\", \"header\": " + (cell.header ? "true" : "false") +
               ", \"read_only\": " + (cell.read_only ? "true" : "false") + ", \"enabled\": " + (cell.enabled ? "true" : "false") +
               ", \"bold\": " + (cell.bold ? "true" : "false") + ", \"align\": \"" + cell.align + "\", " + colours +
               ", \"in_view\": " + (cell.in_view ? "true" : "false") + ", \"clipped\": " + (cell.clipped ? "true" : "false") + "}";
      }
      out += "]";
    }
    out += "}";
  }
  out += "],\n \"overlaps\": [";
  for (size_t i = 0; i < shot.overlaps.size(); ++i)
    out += (i ? ", [" : "[") + std::to_string(shot.overlaps[i].first) + ", " + std::to_string(shot.overlaps[i].second) + "]";
  out += "],\n \"popups\": [";
  for (size_t i = 0; i < shot.popups.size(); ++i) {
    const PopupShot& p = shot.popups[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"anchor\": " + std::to_string(p.anchor) + ", \"rect\": [" + std::to_string(p.rect.left) + ", " +
           std::to_string(p.rect.top) + ", " + std::to_string(p.rect.width()) + ", " + std::to_string(p.rect.height()) +
           "], \"rows\": " + std::to_string(p.rows) + ", \"selected\": " + std::to_string(p.selected) +
           ", \"clipped\": " + (p.clipped ? "true" : "false") + ", \"covers\": [";
    for (size_t k = 0; k < p.covers.size(); ++k) out += (k ? ", " : "") + std::to_string(p.covers[k]);
    out += "]}";
  }
  out += "]}\n";
  return out;
}

}  // namespace platform::qtui
