#include "frvnfclient/fake_nfclient.h"

#include <gtest/gtest.h>

#include "frvtools/testing/scripted.h"

namespace {

using frvtools::testing::FakeNfClient;
using frvtools::testing::make_fake;
using platform::com::HRESULT;
using platform::com::S_OK;

class Folder : public platform::com::ComObject<Folder, frvnfclient::IFrvNotificationHandler2> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<frvnfclient::IFrvNotificationHandler2>(this),
                                     platform::com::qi_entry<Ferovan::IFrvNotificationHandler>(this)},
                                    riid, ppv);
  }
  HRESULT OnNotify(uint32_t code) override { return code == 5 ? S_OK : platform::com::E_INVALIDARG; }
  HRESULT OnProfileNotification(const vs_notification_long_arg_t* change) override {
    return change->state == VS_IDSTATE_DELETE ? S_OK : platform::com::E_FAIL;
  }
};

// The fake fires at the folder until the folder unregisters; a scripted failure is answered.
TEST(FakeNfClient, FiresAtTheRegisteredFolderOnly) {
  auto client = make_fake<FakeNfClient>();
  auto folder = make_fake<Folder>();
  ASSERT_EQ(client->FrvRegisterClient(static_cast<frvnfclient::IFrvNotificationHandler2*>(folder.get())), S_OK);
  ASSERT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_BNDL), S_OK);
  EXPECT_EQ(client->Fire(5), S_OK);
  EXPECT_EQ(client->Fire(4), platform::com::E_INVALIDARG);
  EXPECT_EQ(client->Fire(vs_notification_long_arg_t{VS_NOTIFICATIONPROFILE_RNRPLAN_ALL, {}, VS_IDSTATE_DELETE}), S_OK);
  client->FrvUnregisterClient();
  EXPECT_EQ(client->Fire(5), platform::com::E_UNEXPECTED);
  client->answer<&frvnfclient::IFrvNfClient::FrvSetProfileOn>(platform::com::E_FAIL);
  EXPECT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_XLTG), platform::com::E_FAIL);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_BNDL});
  EXPECT_EQ(client->count("FrvUnregisterClient"), 1u);
}

}  // namespace
