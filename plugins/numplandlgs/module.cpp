// The module frvnumplandlgs: the number-delete and number-change wizard classes. Its class
// objects are handed out only while the session may use the hardware folder.
#include "ferovan/registration.h"
#include "frvnumplandlgs/numplandlgs.h"

namespace frvnumplandlgs {
namespace {

// Ties the class table to one module object, to which the exported DLL functions hand their work.
// Only DllGetClassObject asks for the permission; registering and unloading do without it.
const Ferovan::ModuleClass kClasses[] = {
#include "frvnumplandlgs_classes.inc"
};

// Must stay below kClasses, so that the table is initialised before the module object takes it.
Ferovan::CFrvModule g_module({"frvnumplandlgs", "frvnumplandlgs.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvnumplandlgs

extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllGetClassObject(
    platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  // Follows the clearing of *ppv, so a refused caller is left with a null pointer.
  if (platform::com::HRESULT hr = frvnumplandlgs::CheckPermission(); platform::com::FAILED(hr)) return hr;
  return frvnumplandlgs::g_module.GetClassObject(clsid, riid, ppv);
}
extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllCanUnloadNow() {
  return frvnumplandlgs::g_module.CanUnloadNow();
}
extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllRegisterServer() {
  // Protected visibility binds this address to the module's own function, although other modules
  // export the same name.
  return frvnumplandlgs::g_module.RegisterServer(
      Ferovan::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}
extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllUnregisterServer() {
  return frvnumplandlgs::g_module.UnregisterServer();
}
extern "C" __attribute__((visibility("protected"))) const platform::ui::ModuleResources* FrvModuleResources() {
  return &frvnumplandlgs::g_module.resources();
}
