/*
 * Supplies the module's resources and its trace channel, which is registered on the first call and
 * then reused.
 */
#include "faultlog.h"
#include "frvfaultlog_res.h"

namespace frvfaultlog {

const platform::ui::ModuleResources& module_resources() { return frvfaultlog_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvfaultlog");
  return channel;
}

}  // namespace frvfaultlog
