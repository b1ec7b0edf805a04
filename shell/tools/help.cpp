// Context help lookup: finds a module's help folder and hands topics to the Host.
#include "frvtools/help.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "frvtools_res.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace ui = platform::ui;

namespace {

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtools.whatsthis");
  return c;
}

const char* language_folder(ui::Lang lang) {
  switch (lang) {
    case ui::Lang::De: return "de";
    case ui::Lang::Fr: return "fr";
    case ui::Lang::En: break;
  }
  return "en";
}

std::optional<uint32_t> help_id_of(FrvHelpMap map, int control) {
  for (const auto& [ctrl, help] : map) {
    if (ctrl == 0) break;
    if (ctrl == static_cast<uint32_t>(control)) return help;
  }
  return std::nullopt;
}

// Shows the control's topic when the module has help and the map lists the control.
bool show_control_help(ui::ResourceRef module, int control, ui::Handle window, FrvHelpMap map,
                       std::string_view topic) {
  std::string folder;
  if (!FrvFindHelpFile(module, folder)) {
    platform::trace(channel(), 1, "cannot find help file");
    return false;
  }
  std::optional<uint32_t> help = help_id_of(map, control);
  if (!help) return false;
  ui::host().show_help(module, topic, *help, window);
  return true;
}

}  // namespace

bool FrvFindHelpFile(ui::ResourceRef module, std::string& path) {
  const ui::ModuleResources& res = ui::resolve(module);
  path = platform::install_data_dir() + "/help/" + language_folder(ui::language()) + "/" + res.name;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

int FrvOnHelpInfo(ui::ResourceRef module, const HELPINFO& info, FrvHelpMap map, std::string_view topic) {
  return show_control_help(module, info.iCtrlId, info.hItemHandle, map, topic) ? 1 : 0;
}

void FrvDoWhatsThisMenu(ui::ResourceRef module, ui::Handle window, ui::Point point, FrvHelpMap map,
                        std::string_view topic) {
  std::shared_ptr<ui::Menu> menu = ui::Menu::load(ui::ResourceRef{&frvtools_resources()}, kFrvWhatsThisMenu);
  ui::Menu* popup = menu->submenu_at(0);
  if (!popup) return;
  unsigned chosen = ui::host().track_popup(*popup, point, window, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, nullptr);
  if (chosen != kFrvWhatsThisCommand) return;
  // The help identifier belongs to the control the menu was opened on.
  auto* control = dynamic_cast<ui::Control*>(ui::Window::from_handle(window));
  show_control_help(module, control ? control->id() : 0, window, map, topic);
}
