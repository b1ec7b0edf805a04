// uishot --module frvtop --fixture catalogue: the system and group sheets opened through
// ISystemStore::EditSystem and EditSystemGroup, as the root folder opens them, on a catalogue of
// their own (services/systems/tests/scratch_catalogue.h) with one customer's system, a QRV system
// and a group.
#include "scratch_catalogue.h"
#include "uishot_modules.h"

namespace frvtop_catalogue_uishot {
namespace {

using platform::com::GUID;
using systems_uishot::Catalogue;

bool open_catalogue_sheet(UishotOpen& open) {
  const int id = open.template_id;
  if (id != 106 && id != 107 && id != 108 && id != 206 && id != 109) return false;
  Catalogue catalogue;
  if (id == 109) {
    GUID group = catalogue.group();
    catalogue.store()->EditSystemGroup(&group);
  } else {
    GUID system = catalogue.system(id == 206 ? uint32_t{systems::SYSTEM_ATTRIBUTE_QRV} : 0u);
    catalogue.store()->EditSystem(&system);
  }
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_fixture("frvtop", "catalogue", open_catalogue_sheet,
                                                                 {{262, {264}}});

}  // namespace
}  // namespace frvtop_catalogue_uishot
