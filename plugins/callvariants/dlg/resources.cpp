/*
 * Gives the module its resource table and one trace channel, which is registered on first use and
 * then reused.
 */
#include "callvariantsdlg.h"
#include "frvcallvariantsdlg_res.h"

namespace frvcallvariantsdlg {

const platform::ui::ModuleResources& module_resources() { return frvcallvariantsdlg_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvcallvariantsdlg");
  return channel;
}

}  // namespace frvcallvariantsdlg
