/*
 * Gives the plug-in access to its resources and to one trace channel, registered at the first
 * request.
 */
#include "frvsoftware_res.h"
#include "software.h"

namespace frvsoftware {

const platform::ui::ModuleResources& module_resources() { return frvsoftware_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvsoftware");
  return channel;
}

}  // namespace frvsoftware
