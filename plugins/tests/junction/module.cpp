// The browser's test fixture zltdemo: its two classes from classes.tsv, the top folder also a junction of the
// desktop.
#include "demo.h"
#include "ferovan/registration.h"

namespace zltdemo {
namespace {

namespace reg = platform::registry;

// The top folder's junction below the desktop and its ShellFolder attributes, rows a class table
// has no column for.
const Ferovan::RegistryRow kJunctionRows[] = {
    {reg::Hive::ClassesRoot, "CLSID\\%CLSID%\\ShellFolder", "Attributes", nullptr, 0xA8000000u},
    {reg::Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\%CLSID%", "",
     "%TheNameOfTheGame%", 0, true},
};

const Ferovan::ModuleClass kTableRows[] = {
#include "zltdemo_classes.inc"
};

Ferovan::ModuleClass AsJunction(Ferovan::ModuleClass row) {
  row.rows = kJunctionRows;
  return row;
}

const Ferovan::ModuleClass kClasses[] = {AsJunction(kTableRows[0]), kTableRows[1]};

Ferovan::CFrvModule g_module({"zltdemo", "zltdemo.dll", &module_resources, kClasses});

}  // namespace
}  // namespace zltdemo

FEROVAN_MODULE_ENTRY_POINTS(zltdemo::g_module)
