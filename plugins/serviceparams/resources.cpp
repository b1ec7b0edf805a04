/*
 * Hands out the plug-in's resource table and its trace channel, which is registered once, on first
 * use.
 */
#include "frvserviceparams_res.h"
#include "serviceparams.h"

namespace frvserviceparams {

const platform::ui::ModuleResources& module_resources() { return frvserviceparams_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvserviceparams");
  return channel;
}

}  // namespace frvserviceparams
