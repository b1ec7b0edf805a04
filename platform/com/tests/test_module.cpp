// A module known only through the registry: its class is created after dlopen.
#include "test_module_iface.h"

using namespace comtest;

namespace {

class ModuleCounterObject final : public ComObject<ModuleCounterObject, ICounter2> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ICounter>(this), qi_entry<ICounter2>(this)}, riid, ppv);
  }
  HRESULT Answer(int* out) override {
    *out = 42;
    return S_OK;
  }
};

HRESULT create(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return ModuleCounterObject::create_instance(nullptr, riid, ppv);
}

const ClassInfo kClass{kModuleClass, "ComTest.Module.1", "ComTest.Module", "ComTest Module", "Both", create, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!(clsid == kModuleClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return get_class_factory(kClass, riid, ppv);
}
