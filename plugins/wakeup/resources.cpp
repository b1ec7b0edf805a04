#include "wakeup.h"
#include "frvwakeup_res.h"

namespace frvwakeup {

const platform::ui::ModuleResources& module_resources() { return frvwakeup_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvwakeup");
  return channel;
}

}  // namespace frvwakeup
