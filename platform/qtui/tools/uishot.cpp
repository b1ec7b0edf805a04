// uishot: draws one template of a module (or all of them) offscreen in one language and writes
// <out>/<module>-<template>-<lang>.png with its geometry beside it (.json). With --check it fails
// when a visible control's text or a grid cell's text is clipped, an access letter is on two
// visible controls (a page's with its sheet's buttons), two visible controls
// overlap, an icon static shows an icon its module has no picture of, or the picture is blank.
// With --fixture the
// template is opened by the module's own dialog or page class over that fixture's fakes, so the
// picture and the check see the filled controls; a template the fixture does not cover is drawn
// bare. Without --fixture a template is opened by the first of the module's fixtures that
// covers it. The check also fails when a grid or list that the fixture fills has no rows, or is a
// grid whose data cells all show nothing. With --emptied every fixture of the module draws each
// template it covers with the grids and lists it fills emptied (data cells blank, list rows
// gone), and uishot fails when such a drawing passes the check.
//
// With --letters nothing is drawn: each template, opened as for drawing, is shown and Alt with
// each letter that no enabled control names is pressed in each of its fields; uishot fails when
// one changes a field.
//
// With --progress the fixture brings up a progress window instead, drawn after each change of its
// lines or bar as <module>-progress-<name>-<lang>.png (the last state) and checked in every state.
//
//   uishot --module <name> (--template <id>|<name> | --all | --progress <name> --fixture <name>)
//          [--lang en|de|fr] [--out <dir>] [--check|--letters] [--fixture <name>]
//   uishot --list-modules      the modules it knows, one a line
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/private_files.h"
#include "qtui/qt_host.h"
#include "ui/clock.h"
#include "qtui/render.h"
#ifdef UISHOT_LETTERS
#include "qtui/stray_letters.h"
#endif
#include "ui/dialog.h"
#include "ui/grid.h"
#include "ui/list_control.h"
#include "ui/print.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace ui = platform::ui;
using platform::ui::Lang;
using platform::ui::ModuleResources;

// The modules this tool knows; each is linked in with its resource table (uishot_add_module)
// and registers itself here before main runs.
std::map<std::string, const ModuleResources& (*)()>& uishot_modules() {
  static std::map<std::string, const ModuleResources& (*)()> m;
  return m;
}

bool uishot_register_module(const char* name, const ModuleResources& (*resources)()) {
  return uishot_modules().emplace(name, resources).second;
}

// The fixtures of each module, by module and fixture name.
std::map<std::string, std::map<std::string, UishotFixture>>& uishot_fixtures() {
  static std::map<std::string, std::map<std::string, UishotFixture>> m;
  return m;
}

// What each fixture fills, by module and fixture name.
std::map<std::string, std::map<std::string, UishotFills>>& uishot_fills() {
  static std::map<std::string, std::map<std::string, UishotFills>> m;
  return m;
}

bool uishot_register_fixture(const char* module, const char* fixture, UishotFixture open, UishotFills fills) {
  if (!uishot_fixtures()[module].emplace(fixture, open).second) return false;
  uishot_fills()[module][fixture] = std::move(fills);
  return true;
}

namespace {
// The grids and lists fixture `fixture` of `module` names for template `id`.
std::vector<int> registered_fills(const std::string& module, const std::string& fixture, int id) {
  const auto& fills = uishot_fills()[module][fixture];
  const auto at = fills.find(id);
  return at == fills.end() ? std::vector<int>{} : at->second;
}
}  // namespace

