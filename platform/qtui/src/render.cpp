// Offscreen drawing of one template and its geometry.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QStyleFactory>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "form.h"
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
  return true;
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

// Switches the model's language and the widgets' locale for one rendering.
class LanguageScope {
 public:
  explicit LanguageScope(ui::Lang lang) : locale_(QLocale()) {
    ui::set_language(lang);
    QLocale::setDefault(locale_of(lang));
  }
  ~LanguageScope() {
    ui::set_language(std::nullopt);
    QLocale::setDefault(locale_);
  }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  QLocale locale_;
};

const char* kind_name(ui::Kind k) {
  static const char* const names[] = {"static", "edit",     "check",    "radio", "button", "droplist", "combobox", "ipaddress",
                                      "datetime", "progress", "listview", "icon",  "link",   "group",    "custom"};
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

}  // namespace

Shot render_template(const ui::ModuleResources& module, int template_id, ui::Lang lang, const std::string& png_path) {
  if (!module.find_dialog(template_id))
    throw std::out_of_range(std::string("module ") + module.name + " has no template " + std::to_string(template_id));
  LanguageScope language(lang);
  ui::Window window("Dialog");
  const auto caption = ui::build_from_template(window, ui::ResourceRef{&module}, template_id);

  QDialog dialog;
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.setWindowTitle(QString::fromStdString(caption.value_or("")));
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
    cs.text = display_text(c.text).toStdString();
    cs.rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    cs.visible = w->isVisible();
    cs.enabled = w->isEnabled();
    cs.clipped = cs.visible && text_clipped(c, w);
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
  if (!png_path.empty() && !dialog.grab().save(QString::fromStdString(png_path), "PNG"))
    throw std::runtime_error("cannot write " + png_path);
  dialog.hide();
  return shot;
}

std::string to_json(const Shot& shot) {
  std::string out = "{\"module\": ";
  json_string(out, shot.module);
  out += ", \"template\": " + std::to_string(shot.template_id) + ", \"lang\": \"" + lang_code(shot.lang) +
         "\", \"width\": " + std::to_string(shot.width) + ", \"height\": " + std::to_string(shot.height) +
         ",\n \"controls\": [";
  for (size_t i = 0; i < shot.controls.size(); ++i) {
    const ControlShot& c = shot.controls[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"id\": " + std::to_string(c.id) + ", \"kind\": \"" + kind_name(c.kind) + "\", \"text\": ";
    json_string(out, c.text);
    out += ", \"rect\": [" + std::to_string(c.rect.left) + ", " + std::to_string(c.rect.top) + ", " +
           std::to_string(c.rect.width()) + ", " + std::to_string(c.rect.height()) + "]";
    out += std::string(", \"visible\": ") + (c.visible ? "true" : "false") + ", \"enabled\": " + (c.enabled ? "true" : "false") +
           ", \"clipped\": " + (c.clipped ? "true" : "false") + "}";
  }
  out += "],\n \"overlaps\": [";
  for (size_t i = 0; i < shot.overlaps.size(); ++i)
    out += (i ? ", [" : "[") + std::to_string(shot.overlaps[i].first) + ", " + std::to_string(shot.overlaps[i].second) + "]";
  out += "]}\n";
  return out;
}

}  // namespace platform::qtui
