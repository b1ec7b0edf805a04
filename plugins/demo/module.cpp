// The module frvdemo: the demo folder, listed below every system of interface version 2 and
// later (the list key RootFolders of classes.tsv).
#include "demo.h"
#include "ferovan/registration.h"

namespace frvdemo {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvdemo_classes.inc"
};

Ferovan::CFrvModule g_module({"frvdemo", "frvdemo.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvdemo

FEROVAN_MODULE_ENTRY_POINTS(frvdemo::g_module)
