// The fakes other tests build on: scripting and recording, the interfaces they answer, the
// catalogue's rules and creation by class id.
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace frvtools_test {
namespace {

TEST(FakeTelvo, UnscriptedCallsAnswerNotImplementedAndEveryCallIsRecorded) {
  auto server = make_fake<FakeTelvo>();
  vs_rainfolist_t* list = nullptr;
  EXPECT_EQ(server->rainfolist_get(&list), E_NOTIMPL);
  vs_id_t seen{};
  server->on<&ITelvo8::sessionperminfo_get>([&](vs_id_t uid, vs_apptyp_t, vs_sessionperminfo_t**) {
    seen = uid;
    return S_FALSE;
  });
  EXPECT_EQ(server->sessionperminfo_get(vs_id_t{{'a', 'b', 'c', 'd'}}, VS_APPTYP_ZLT, nullptr), S_FALSE);
  EXPECT_EQ(std::string(seen.id, 4), "abcd");
  server->answer<&ITelvo8::sessionperminfo_get>(E_FAIL);  // a later script replaces the earlier
  EXPECT_EQ(server->sessionperminfo_get(vs_id_t{}, VS_APPTYP_ZLT, nullptr), E_FAIL);
  auto calls = server->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "rainfolist_get");
  EXPECT_EQ(calls[0].slot, 3u);
  EXPECT_EQ(calls[1].slot, 689u);
  EXPECT_EQ(server->count("sessionperminfo_get"), 2u);
}

TEST(FakeTelvo, LaterMethodsAreScriptedAndRecordedAtTheirSlots) {
  auto server = make_fake<FakeTelvo>(TelvoAnswers{10, false, true, false});
  ComPtr<ITelvo15> later;
  ASSERT_EQ(server->QueryInterface(ITelvo15::iid, later.put_void()), S_OK);
  server->answer<&ITelvo15::eginfo5_get>(S_FALSE);
  vs_eginfo5_t* rec = nullptr;
  EXPECT_EQ(later->eginfo5_get(vs_id_t{}, &rec), S_FALSE);
  EXPECT_EQ(later->dectinfo3_get(nullptr), E_NOTIMPL);
  auto calls = server->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].slot, 888u);
  EXPECT_EQ(calls[1].slot, 752u);
}

TEST(FakeTelvo, AnswersTheInterfacesItWasMadeWith) {
  struct Case {
    TelvoAnswers answers;
    IID asked;
    bool answered;
  } cases[] = {
      {{5, false, false, false}, ITelvo5::iid, true},    {{5, false, false, false}, ITelvo6::iid, false},
      {{10, false, false, false}, ITelvo13::iid, false}, {{10, true, false, false}, ITelvo13::iid, true},
      {{10, true, false, false}, ITelvo15::iid, false},  {{10, false, true, false}, ITelvo13::iid, true},
      {{10, false, false, false}, ITelvoInit::iid, false}, {{10, false, false, true}, ITelvoInit::iid, true},
      // A later server answers the whole chain up to its own version.
      {{10, true, false, false}, ITelvo11::iid, true},   {{10, true, false, false}, ITelvo14::iid, false},
      {{10, false, true, false}, ITelvo12::iid, true},   {{10, false, true, false}, ITelvo14::iid, true},
      {{10, false, false, false}, ITelvo11::iid, false},
  };
  for (const Case& c : cases) {
    auto server = make_fake<FakeTelvo>(c.answers);
    ComPtr<IUnknown> p;
    EXPECT_EQ(SUCCEEDED(server->QueryInterface(c.asked, p.put_void())), c.answered)
        << platform::com::guid_to_string(c.asked);
  }
}

TEST(FakeSystemStore, KeepsTheCataloguesRules) {
  auto store = make_fake<FakeSystemStore>();
  const GUID group = test_id(100);
  store->add_group(group, u"Branch");
  store->add_system(make_system_info(test_id(1), u"A", true), group);
  SYSTEMINFO temporary = make_system_info(test_id(2), u"Backup", true);
  temporary.attributes = SYSTEM_ATTRIBUTE_TEMPORARY;
  store->add_system(temporary, group);

  ComPtr<ISystemGroup> branch;
  GUID id = group;
  ASSERT_EQ(store->GetSystemGroup(&id, branch.put()), S_OK);
  ComPtr<IEnumSYSTEMINFO> systems;
  ASSERT_EQ(branch->EnumSYSTEMINFO(systems.put()), S_OK);
  SYSTEMINFO info{};
  ULONG fetched = 0;
  EXPECT_EQ(systems->Next(1, &info, &fetched), S_OK);
  EXPECT_EQ(info.id, test_id(1));
  EXPECT_EQ(systems->Next(1, &info, &fetched), S_FALSE);  // the temporary system is left out
  EXPECT_EQ(fetched, 0u);

  GUID top{};
  ComPtr<ISystemGroup> root;
  ASSERT_EQ(store->GetSystemGroup(&top, root.put()), S_OK);
  EXPECT_EQ(root->IsChild(&top), S_FALSE);
  EXPECT_EQ(branch->IsChild(&top), S_OK);
  EXPECT_EQ(store->RemoveSystemGroup(&id), E_UNEXPECTED);  // it still holds systems

  GUID unknown = test_id(55);
  ComPtr<ISystem> none;
  EXPECT_EQ(store->GetSystem(&unknown, none.put()), E_INVALIDARG);
  ComPtr<IErrorInfo> error;
  EXPECT_EQ(GetErrorInfo(0, error.put()), S_OK);

  store->systems.begin()->second->logged_in = true;
  EXPECT_EQ(store->HasConnectedSystems(), S_OK);
  EXPECT_EQ(store->DisconnectAllSystems(1, 0, 1), S_OK);
  EXPECT_EQ(store->systems.begin()->second->disconnects, std::vector<int32_t>{101});
  EXPECT_EQ(store->HasConnectedSystems(), S_FALSE);
}

TEST(FakeClassRegistration, CreationByClassIdHandsOutTheInstanceWhileRegistered) {
  const CLSID clsid = test_id(77);
  auto server = make_fake<FakeTelvo>();
  {
    FakeClassRegistration registration(clsid, server->unknown());
    ComPtr<ITelvo> made;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ITelvo::iid, made.put_void()), S_OK);
    EXPECT_EQ(made.get(), static_cast<ITelvo*>(server.get()));
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, none.put_void()), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace frvtools_test