namespace {

const char kUsage[] =
    "usage: uishot --module <name> (--template <id>|<name> | --all | --progress <name>) [--lang en|de|fr] "
    "[--out <dir>] [--check|--letters] [--fixture <name>]\n       uishot --module <name> --emptied [--lang en|de|fr] "
    "[--out <dir>]\n       uishot --list-modules\n";

int usage(const char* why) {
  std::fprintf(stderr, "uishot: %s\n%s", why, kUsage);
  return 2;
}

// Empties what a fixture fills, as a fixture whose data went missing would leave it: the data
// cells of a grid blank, the rows of a list gone.
void empty_filled(ui::Window& window, const std::vector<int>& filled) {
  for (int id : filled) {
    if (ui::Grid* grid = ui::grid_of(window, id)) {
      const bool locked = grid->read_only_lock();
      grid->set_read_only_lock(false);
      for (int row = 1; row <= grid->row_count(); ++row)
        for (int col = 1; col <= grid->col_count(); ++col) grid->set_value(row, col, "");
      grid->set_read_only_lock(locked);
    } else if (ui::Control* c = window.find(id); c && c->list) {
      c->list->delete_all();
    }
  }
}

// The host while a fixture runs: the first dialog or sheet page of the wanted template is drawn
// as the module's class filled it; every modal step is then cancelled, message boxes get the
// answer that does nothing, and no file or print dialog opens.
class CaptureHost : public platform::qtui::QtHost {
 public:
  using Draw = std::function<void(ui::Window& window, const std::string& caption)>;
  CaptureHost(const UishotOpen& open, Draw draw) : open_(open), wanted_(open.template_id), draw_(std::move(draw)) {}

  bool drawn() const { return drawn_; }
  // Rethrows what drawing threw (the module's code may swallow exceptions of its callbacks).
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

  int message_box(ui::Handle, std::string_view text, std::string_view, unsigned mb) override {
    std::fprintf(stderr, "uishot: message box while opening template %d: %.*s\n", wanted_, static_cast<int>(text.size()),
                 text.data());
    return NonInteractiveHost::do_nothing_answer(mb);
  }
  std::optional<std::string> file_dialog(const ui::FileDialogRequest&) override { return std::nullopt; }
  std::unique_ptr<ui::PrintDevice> print_dialog(ui::Handle, bool) override { return nullptr; }
  bool open_document(const std::string&) override { return false; }

  // The first progress window of a --progress run is drawn after each change; any other is
  // the non-interactive one.
  std::unique_ptr<ui::Progress> progress(std::string_view title, unsigned flags) override {
    if (open_.progress.empty() || drawn_) return NonInteractiveHost::progress(title, flags);
    drawn_ = true;
    return std::make_unique<DrawnProgress>(*this, QtHost::progress(title, flags));
  }
  ui::Clock& clock() override { return open_.progress.empty() ? QtHost::clock() : virtual_clock_; }

  int run_modal(ui::Dialog& dialog) override {
    dialog.create_modal(dialog.modal_owner());
    if (!dialog.ended() && dialog.template_id() == wanted_) draw(dialog, dialog.title());
    if (!dialog.ended()) dialog.end_dialog(ui::IDCANCEL);
    return dialog.end_code();
  }

  // A modeless sheet is drawn like a modal one when its page is wanted, then closed at once.
  bool show_modeless(ui::PropertySheet& sheet) override {
    sheet.create_sheet(sheet.modal_owner());
    for (int i = 0; i < sheet.page_count() && !(sheet.active_page() && sheet.active_page()->template_id() == wanted_); ++i)
      if (sheet.page(i).template_id() == wanted_) sheet.select_page(i);
    if (sheet.active_page() && sheet.active_page()->template_id() == wanted_) {
      ui::PropertyPage& page = *sheet.active_page();
      draw(page, page.caption().empty() ? sheet.title() : page.caption());
    }
    sheet.close_modeless();
    return true;
  }

