// The adapters' reads through the real offline class, driven directly on an offline system of
// release 6.2, agree with the version-10 methods read on the same database.
#include <gtest/gtest.h>

#include <cstring>

#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "offline_fixture.h"
#include "records.h"

namespace {

using namespace telvo_test;
using frvtools::testing::FakeClassRegistration;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;

template <class T>
bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class OfflineRecordsTest : public OfflineTest {
 protected:
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }
};

TEST_F(OfflineRecordsTest, ReadsOnTheRelease62SystemAgreeWithTheVersion10Methods) {
  const GUID id{0x62062062, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 6}};
  auto system = make_fake<FakeSystem>(make_system_info(id, u"Release 6.2", true, 6, 2));
  FrvSetCurrentSystem(system.get());
  ULONG version = 0;
  ASSERT_EQ(FrvGetTelvoVersion(&version), S_OK);
  ASSERT_EQ(version, 15u);
  // The offline class itself, driven in place of the release's own class.
  ComPtr<IUnknown> offline;
  ASSERT_EQ(CoCreateInstance(CLSID_Telvo10Offline, nullptr, CLSCTX_ALL, IUnknown::iid, offline.put_void()), S_OK);
  FakeClassRegistration release62(FrvGetBestTelvoCLSID(), offline.get());

  frvtools::TelvoSession session;
  ITelvo* t = session.telvo();
  auto t10 = session.as<ITelvo10>();
  ASSERT_TRUE(t10);

  const std::vector<vs_rainfo2_t> frames = frvhardware::ReadFrameList(t);
  vs_rainfo2list_t* direct = nullptr;
  ASSERT_EQ(t10->rainfo2list_get(&direct), S_OK);
  ASSERT_EQ(frames.size(), direct->vs_rainfo2list_t_len);
  ASSERT_FALSE(frames.empty());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(same(frames[i], direct->vs_rainfo2list_t_val[i]));
  free_copy_vs_rainfo2list_t(direct);

  vs_rainfo2_t defaults{};
  frvhardware::ReadFrameDefaults(t, defaults);
  vs_rainfo2_t* direct_defaults = nullptr;
  ASSERT_EQ(t10->ra_default2(&direct_defaults), S_OK);
  EXPECT_TRUE(same(defaults, *direct_defaults));
  CoTaskMemFree(direct_defaults);

  size_t modules = 0, controllers = 0;
  for (const vs_rainfo2_t& f : frames) {
    vs_bginfo3list_t* list = nullptr;
    ASSERT_EQ(t10->bginfo3list_get(f.raid, &list), S_OK);
    for (u_int i = 0; i < list->vs_bginfo3list_t_len; ++i) {
      const vs_bginfo3_t& listed = list->vs_bginfo3list_t_val[i];
      vs_bginfo3_t module{};
      frvhardware::ReadModuleRecord(t, listed.bgid, module);
      vs_bginfo3_t* one = nullptr;
      ASSERT_EQ(t10->bginfo3_get(listed.bgid, &one), S_OK);
      EXPECT_TRUE(same(module, *one));
      CoTaskMemFree(one);
      ++modules;

      vs_sbginfo3_t* controller = nullptr;
      const HRESULT hr = t10->sbginfo3_get(listed.bgid, &controller);
      if (hr == S_OK) {
        EXPECT_TRUE(same(frvhardware::ReadControllerRecord(t, listed.bgid), frvhardware::Sbginfo4FromSbginfo3(*controller)));
        CoTaskMemFree(controller);
        ++controllers;
      } else {
        // A module that is no controller is refused alike.
        try {
          frvhardware::ReadControllerRecord(t, listed.bgid);
          ADD_FAILURE() << "the adapter read a controller the version-10 method refused";
        } catch (const platform::com::ComError& e) {
          EXPECT_EQ(e.error(), hr);
        }
      }
    }
    free_copy_vs_bginfo3list_t(list);
  }
  EXPECT_GT(modules, 0u);
  session.end();
}

}  // namespace
