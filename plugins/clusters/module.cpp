// The module frvclusters: the group overview "Groups" below every system, listing the folders registered under GrpFolders.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvclusters_classes.h"
#include "frvclusters_res.h"

namespace {

struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = frvclusters::CLSID_GrpFolder;
  static const char* class_name() { return "CGrpFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvclusters_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::GrpFolders;
  // The length 4 counts the byte 1 after the three letters.
  static constexpr std::string_view kTag{"Grp\x01", 4};
  static constexpr int kItemMenu = 210;
  static constexpr int kIcon = 212;
  static constexpr int kOpenIcon = 213;
  static constexpr uint32_t kDefaultAttributes = 0xA8000000;
};

const Ferovan::ModuleClass kClasses[] = {
#include "frvclusters_classes.inc"
};

// Built from the class table, so it has to stay below it: objects of one file are initialized from
// top to bottom.
Ferovan::CFrvModule g_module({"frvclusters", "frvclusters.dll", &frvclusters_resources, kClasses});

}  // namespace

// Stands outside the unnamed namespace, which would give the entry points internal linkage and
// hide them from a loader.
FEROVAN_MODULE_ENTRY_POINTS(g_module)