  int run_sheet(ui::PropertySheet& sheet) override {
    sheet.create_sheet(sheet.modal_owner());
    auto active_is_wanted = [&] { return sheet.active_page() && sheet.active_page()->template_id() == wanted_; };
    if (open_.walk) {
      try {
        open_.walk(sheet);
      } catch (...) {
        if (!error_) error_ = std::current_exception();
      }
    } else if (!active_is_wanted()) {
      if (sheet.wizard()) {
        // A wizard is walked with Next, as a person reaches its later pages.
        for (int i = 0; i < sheet.page_count() && !active_is_wanted() && !sheet.ended(); ++i)
          if (!press(sheet, ui::SheetButton::Next)) break;
      } else {
        for (int i = 0; i < sheet.page_count(); ++i)
          if (sheet.page(i).template_id() == wanted_ && sheet.select_page(i)) break;
      }
    }
    if (!sheet.ended() && active_is_wanted()) {
      ui::PropertyPage& page = *sheet.active_page();
      draw(page, page.caption().empty() ? sheet.title() : page.caption());
    }
    if (!sheet.ended()) press(sheet, ui::SheetButton::Cancel);
    return sheet.ended() ? sheet.end_code() : ui::IDCANCEL;
  }

 private:
  // A button the sheet does not offer at that moment changes nothing.
  static bool press(ui::PropertySheet& sheet, ui::SheetButton button) {
    try {
      return sheet.press(button);
    } catch (const std::logic_error&) {
      return false;
    }
  }
  void draw(ui::Window& window, const std::string& caption) {
    if (drawn_) return;
    drawn_ = true;
    try {
      draw_(window, caption);
    } catch (...) {
      error_ = std::current_exception();
    }
  }

  class DrawnProgress : public ui::Progress {
   public:
    DrawnProgress(CaptureHost& host, std::unique_ptr<ui::Progress> shown) : host_(host), shown_(std::move(shown)) {
      draw();
    }
    void set_line(int line, std::string_view text) override {
      shown_->set_line(line, text);
      draw();
    }
    void set_progress(uint64_t done, uint64_t total) override {
      shown_->set_progress(done, total);
      draw();
    }
    bool cancelled() override { return shown_->cancelled(); }

   private:
    void draw() {
      if (host_.error_) return;
      try {
        host_.draw_progress_(*shown_);
      } catch (...) {
        host_.error_ = std::current_exception();
      }
    }
    CaptureHost& host_;
    std::unique_ptr<ui::Progress> shown_;
  };

 public:
  std::function<void(ui::Progress&)> draw_progress_;

 private:
  const UishotOpen& open_;
  int wanted_;
  ui::VirtualClock virtual_clock_;
  Draw draw_;
  bool drawn_ = false;
  std::exception_ptr error_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string module_name, out = ".", lang_name = "en", template_arg, fixture_name, progress_name;
  int template_id = 0;
  bool all = false, check = false, emptied = false, letters = false;
  if (argc == 2 && std::string(argv[1]) == "--list-modules") {
    for (const auto& [name, resources] : uishot_modules()) std::printf("%s\n", name.c_str());
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--all") {
      all = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--emptied") {
      emptied = true;
    } else if (a == "--letters") {
#ifdef UISHOT_LETTERS
      letters = true;
#else
      return usage("--letters needs Qt's test library, which this build has not");
#endif
    } else if (a == "--module" || a == "--template" || a == "--lang" || a == "--out" || a == "--fixture" ||
               a == "--progress") {
      const char* v = value();
      if (!v) return usage(("missing value after " + a).c_str());
      if (a == "--module") module_name = v;
      if (a == "--lang") lang_name = v;
      if (a == "--out") out = v;
      if (a == "--template") template_arg = v;
      if (a == "--fixture") fixture_name = v;
      if (a == "--progress") progress_name = v;
    } else {
      return usage(("unknown option " + a).c_str());
    }
  }
  const auto found = uishot_modules().find(module_name);
  if (found == uishot_modules().end()) return usage(("unknown module \"" + module_name + "\"").c_str());
  const std::map<std::string, Lang> langs = {{"en", Lang::En}, {"de", Lang::De}, {"fr", Lang::Fr}};
  const auto lang = langs.find(lang_name);
  if (lang == langs.end()) return usage(("unknown language \"" + lang_name + "\"").c_str());
  if (emptied && (all || !template_arg.empty() || !progress_name.empty() || !fixture_name.empty() || check))
    return usage("--emptied takes every fixture and template of the module and checks them itself");
  if (emptied) all = check = true;
  if (letters && (check || emptied || !progress_name.empty())) return usage("--letters goes without --check, --emptied and --progress");
  if (int(all) + int(!template_arg.empty()) + int(!progress_name.empty()) != 1)
    return usage("give one of --template, --all and --progress");
  if (!progress_name.empty() && fixture_name.empty()) return usage("--progress needs the --fixture that shows it");

