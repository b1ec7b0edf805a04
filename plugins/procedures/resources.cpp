#include "frvprocedures_res.h"
#include "procedures.h"

namespace frvprocedures {

const platform::ui::ModuleResources& module_resources() { return frvprocedures_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvprocedures");
  return channel;
}

}  // namespace frvprocedures
