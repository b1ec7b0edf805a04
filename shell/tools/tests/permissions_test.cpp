// Session permissions: asked once per system, decided by the feature table.
#include "frvtools/permissions.h"

#include "core_fixture.h"
#include "frvtools/server_choice.h"

#include <atomic>
#include <thread>

namespace frvtools_test {
namespace {

class PermissionsTest : public CoreTest {
 protected:
  // An online system of release 3.3 (version 8) whose server answers the permission words.
  void serve(unsigned perm1, unsigned perm2, int chain = 10) {
    system_ = make_online(3, 3, 0x00000007);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{chain, false, false, false});
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->on<&ITelvo8::sessionperminfo_get>([this, perm1, perm2](vs_id_t uid, vs_apptyp_t app,
                                                                     vs_sessionperminfo_t** out) {
      asked_uid_ = std::string(uid.id, 4);
      asked_app_ = app;
      *out = task_new(vs_sessionperminfo_t{uid, app, perm1, perm2});
      return S_OK;
    });
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    registration_.reset();
    CoreTest::TearDown();
  }

  ComPtr<FakeSystem> system_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::string asked_uid_;
  int asked_app_ = 0;
};

TEST_F(PermissionsTest, RestrictedWordsDecideByTheTable) {
  serve(0x00008000, 0);
  unsigned p1 = 0, p2 = 0;
  ASSERT_EQ(FrvGetCurrentPermissions(p1, p2), S_OK);
  EXPECT_EQ(p1, 0x8000u);
  EXPECT_EQ(p2, 0u);
  EXPECT_EQ(asked_uid_, std::string("\0\0\0\x07", 4));
  EXPECT_EQ(asked_app_, VS_APPTYP_ZLT);
  EXPECT_NE(trace_text().find("session permissions: 00008000 00000000"), std::string::npos);

  struct Case {
    uint32_t feature;
    HRESULT expected;
  } cases[] = {
      {0xA307133F, S_OK},     // row 18: mask 1 0x8000
      {0xA30713E7, S_FALSE},  // row 19: mask 1 0x18000
      {0xA30713E8, S_FALSE},  // row 37: mask 2 1
      {0xA307140B, S_FALSE},  // the last row for this id: mask 2 0x20000000
  };
  for (const Case& c : cases) EXPECT_EQ(FrvIsAuthorized(telvo_class(c.feature)), c.expected) << std::hex << c.feature;

  EXPECT_EQ(FrvIsAuthorized(telvo_class(0xA3070000)), E_INVALIDARG);
  EXPECT_NE(trace_text().find("unknown feature: {A3070000-06BD-11D3-AD86-00E02935D8C8}"), std::string::npos);
  // Asked once: the record is kept for the system.
  EXPECT_EQ(server_->count("sessionperminfo_get"), 1u);
  EXPECT_EQ(server_->count("CloseSession"), 1u);
}

TEST_F(PermissionsTest, ThePeerDialogIsDecidedByItsSecondRowAlone) {
  serve(0, 0x20000000);
  EXPECT_EQ(FrvIsAuthorized(telvo_class(0xA307140B)), S_OK);  // mask 1 0x1040 of its first row ignored
  frvtools::testing::reset_permission_cache();
  registration_.reset();
  serve(0x00001040, 0);
  EXPECT_EQ(FrvIsAuthorized(telvo_class(0xA307140B)), S_FALSE);
  EXPECT_EQ(server_->count("sessionperminfo_get"), 1u);  // asked again after the cache was emptied
}

TEST_F(PermissionsTest, OfflineAndOldSystemsMayDoEverythingWithoutAsking) {
  make_current(make_system_info(test_id(1), u"Offline", true, 6, 2));
  EXPECT_EQ(FrvIsAuthorized(telvo_class(0xA3070000)), S_OK);  // not even in the table
  make_online(3, 2);  // version 7
  unsigned p1 = 0, p2 = 0;
  EXPECT_EQ(FrvGetCurrentPermissions(p1, p2), S_OK);
  EXPECT_EQ(p1, 0xFFFFFFFFu);
  EXPECT_EQ(p2, 0xFFFFFFFFu);
}

TEST_F(PermissionsTest, FailuresAreReturnedAndNotKept) {
  unsigned p1 = 0, p2 = 0;
  EXPECT_EQ(FrvGetCurrentPermissions(p1, p2), E_FAIL);  // no current system

  serve(0x8000, 0, 7);  // a server without ITelvo8
  EXPECT_EQ(FrvGetCurrentPermissions(p1, p2), E_FAIL);
  EXPECT_EQ(FrvIsAuthorized(telvo_class(0xA307133F)), E_FAIL);

  registration_.reset();
  serve(0x8000, 0);
  server_->answer<&ITelvo8::sessionperminfo_get>(E_ACCESSDENIED);
  EXPECT_EQ(FrvGetCurrentPermissions(p1, p2), E_ACCESSDENIED);
  EXPECT_EQ(server_->count("CloseSession"), 1u);  // the session is closed on the way out

  system_->logged_in = false;  // the session cannot be opened
  EXPECT_EQ(FrvGetCurrentPermissions(p1, p2), E_FAIL);
  EXPECT_EQ(server_->count("sessionperminfo_get"), 1u);
}

TEST_F(PermissionsTest, ThreadsAskForTheirOwnSystemsAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 8; ++t) {
    threads.emplace_back([&wrong, t] {
      auto system = make_fake<FakeSystem>(make_system_info(test_id(100 + t), u"S", true));
      FrvSystemToken token;
      FrvPushSystem(system.get(), &token);
      for (int i = 0; i < 200; ++i) {
        unsigned p1 = 0, p2 = 0;
        GUID id{};
        if (FrvGetCurrentPermissions(p1, p2) != S_OK || p1 != 0xFFFFFFFFu) ++wrong;
        if (FrvGetCurrentSystemId(id) != S_OK || id.Data1 != 100 + t) ++wrong;
        if (i % 50 == 0) frvtools::testing::reset_permission_cache();
      }
      FrvPopSystem(token);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace frvtools_test
