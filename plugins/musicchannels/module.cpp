// The module frvmusicchannels: the music-channel folder, listed below every system under
// RootFolders\AdtFolders.
#include "channels.h"
#include "ferovan/registration.h"

namespace frvmusicchannels {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmusicchannels_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvmusicchannels", "frvmusicchannels.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmusicchannels

FEROVAN_MODULE_ENTRY_POINTS(frvmusicchannels::g_module)
