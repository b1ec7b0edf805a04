#include "charges.h"
#include "frvcharges_res.h"

namespace frvcharges {

const platform::ui::ModuleResources& module_resources() { return frvcharges_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvcharges");
  return channel;
}

}  // namespace frvcharges
