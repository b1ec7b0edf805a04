// The trunk groups the line wizard made, remembered per user and system, so that deleting their
// last line (in the external-lines folder) can take such a group away too: a group that only the
// wizard's lines needed. A trunk group the user made in another way is never marked.
#pragma once

#include <cstdint>
#include <string>

#include "frvtools/environment.h"
#include "frvtools/system.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"

namespace frvlineassist {

// The registry key of the current system's marks below the product key; empty when there is none.
inline std::string WizardGroupsKey() {
  platform::com::GUID system{};
  if (platform::com::FAILED(FrvGetCurrentSystemId(system))) return {};
  return "Lines\\WizardTrunkGroups\\" + platform::com::guid_to_string(system);
}

// Marks (or, with `made` false, unmarks) trunk group `id` of the current system.
inline void MarkWizardGroup(uint32_t id, bool made) {
  FrvRegistryKey product;
  const std::string key = WizardGroupsKey();
  if (key.empty() || platform::com::FAILED(FrvOpenRegistry(KEY_ALL_ACCESS, &product))) return;
  auto& store = platform::registry::store();
  const std::string path = platform::registry::join(product.path, key);
  if (!made) {
    store.delete_value(product.hive, path, std::to_string(id));
    return;
  }
  if (store.create_key(product.hive, path) == platform::registry::Status::Ok)
    store.set_value(product.hive, path, std::to_string(id), platform::registry::Value::dword(1));
}

// Whether the line wizard made trunk group `id` of the current system.
inline bool IsWizardGroup(uint32_t id) {
  FrvRegistryKey product;
  const std::string key = WizardGroupsKey();
  if (key.empty() || platform::com::FAILED(FrvOpenRegistry(KEY_READ, &product))) return false;
  return platform::registry::store()
      .get_value(product.hive, platform::registry::join(product.path, key), std::to_string(id))
      .has_value();
}

}  // namespace frvlineassist
