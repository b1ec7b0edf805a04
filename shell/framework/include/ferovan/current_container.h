// The item container of the current system: every folder's enumeration takes its container
// through here, so that each system has its own.
#pragma once

#include "ferovan/container.h"
#include "frvtools/system.h"

namespace Ferovan {

// The container of type `Container` for the current system; the all-zero id (a container of its
// own, whose first service call fails) when there is no current system.
template <class Container>
Container& GetCurrentSystemContainer() {
  platform::com::GUID id{};
  if (platform::com::FAILED(FrvGetCurrentSystemId(id))) id = platform::com::GUID{};
  return GetSystemContainer<Container>(id);
}

}  // namespace Ferovan
