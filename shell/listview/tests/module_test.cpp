// The module's registration rows, entry points and lock count.
#include <gtest/gtest.h>

#include <memory>

#include "frvjournal/frvjournal.h"
#include "frvlistpane/module.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"

namespace com = platform::com;
namespace reg = platform::registry;
namespace evl = platform::eventlog;

namespace {

const std::string kKey = "CLSID\\{a3071338-06bd-11d3-ad86-00e02935d8c8}";

using reg::testing::RefusingStore;

// Every test gets a fresh in-memory registry and event log, so registration here never touches the
// real stores and nothing one test writes is seen by the next.
class ListPaneModule : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    evl::testing::use_memory_log();
  }
  void TearDown() override {
    evl::testing::reset_eventlog_state();
    reg::set_store(nullptr);
  }
};

TEST_F(ListPaneModule, RegistrationWritesTheClassKeyAndRemovalKeepsClsid) {
  reg::Store& s = reg::store();
  // A leftover subkey is planted before registering. The exact subkey list checked below holds
  // only InprocServer32, so registration has to clear an old class key and not merely write over
  // it.
  s.set_value(reg::Hive::ClassesRoot, kKey + "\\Stale", "", reg::Value::string("left over"));
  ASSERT_EQ(frvlistpane::RegisterServer("/opt/x/libfrvlistpane.so"), com::S_OK);
  EXPECT_EQ(reg::get_string(reg::Hive::ClassesRoot, kKey, ""), "FrvShellListView Class");
  EXPECT_EQ(reg::get_string(reg::Hive::ClassesRoot, kKey + "\\InprocServer32", ""), "/opt/x/libfrvlistpane.so");
  EXPECT_EQ(reg::get_string(reg::Hive::ClassesRoot, kKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(s.subkeys(reg::Hive::ClassesRoot, kKey), (std::vector<std::string>{"InprocServer32"}));

  // No ProgID, type library or AppID.
  EXPECT_EQ(s.subkeys(reg::Hive::ClassesRoot, ""), (std::vector<std::string>{"CLSID"}));

  ASSERT_EQ(frvlistpane::UnregisterServer(), com::S_OK);
  EXPECT_FALSE(s.key_exists(reg::Hive::ClassesRoot, kKey));
  EXPECT_TRUE(s.key_exists(reg::Hive::ClassesRoot, "CLSID"));
  EXPECT_EQ(frvlistpane::UnregisterServer(), com::S_OK);  // nothing left to remove
}

TEST_F(ListPaneModule, FailedRegistrationIsReturnedAndLogged) {
  // Replaces the memory store from SetUp, while the memory log stays in place to receive the one
  // event expected below.
  reg::set_store(std::make_shared<RefusingStore>());
  EXPECT_EQ(frvlistpane::RegisterServer("/opt/x/libfrvlistpane.so"), com::E_FAIL);
  std::vector<evl::Event> events;
  ASSERT_TRUE(evl::log().read_all(&events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, static_cast<uint32_t>(frvjournal::EVTID_REGISTER_SERVER_ERROR));
  EXPECT_EQ(events[0].texts, (std::vector<std::string>{"frvlistpane.dll"}));
}

TEST_F(ListPaneModule, ClassObjectsAndUnloading) {
  // Starts as a non-null dummy, so the null check afterwards proves that the failing call itself
  // cleared the out pointer.
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(frvlistpane::GetClassObject(com::make_guid("00000000-0000-0000-0000-000000000001"),
                                        com::IClassFactory::iid, &factory),
            com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);

  EXPECT_EQ(frvlistpane::CanUnloadNow(), com::S_OK);
  // Locks and live objects are tried one at a time: the lock is released before the object is
  // counted, so each S_FALSE has a single cause. Both calls are paired, which brings the counter
  // back to where CanUnloadNow answers S_OK.
  frvlistpane::ModuleCounter().lock(true);
  EXPECT_EQ(frvlistpane::CanUnloadNow(), com::S_FALSE);
  frvlistpane::ModuleCounter().lock(false);
  frvlistpane::ModuleCounter().object_created();
  EXPECT_EQ(frvlistpane::CanUnloadNow(), com::S_FALSE);
  frvlistpane::ModuleCounter().object_destroyed();
  EXPECT_EQ(frvlistpane::CanUnloadNow(), com::S_OK);
}

}  // namespace
