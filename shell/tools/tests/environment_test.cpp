#include <gtest/gtest.h>

#include "frvtools/environment.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "ui/completion.h"
#include "ui/window.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"

namespace {

using platform::com::E_FAIL;
using platform::com::S_OK;

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::registry::testing::use_memory_store(); }
  void TearDown() override { platform::registry::testing::reset_registry_state(); }
};

TEST_F(EnvironmentTest, PerUserKeyOpensForReadingOnlyOnceItExists) {
  FrvRegistryKey key;
  EXPECT_EQ(FrvOpenRegistry(KEY_READ, &key), E_FAIL);
  EXPECT_EQ(FrvOpenRegistry(KEY_READ, nullptr), platform::com::E_POINTER);
  ASSERT_EQ(FrvOpenRegistry(KEY_ALL_ACCESS, &key), S_OK);
  EXPECT_EQ(key.hive, platform::registry::Hive::CurrentUser);
  EXPECT_EQ(key.path, "Software\\Halbrick\\Ostiva Configure\\CurrentVersion");
  ASSERT_EQ(platform::registry::store().set_value(key.hive, key.path + "\\Login", "UserFullName",
                                                  platform::registry::Value::string("Ada")),
            platform::registry::Status::Ok);
  FrvRegistryKey again;
  ASSERT_EQ(FrvOpenRegistry(KEY_READ, &again), S_OK);
  EXPECT_EQ(platform::registry::get_string(again.hive, again.path + "\\Login", "UserFullName"), "Ada");
}

TEST_F(EnvironmentTest, PrerequisitesAndAlternateColour) {
  EXPECT_EQ(FrvCheckPrerequisites(0, true), S_OK);
  COLORREF colour = 0;
  EXPECT_EQ(FrvGetListViewAlternateBgColor(colour), S_OK);
  EXPECT_EQ(colour, 0x00EFEFEFu);
}

// The current system is an offline system of release 4.0; its cache class hands out a fake
// cache whose name enumerator is scripted per test.
class AutoCompleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace frvtools::testing;
    system_ = make_fake<FakeSystem>(make_system_info(platform::com::make_guid("33333333-0000-0000-0000-000000000001"),
                                                     u"Anlage", true, 4, 0));
    ASSERT_EQ(FrvSetCurrentSystem(system_.get()), S_OK);
    cache_ = make_fake<FakeTelvoCache>();
    registration_ = std::make_unique<FakeClassRegistration>(
        FrvGetBestTelvoCacheCLSID(), static_cast<telvo::ITelvoCache*>(cache_.get()));
  }
  void TearDown() override {
    registration_.reset();
    frvtools::testing::reset_current_systems();
  }
  void names(std::vector<std::u16string> list) {
    cache_->on<&telvo::ITelvoCache::GetTlnNameEnumerator>(
        [list](platform::com::IUnknown*, platform::com::IEnumString** out) {
          return platform::com::CreateEnumString(list, out);
        });
  }

  platform::com::ComPtr<frvtools::testing::FakeSystem> system_;
  platform::com::ComPtr<frvtools::testing::FakeTelvoCache> cache_;
  std::unique_ptr<frvtools::testing::FakeClassRegistration> registration_;
};

TEST_F(AutoCompleteTest, CacheNamesCompleteTheEditUntilItIsDestroyed) {
  using namespace platform::ui;
  names({u"Anna", u"Bert", u"anton", u"\u00c4rztin"});
  Window dialog("Dialog");
  const Handle edit = dialog.add(100, Kind::Edit).handle();

  EXPECT_EQ(FrvAutoComplete(edit, 2), platform::com::E_INVALIDARG);
  EXPECT_EQ(cache_->count("GetTlnNameEnumerator"), 0u);
  EXPECT_EQ(completion_of(edit), nullptr);
  EXPECT_EQ(FrvAutoComplete(0xBAD, 1), platform::com::E_INVALIDARG);

  ASSERT_EQ(FrvAutoComplete(edit, 1), S_OK);
  auto completion = completion_of(edit);
  ASSERT_NE(completion, nullptr);
  EXPECT_EQ(completion->matches("an"), (std::vector<std::string>{"Anna", "anton"}));
  EXPECT_EQ(completion->matches("an"), (std::vector<std::string>{"Anna", "anton"}));  // read afresh
  EXPECT_EQ(completion->matches("\xC3\x84r"), std::vector<std::string>{"\xC3\x84rztin"});
  EXPECT_EQ(completion->matches("").size(), 4u);
  completion.reset();

  dialog.destroy();
  EXPECT_EQ(completion_count(), 0u);

  // A new edit gets completion again.
  Window next("Dialog");
  const Handle edit2 = next.add(100, Kind::Edit).handle();
  ASSERT_EQ(FrvAutoComplete(edit2, 1), S_OK);
  EXPECT_EQ(completion_count(), 1u);
}

TEST_F(AutoCompleteTest, FailuresAttachNothing) {
  using namespace platform::ui;
  Window dialog("Dialog");
  const Handle edit = dialog.add(100, Kind::Edit).handle();

  const platform::com::HRESULT denied = platform::com::make_hresult(0x80070005);
  cache_->answer<&telvo::ITelvoCache::GetTlnNameEnumerator>(denied);
  EXPECT_EQ(FrvAutoComplete(edit, 1), denied);
  EXPECT_EQ(completion_of(edit), nullptr);

  frvtools::testing::reset_current_systems();  // no current system: no cache class to choose
  EXPECT_EQ(FrvAutoComplete(edit, 1), E_FAIL);
  EXPECT_EQ(completion_of(edit), nullptr);
}

}  // namespace
