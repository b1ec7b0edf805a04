/*
 * Holds the interface count and limit that the module's folders and sheets share, and gives access
 * to its resources and trace channel.
 */
#include "frvprograms_res.h"
#include "programs.h"
#include "programs_test_support.h"
#include "ui/resources.h"
#include "frvtools/service_calls.h"

namespace frvprograms {

uint32_t g_interface_count = kUncounted;
uint32_t g_interface_limit = 0;

const platform::ui::ModuleResources& module_resources() { return frvprograms_resources(); }

platform::ui::ResourceRef own() { return platform::ui::ResourceRef{&module_resources()}; }

std::string load(int id) { return platform::ui::load_string(own(), id); }

void ResetProgramsState() {
  g_interface_count = kUncounted;
  g_interface_limit = 0;
}

platform::TraceChannel trace_channel() {
  // Function-local, so the channel exists even when module.cpp asks for it during static
  // initialisation.
  static const platform::TraceChannel channel = platform::trace_register("frvprograms");
  return channel;
}

}  // namespace frvprograms
