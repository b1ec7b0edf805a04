#include "frvprograms_res.h"
#include "programs.h"
#include "programs_test_support.h"
#include "ui/resources.h"

namespace frvprograms {

uint32_t g_interface_count = kUncounted;
uint32_t g_interface_limit = 0;

const platform::ui::ModuleResources& module_resources() { return frvprograms_resources(); }

platform::ui::ResourceRef own() { return platform::ui::ResourceRef{&module_resources()}; }

std::string load(int id) { return platform::ui::load_string(own(), id); }

void ResetProgramsState() {
  g_interface_count = kUncounted;
  g_interface_limit = 0;
}

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvprograms");
  return channel;
}

platform::com::ULONG TelvoVersion() {
  platform::com::ULONG version = 0;
  frvtools::check_call(frvtools::as_com_error([&] { return FrvGetTelvoVersion(&version); }));
  return version;
}

platform::com::HRESULT Report(const platform::com::ComError& e, platform::ui::Handle owner) {
  platform::trace(trace_channel(), 1, "%s", e.what());
  FrvReportError(owner, e);
  return e.error();
}

}  // namespace frvprograms
