// A module built on the skeleton for the kit's tests: one class, three icons, one string.
#include "ferovan/registration.h"
#include "platform/shell/folder.h"

namespace {

using platform::com::HRESULT;

// kit_test.cpp repeats this id to ask the loaded module for the class, so both must change
// together.
constexpr platform::com::CLSID kThing = platform::com::make_guid("5E1F0201-0000-4000-8000-000000000001");

// Positions and ids differ on purpose of the lookup: position 1 holds id 5, so an answer shows
// which of the two was used.
const platform::ui::IconRes kIcons[] = {{1, "one.png"}, {5, "five.png"}, {9, "nine.png"}};
const platform::ui::StringRes kStrings[] = {{100, {"Kit thing", "Kit-Objekt", "Objet du kit"}}};
const platform::ui::ModuleResources kResources{"kitmodule", {}, {}, {}, kStrings, {}, kIcons};
const platform::ui::ModuleResources& resources() { return kResources; }

class Thing final : public platform::com::ComObject<Thing, platform::shell::IPersist> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IPersist>(this)}, riid, ppv);
  }
  // Writes through the pointer unchecked, so callers must pass a valid one.
  HRESULT GetClassID(platform::com::CLSID* clsid) override {
    *clsid = kThing;
    return platform::com::S_OK;
  }
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
};

// The name is string 100 above; the icon is a position, so 1 means five.png with id 5.
const Ferovan::ModuleClass kClasses[] = {{.clsid = kThing, .create = &Thing::create, .name = 100, .default_icon = 1}};

Ferovan::CFrvModule g_module({"kitmodule", "kitmodule.dll", &resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
