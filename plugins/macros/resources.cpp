/*
 * Hands out the module's resource table and its trace channel, registered once on first use, and
 * loads strings with those resources in scope.
 */
#include "frvmacros_res.h"
#include "macro_text.h"
#include "macros.h"
#include "ui/resources.h"

namespace frvmacros {

const platform::ui::ModuleResources& module_resources() { return frvmacros_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvmacros");
  return channel;
}

std::string MacroString(int id) {
  platform::ui::ModuleScope scope(module_resources());
  return platform::ui::load_string(id);
}

}  // namespace frvmacros
