// The module frvprovider: the SIP root folder below the network folder (RootFolders\NetFolders,
// from interface version 10), the provider dialog class and the SIP settings dialog class.
#include "accounts.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "platform/trace.h"
#include "provider.h"
#include "sip_dialog.h"

namespace frvprovider {
namespace {

Ferovan::ModuleClass g_classes[] = {
#include "frvprovider_classes.inc"
};

// The library's start and end in its trace channel.
struct LifeTrace {
  LifeTrace() { platform::trace(channel(), 0, "frvprovider gets up"); }
  ~LifeTrace() { platform::trace(channel(), 0, "frvprovider goes to bye-bye"); }
  static platform::TraceChannel channel() {
    static const platform::TraceChannel c = platform::trace_register("frvprovider");
    return c;
  }
} g_life;

Ferovan::CFrvModule g_module({"frvprovider", "frvprovider.dll", &module_resources, g_classes});

}  // namespace
}  // namespace frvprovider

FEROVAN_MODULE_ENTRY_POINTS(frvprovider::g_module)
