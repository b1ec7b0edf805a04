/*
 * Hands out the plug-in's resource table and its trace channel, registered once on the first
 * request.
 */
#include "accesscodes.h"
#include "frvaccesscodes_res.h"

namespace frvaccesscodes {

const platform::ui::ModuleResources& module_resources() { return frvaccesscodes_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvaccesscodes");
  return channel;
}

}  // namespace frvaccesscodes