  UishotFixture fixture = nullptr;
  if (!fixture_name.empty()) {
    const auto& fixtures = uishot_fixtures()[module_name];
    const auto f = fixtures.find(fixture_name);
    if (f == fixtures.end()) return usage(("module " + module_name + " has no fixture \"" + fixture_name + "\"").c_str());
    fixture = f->second;
  }

  const ModuleResources& module = found->second();
  if (!template_arg.empty()) {
    // A number, or the name a template's hints give it.
    char* end = nullptr;
    const long n = std::strtol(template_arg.c_str(), &end, 10);
    template_id = !*end && n > 0 && n <= 0xFFFF ? static_cast<int>(n) : platform::qtui::find_template(module, template_arg);
    if (!template_id) return usage(("no template \"" + template_arg + "\" in module " + module_name).c_str());
  }
  std::vector<int> ids;
  if (all)
    for (const auto& d : module.dialogs) ids.push_back(d.id);
  else
    ids.push_back(template_id);

  // Offscreen unless the caller chose a platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qargc = 1;
  platform::qtui::Application app(qargc, argv);
  // The pictures show a user's data: the folders made for them are the user's alone, whatever
  // the umask (a folder there already is left as it is).
  std::error_code ec;
  std::filesystem::path made;
  for (const auto& part : std::filesystem::absolute(out, ec)) {
    made /= part;
    if (!ec && !std::filesystem::exists(made, ec) && !ec && !platform::make_private_subdir(made.string()))
      ec = std::error_code(errno, std::generic_category());
  }
  if (ec || !std::filesystem::is_directory(out, ec)) {
    std::fprintf(stderr, "uishot: cannot create %s: %s\n", out.c_str(),
                 ec ? ec.message().c_str() : "a file of that name is in the way");
    return 1;
  }
  int faults = 0;
  // Counts (and tells) what a drawing shows clipped, blank or overlapping.
  std::vector<int> filled;    // the controls the drawing fixture fills
  bool fixture_drew = false;  // a fixture drew the picture (not a bare template)
  auto check_shot = [&](const platform::qtui::Shot& shot, const std::string& base) {
    // Every grid or list a fixture's data fills is named by it, so that an empty one is seen.
    auto data_cell = [](const platform::qtui::CellShot& cell) { return !cell.header && !cell.text.empty(); };
    for (const auto& c : shot.controls) {
      const bool holds_data = c.kind == ui::Kind::Grid ? std::any_of(c.cells.begin(), c.cells.end(), data_cell)
                                                       : c.kind == ui::Kind::ListView && !c.rows.empty();
      if (fixture_drew && c.visible && holds_data && std::find(filled.begin(), filled.end(), c.id) == filled.end()) {
        std::fprintf(stderr, "%s: %s %d shows data its fixture does not name as filled\n", base.c_str(),
                     c.kind == ui::Kind::Grid ? "grid" : "list", c.id);
        ++faults;
      }
    }
    for (const auto& c : shot.controls)
      if ((c.kind == ui::Kind::Grid || c.kind == ui::Kind::ListView) && c.model_rows == 0 &&
          std::find(filled.begin(), filled.end(), c.id) != filled.end()) {
        std::fprintf(stderr, "%s: %s %d is empty, though its fixture fills it\n", base.c_str(),
                     c.kind == ui::Kind::Grid ? "grid" : "list", c.id);
        ++faults;
      }
    // A grid of fixed rows holds them however empty it is: what its fixture fills is its data
    // cells, of which one at least shows a text.
    for (const auto& c : shot.controls)
      if (c.kind == ui::Kind::Grid && c.model_rows > 0 && std::find(filled.begin(), filled.end(), c.id) != filled.end() &&
          std::none_of(c.cells.begin(), c.cells.end(), data_cell)) {
        std::fprintf(stderr, "%s: grid %d shows no data in its cells, though its fixture fills it\n", base.c_str(), c.id);
        ++faults;
      }
    for (const auto& c : shot.controls)
      if (c.visible && c.clipped) {
        std::fprintf(stderr, "%s: control %d \"%s\" is clipped\n", base.c_str(), c.id, c.text.c_str());
        ++faults;
      }
    for (const auto& c : shot.controls)
      for (const auto& cell : c.cells)
        if (c.visible && cell.clipped) {
          std::fprintf(stderr, "%s: cell %d,%d \"%s\" of grid %d is clipped\n", base.c_str(), cell.row, cell.col,
                       cell.text.c_str(), c.id);
          ++faults;
        }
    for (const auto& c : shot.controls)
      if (c.visible && c.missing_icon) {
        std::fprintf(stderr, "%s: control %d shows icon %d, which has no picture\n", base.c_str(), c.id, c.missing_icon);
        ++faults;
      }
    // A grid or list whose model holds rows (a fixture filled it) must show some of them.
    for (const auto& c : shot.controls)
      if (c.shows_none_of_its_rows()) {
        std::fprintf(stderr, "%s: %s %d holds %d rows but shows none\n", base.c_str(),
                     c.kind == ui::Kind::Grid ? "grid" : "list", c.id, c.model_rows);
        ++faults;
      }
    for (const std::string& letters : shot.repeated_letters) {
      std::fprintf(stderr, "%s: access letter %s\n", base.c_str(), letters.c_str());
      ++faults;
    }
    if (shot.blank) {
      std::fprintf(stderr, "%s: the picture is blank\n", base.c_str());
      ++faults;
    }
    for (const auto& p : shot.popups)
      if (p.clipped) {
        std::fprintf(stderr, "%s: the popup list of control %d is clipped\n", base.c_str(), p.anchor);
        ++faults;
      }
    for (const auto& [a, b] : shot.overlaps) {
      std::fprintf(stderr, "%s: controls %d and %d overlap\n", base.c_str(), a, b);
      ++faults;
    }
  };
  // The description beside the picture, the user's alone as the picture is.
  auto write_json = [](const platform::qtui::Shot& shot, const std::string& base) {
    if (const int error = platform::write_private_file(base + ".json", platform::qtui::to_json(shot)); error != 0)
      throw std::runtime_error("cannot write " + base + ".json: " + std::strerror(error));
  };
  try {
    if (!progress_name.empty()) {
      const std::string base = out + "/" + module_name + "-progress-" + progress_name + "-" + lang_name;
      platform::qtui::LanguageScope language(lang->second);
      UishotOpen open{0, progress_name, {}};
      std::vector<platform::qtui::Shot> shots;
      CaptureHost host(open, [](ui::Window&, const std::string&) {});
      host.draw_progress_ = [&](ui::Progress& p) {
        shots.push_back(platform::qtui::render_progress(p, lang->second, base + ".png"));
        shots.back().module = module_name;
      };
      {
        ui::HostScope scope(host);
        const bool covered = fixture(open);
        host.rethrow();
        if (!covered) return usage(("fixture " + fixture_name + " has no progress window \"" + progress_name + "\"").c_str());
      }
      if (shots.empty()) {
        std::fprintf(stderr, "%s: fixture %s showed no progress window\n", base.c_str(), fixture_name.c_str());
        return 1;
      }
      write_json(shots.back(), base);
      if (check)
        for (const auto& shot : shots) check_shot(shot, base);
      return faults ? 1 : 0;
    }
    if (emptied) {
      // Each fixture in turn, each template it covers and whose grids or lists it names: drawn
      // emptied, the check must refuse it.
      int drawn = 0, passed = 0;
      for (const auto& [name, f] : uishot_fixtures()[module_name]) {
        for (int id : ids) {
          const std::string base = out + "/" + module_name + "-" + std::to_string(id) + "-" + lang_name + "-emptied";
          platform::qtui::LanguageScope language(lang->second);
          UishotOpen open{id, {}, {}, registered_fills(module_name, name, id)};
          std::optional<platform::qtui::Shot> shot;
          CaptureHost host(open, [&](ui::Window& window, const std::string& caption) {
            empty_filled(window, open.filled);
            shot = platform::qtui::render_window(window, module, id, lang->second, caption, base + ".png");
          });
          ui::HostScope scope(host);
          const bool covered = f(open);
          host.rethrow();
          if (!covered || open.filled.empty() || !shot) continue;
          ++drawn;
          filled = open.filled;
          fixture_drew = false;  // what it does not name is not emptied either
          const int before = faults;
          check_shot(*shot, base);
          if (faults == before) {
            std::fprintf(stderr, "%s: fixture %s drawn with its grids and lists emptied passes the check\n",
                         base.c_str(), name.c_str());
            ++passed;
          }
        }
      }
      std::printf("uishot: %s: %d drawings with their filled grids and lists emptied, %d of them refused\n",
                  module_name.c_str(), drawn, drawn - passed);
      return passed ? 1 : 0;
    }
    for (int id : ids) {
      const std::string shown = all || template_arg.empty() ? std::to_string(id) : template_arg;
      const std::string base = out + "/" + module_name + "-" + shown + "-" + lang_name;
      std::optional<platform::qtui::Shot> shot;
      filled.clear();
      fixture_drew = false;
      // The fixture named, else each of the module's fixtures until one covers the template.
      std::vector<std::pair<std::string, UishotFixture>> tries;
      if (fixture) tries.emplace_back(fixture_name, fixture);
      else
        for (const auto& [name, f] : uishot_fixtures()[module_name]) tries.emplace_back(name, f);
      bool covered = false, opened_none = false;
      // --letters: the presses that changed a field, once the window is open.
      auto press_letters = [&](ui::Window& window) {
#ifdef UISHOT_LETTERS
        for (const std::string& change : platform::qtui::testing::press_stray_letters(window, module, id, lang->second)) {
          std::fprintf(stderr, "%s: %s\n", base.c_str(), change.c_str());
          ++faults;
        }
#else
        (void)window;
#endif
      };
      for (const auto& [name, f] : tries) {
        platform::qtui::LanguageScope language(lang->second);
        UishotOpen open{id, {}, {}, registered_fills(module_name, name, id)};
        CaptureHost host(open, [&](ui::Window& window, const std::string& caption) {
          if (letters) {
            press_letters(window);
            shot.emplace();  // opened
            return;
          }
          shot = platform::qtui::render_window(window, module, id, lang->second, caption, base + ".png");
        });
        ui::HostScope scope(host);
        covered = f(open);
        host.rethrow();
        if (!covered) continue;
        filled = open.filled;
        fixture_drew = shot.has_value();
        if (!shot) {
          std::fprintf(stderr, "%s: fixture %s opened no window of template %d\n", base.c_str(), name.c_str(), id);
          ++faults;
          opened_none = true;
        }
        break;
      }
      if (opened_none) continue;
      if (!covered && !tries.empty())
        std::fprintf(stderr, "uishot: %s %s does not cover template %d of %s: drawn bare\n",
                     fixture ? "fixture" : "no fixture of the module", fixture ? fixture_name.c_str() : "", id,
                     module_name.c_str());
      if (letters) {
        if (!shot) {
          platform::qtui::LanguageScope language(lang->second);
          ui::Window window("Dialog");
          ui::build_from_template(window, ui::ResourceRef{&module}, id);
          press_letters(window);
        }
        continue;
      }
      if (!shot) shot = platform::qtui::render_template(module, id, lang->second, base + ".png");
      write_json(*shot, base);
      if (check) check_shot(*shot, base);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uishot: %s\n", e.what());
    return 1;
  }
  return faults ? 1 : 0;
}
