// An offline test set-up with a hook that records every call event: "pre <name>", "post <name>".
#pragma once

#include <string>
#include <vector>

#include "offline_fixture.h"
#include "telvo/registry_keys.h"

namespace telvo_test {

inline std::vector<std::string>& hook_calls() {
  static std::vector<std::string> calls;
  return calls;
}

class CallHook final : public ComObject<CallHook, ITelvoHook> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<ITelvoHook>(this)}, riid, ppv); }
  HRESULT OnTelvoEvent(TELVOEVENT* ev) override {
    if (ev->eventtype == TELVOEVENT_PRECALL) hook_calls().push_back("pre " + utf16_to_utf8(ev->szFuncName));
    if (ev->eventtype == TELVOEVENT_POSTCALL) hook_calls().push_back("post " + utf16_to_utf8(ev->szFuncName));
    return S_OK;
  }
};

constexpr CLSID kCallHook = make_guid("5E1D0A11-0000-4000-8000-0000000000CC");
inline const ClassInfo kCallHooks[] = {
    {kCallHook, "Test.CallHook.1", "Test.CallHook", "", "Both",
     [](IUnknown*, REFIID riid, void** ppv) { return CallHook::create_instance(nullptr, riid, ppv); }, nullptr},
};

class OperationsTest : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    hook_calls().clear();
    register_classes(kCallHooks, 1);
    reg::store().set_value(reg::Hive::LocalMachine, kHooksKey, guid_to_string(kCallHook), reg::Value::string(""));
  }
  void TearDown() override {
    unregister_classes(kCallHooks, 1);
    OfflineTest::TearDown();
  }
  static std::vector<std::string> pair(const std::string& name) { return {"pre " + name, "post " + name}; }
};

}  // namespace telvo_test
