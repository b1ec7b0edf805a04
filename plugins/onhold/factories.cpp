// The weak factories of the folder classes: the module registers and loads without the folders;
// the folders' own definitions take their place once they are linked in.
#include "onhold.h"

#include "platform/com/runtime.h"

namespace frvonhold {

namespace com = platform::com;

__attribute__((weak)) com::HRESULT CreateMusicFolder(com::IUnknown*, com::REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

__attribute__((weak)) com::HRESULT CreateMusicFolder2(com::IUnknown*, com::REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace frvonhold
