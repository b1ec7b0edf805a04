/*
 * Gives the plug-in one accessor for its resources and one trace channel, registered at the first
 * call.
 */
#include "frvhardware_res.h"
#include "hardware.h"

namespace frvhardware {

const platform::ui::ModuleResources& module_resources() { return frvhardware_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvhardware");
  return channel;
}

}  // namespace frvhardware
