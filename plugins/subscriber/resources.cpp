/*
 * Gives the plugin its resource table and one trace channel, registered on first use and kept
 * afterwards.
 */
#include "frvsubscriber/module.h"
#include "frvsubscriber_res.h"

namespace frvsubscriber {
const platform::ui::ModuleResources& module_resources() { return frvsubscriber_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvsubscriber");
  return channel;
}
}  // namespace frvsubscriber
