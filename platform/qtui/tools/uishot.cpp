// uishot: draws one template of a module (or all of them) offscreen in one language and writes
// <out>/<module>-<template>-<lang>.png with its geometry beside it (.json). With --check it fails
// when a visible control's text is clipped or two visible controls overlap.
//
//   uishot --module <name> (--template <id> | --all) [--lang en|de|fr] [--out <dir>] [--check]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frvtop_res.h"
#include "gallery_res.h"
#include "qtui/render.h"

namespace {

using platform::ui::Lang;
using platform::ui::ModuleResources;

// The modules this tool knows; each is linked in with its resource table.
const std::map<std::string, std::function<const ModuleResources&()>>& modules() {
  static const std::map<std::string, std::function<const ModuleResources&()>> m = {
      {"gallery", gallery_resources},
      {"frvtop", frvtop_resources},
  };
  return m;
}

int usage(const char* why) {
  std::fprintf(stderr,
               "uishot: %s\nusage: uishot --module <name> (--template <id> | --all) [--lang en|de|fr] [--out <dir>] "
               "[--check]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module_name, out = ".", lang_name = "en";
  int template_id = 0;
  bool all = false, check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--all") {
      all = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--module" || a == "--template" || a == "--lang" || a == "--out") {
      const char* v = value();
      if (!v) return usage(("missing value after " + a).c_str());
      if (a == "--module") module_name = v;
      if (a == "--lang") lang_name = v;
      if (a == "--out") out = v;
      if (a == "--template") {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (!*v || *end || n <= 0 || n > 0xFFFF) return usage(("not a template id: " + std::string(v)).c_str());
        template_id = static_cast<int>(n);
      }
    } else {
      return usage(("unknown argument " + a).c_str());
    }
  }
  const auto found = modules().find(module_name);
  if (found == modules().end()) return usage(("unknown module \"" + module_name + "\"").c_str());
  const std::map<std::string, Lang> langs = {{"en", Lang::En}, {"de", Lang::De}, {"fr", Lang::Fr}};
  const auto lang = langs.find(lang_name);
  if (lang == langs.end()) return usage(("unknown language \"" + lang_name + "\"").c_str());
  if (all == (template_id != 0)) return usage("give either --template or --all");

  const ModuleResources& module = found->second();
  std::vector<int> ids;
  if (all)
    for (const auto& d : module.dialogs) ids.push_back(d.id);
  else
    ids.push_back(template_id);

  // Offscreen unless the caller chose a platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qargc = 1;
  platform::qtui::Application app(qargc, argv);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "uishot: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  int faults = 0;
  try {
    for (int id : ids) {
      const std::string base = out + "/" + module_name + "-" + std::to_string(id) + "-" + lang_name;
      const auto shot = platform::qtui::render_template(module, id, lang->second, base + ".png");
      std::ofstream json(base + ".json", std::ios::binary | std::ios::trunc);
      json << platform::qtui::to_json(shot);
      json.close();
      if (!json) throw std::runtime_error("cannot write " + base + ".json");
      if (!check) continue;
      for (const auto& c : shot.controls)
        if (c.visible && c.clipped) {
          std::fprintf(stderr, "%s: control %d \"%s\" is clipped\n", base.c_str(), c.id, c.text.c_str());
          ++faults;
        }
      for (const auto& [a, b] : shot.overlaps) {
        std::fprintf(stderr, "%s: controls %d and %d overlap\n", base.c_str(), a, b);
        ++faults;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uishot: %s\n", e.what());
    return 1;
  }
  return faults ? 1 : 0;
}
