/*
 * Supplies the module's resources and its trace channel, which is registered once, on the first
 * call to trace_channel().
 */
#include "centralnums.h"
#include "frvcentralnums_res.h"

namespace frvcentralnums {

const platform::ui::ModuleResources& module_resources() { return frvcentralnums_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvcentralnums");
  return channel;
}

}  // namespace frvcentralnums
