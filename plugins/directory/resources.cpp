/*
 * Supplies the module's resources and its shared trace channel.
 */
#include "directory.h"
#include "frvdirectory_res.h"

namespace frvdirectory {

const platform::ui::ModuleResources& module_resources() { return frvdirectory_resources(); }

platform::TraceChannel trace_channel() {
  // The first call registers the channel; later calls only copy it.
  static const platform::TraceChannel channel = platform::trace_register("frvdirectory");
  return channel;
}

}  // namespace frvdirectory
