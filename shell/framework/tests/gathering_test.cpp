// The registered lists: which classes each list key's rule admits for offline and online
// systems of several interface versions.
#include "ferovan/gathering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frvjournal/frvjournal.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/com/test_support.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/registry.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace evl = platform::eventlog;
using namespace frvtools::testing;
using Ferovan::GatheredFolder;
using Ferovan::ListKey;

constexpr com::CLSID kProbe = com::make_guid("5A1D0070-7E57-4D00-8A00-000000000001");
constexpr com::CLSID kDhcp = com::make_guid("A30714A9-06BD-11D3-AD86-00E02935D8C8");
constexpr com::GUID kSystemId = com::make_guid("5A1D0070-7E57-4D00-8A00-0000000000AA");

std::string class_key(const com::CLSID& c) { return "CLSID\\" + com::guid_to_string(c); }

class GatheringTest : public ::testing::Test {
 protected:
  // The registry store and the event log are process-wide, so each test gets empty in-memory ones
  // before it writes anything.
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    evl::testing::use_memory_log();
  }
  // The fixture object is new for each test, but the current system, the permission cache, the
  // log, the store and the COM state live outside it. Without these resets, rights served in one
  // test could still answer a question asked in the next.
  void TearDown() override {
    registration_.reset();
    reset_current_systems();
    reset_permission_cache();
    evl::testing::reset_eventlog_state();
    reg::set_store(nullptr);
    com::testing::reset_com_state();
  }

  // The current system: offline or online (logged in) of release major.minor.
  void use_system(bool offline, uint32_t major, uint32_t minor) {
    // The release is given here and again in the connection's details below, so an online system
    // reports one version whichever is read. An offline system gets no connection at all.
    system_ = make_fake<FakeSystem>(make_system_info(kSystemId, u"Probe", offline, major, minor));
    if (!offline) {
      system_->logged_in = true;
      system_->connection = make_fake<FakeConnection>();
      system_->connection->details = {0xC0A80A14, 0, major, minor, 1, 0};
      system_->connection->user_id = 9;
    }
    FrvSetCurrentSystem(system_.get());
  }

  // Serves the session rights of the online system (perm2 holds the network roots' bits).
  void serve_rights(unsigned perm2) {
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, true, true, false});
    server_->answer<&ITelvo::CloseSession>(com::S_OK);
    server_->answer<&ITelvo5::OpenSession2>(com::S_OK);
    server_->answer<&ITelvo13::OpenSession3>(com::S_OK);
    // The handler runs after this method has returned, so it captures perm2 by value. Each call
    // hands a newly allocated record to the caller through out.
    server_->on<&ITelvo8::sessionperminfo_get>([perm2](vs_id_t uid, vs_apptyp_t app, vs_sessionperminfo_t** out) {
      *out = task_new(vs_sessionperminfo_t{uid, app, 0x1, perm2});
      return com::S_OK;
    });
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  // Writes the class's own key with the DWORDs a rule may read, then the list entry that names the
  // class. With with_key false only the entry is written and dwords is ignored, which leaves a
  // listed class id whose CLSID key is absent.
  static void register_class(const com::CLSID& c, ListKey key, std::vector<std::pair<std::string, uint32_t>> dwords,
                             bool with_key = true) {
    auto& s = reg::store();
    if (with_key) {
      s.set_value(reg::Hive::ClassesRoot, class_key(c), "", reg::Value::string("Probe folder"));
      s.set_value(reg::Hive::ClassesRoot, class_key(c), "Description", reg::Value::string("Probes the rule"));
      for (const auto& [name, number] : dwords)
        s.set_value(reg::Hive::ClassesRoot, class_key(c), name, reg::Value::dword(number));
    }
    list(key, com::guid_to_string(c));
  }
  // The class id is the value's name, not its data. The data repeats the default value of the
  // class key, so a check of the folder's name holds whichever of the two is read.
  static void list(ListKey key, const std::string& value_name) {
    reg::store().set_value(reg::Hive::LocalMachine,
                           std::string(reg::kRoot) + "\\RootFolders\\" + Ferovan::ListKeyPath(key), value_name,
                           reg::Value::string("Probe folder"));
  }

  static size_t events(uint32_t id) {
    std::vector<evl::Event> all;
    // EXPECT is needed here because googletest's fatal ASSERT macros can't be used in a function
    // that returns a value.
    EXPECT_TRUE(evl::log().read_all(&all));
    size_t n = 0;
    for (const auto& e : all) n += e.id == id;
    return n;
  }

  com::ComPtr<FakeSystem> system_;
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

struct RuleCase {
  const char* what;
  ListKey key;
  bool offline;
  uint32_t major, minor;  // 4.0 = version 10, 6.0 = 13, 6.1 = 14, 6.2 = 15
  std::vector<std::pair<std::string, uint32_t>> dwords;
  bool with_key;
  bool listed;
};

// Where a row says that a value is not read, its number would reject the class if it were:
// LastRequiredTelvoVersion 3 on version 15, or a maximum of 12 on version 13. The two AdtFolders
// rows on version 15 fix the limit as inclusive: 14 rejects the class, 15 admits it.
TEST_F(GatheringTest, EachListKeyAdmitsByItsOwnRule) {
  const RuleCase cases[] = {
      {"missing CLSID key", ListKey::NetFolders, true, 4, 0, {}, false, false},
      {"plain class", ListKey::NetFolders, true, 4, 0, {}, true, true},
      {"Offline 0 on an offline system", ListKey::NetFolders, true, 6, 0, {{"Offline", 0}}, true, false},
      {"Offline 0 on an online system", ListKey::NetFolders, false, 6, 0, {{"Offline", 0}}, true, true},
      {"Online 0 is not read", ListKey::NetFolders, false, 6, 0, {{"Online", 0}}, true, true},
      {"RequiredTelvoVersionMax 12 on version 13", ListKey::NetFolders, false, 6, 0, {{"RequiredTelvoVersionMax", 12}},
       true, false},
      {"RequiredTelvoVersionMax 12 on version 10", ListKey::NetFolders, true, 4, 0, {{"RequiredTelvoVersionMax", 12}},
       true, true},
      {"RequiredTelvoVersion 13 on version 10", ListKey::NetFolders, true, 4, 0, {{"RequiredTelvoVersion", 13}}, true,
       false},
      {"LastRequiredTelvoVersion below the version", ListKey::AdtFolders, true, 6, 2,
       {{"LastRequiredTelvoVersion", 14}}, true, false},
      {"LastRequiredTelvoVersion at the version", ListKey::AdtFolders, true, 6, 2, {{"LastRequiredTelvoVersion", 15}},
       true, true},
      {"AdtFolders RequiredTelvoVersion above", ListKey::AdtFolders, true, 4, 0, {{"RequiredTelvoVersion", 11}}, true,
       false},
      {"ExternFolders does not read Offline", ListKey::ExternFolders, true, 4, 0, {{"Offline", 0}}, true, true},
      {"ExternFolders reads RequiredTelvoVersion", ListKey::ExternFolders, true, 4, 0, {{"RequiredTelvoVersion", 11}},
       true, false},
      {"ExternFolders does not read the maximum", ListKey::ExternFolders, false, 6, 0,
       {{"RequiredTelvoVersionMax", 12}}, true, true},
      {"GrpFolders reads RequiredTelvoVersion", ListKey::GrpFolders, true, 4, 0, {{"RequiredTelvoVersion", 11}}, true,
       false},
      {"GrpFolders does not read LastRequired", ListKey::GrpFolders, true, 6, 2, {{"LastRequiredTelvoVersion", 3}},
       true, true},
      {"FirmaFolders has no rule", ListKey::FirmaFolders, true, 4, 0,
       {{"RequiredTelvoVersion", 99}, {"Offline", 0}}, true, true},
      {"TeamFolders has no rule", ListKey::TeamFolders, true, 4, 0, {{"RequiredTelvoVersion", 99}}, true, true},
      {"SipInternFolders has no rule", ListKey::SipInternFolders, true, 4, 0, {{"RequiredTelvoVersion", 99}}, true,
       true},
      {"SipInternFolders still needs the class key", ListKey::SipInternFolders, true, 4, 0, {}, false, false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row registers the same class, so it needs a store of its own. Otherwise the Offline 0
    // of the third row would still hide the class in the later offline row with
    // RequiredTelvoVersionMax 12, which expects it to be listed.
    reg::set_store(reg::make_memory_store());
    reset_current_systems();
    use_system(c.offline, c.major, c.minor);
    register_class(kProbe, c.key, c.dwords, c.with_key);
    std::vector<GatheredFolder> out;
    ASSERT_EQ(Ferovan::GatherFolders(c.key, out), com::S_OK);
    // A rejected class is no error: the call above must still return S_OK, with an empty list.
    // ASSERT also protects the out[0] reads below, at the price of ending the whole table at the
    // first wrong size.
    ASSERT_EQ(out.size(), c.listed ? 1u : 0u);
    if (c.listed) {
      EXPECT_EQ(out[0].clsid, kProbe);
      EXPECT_EQ(out[0].name, "Probe folder");
      EXPECT_EQ(out[0].description, "Probes the rule");
      EXPECT_EQ(out[0].attributes, 0xA8000000u);
    }
  }
}

TEST_F(GatheringTest, AValueNameThatIsNoClassIdIsSkippedWithOneEvent) {
  use_system(true, 4, 0);
  list(ListKey::NetFolders, "not-a-guid");
  list(ListKey::NetFolders, "A30714A9-06BD-11D3-AD86-00E02935D8C8");  // no braces
  // A valid entry beside the two bad ones shows that the rest of the list is still gathered. Its
  // Attributes value must replace the 0xA8000000 expected in the rule table, where no row sets
  // one.
  register_class(kProbe, ListKey::NetFolders, {{"Attributes", 0x28000000}});
  std::vector<GatheredFolder> out;
  ASSERT_EQ(Ferovan::GatherNetFolders(out), com::S_OK);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].clsid, kProbe);
  EXPECT_EQ(out[0].attributes, 0x28000000u);
  EXPECT_EQ(events(frvjournal::EVTID_REG_READ_ERROR), 2u);  // one per bad name
}

TEST_F(GatheringTest, NetworkRootsAskForTheirRightAndOthersDoNot) {
  use_system(false, 6, 0);
  // Release 6.0 is version 13 and the system is online, so both DWORDs admit this class and only
  // the missing right can keep it out.
  register_class(kDhcp, ListKey::NetFolders, {{"RequiredTelvoVersion", 13}, {"Offline", 0}});
  register_class(kProbe, ListKey::NetFolders, {});
  serve_rights(0x00000001);  // no DHCP-lease right
  std::vector<GatheredFolder> out;
  ASSERT_EQ(Ferovan::GatherNetFolders(out), com::S_OK);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].clsid, kProbe);

  // The new answer differs from the first only in the top bit of perm2, 0x80000000. The cache is
  // cleared so that the rights are asked for again and not taken from the first answer.
  reset_permission_cache();
  serve_rights(0x80000001);
  ASSERT_EQ(Ferovan::GatherNetFolders(out), com::S_OK);
  // out still held one folder from the first call; a size of 2 and not 3 shows that the list is
  // replaced, not extended.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].clsid, kDhcp);
}

TEST_F(GatheringTest, AFailedFillLeavesAnEmptyListAndItsResult) {
  use_system(true, 4, 0);
  register_class(kProbe, ListKey::GrpFolders, {});
  std::vector<GatheredFolder> out;
  ASSERT_EQ(Ferovan::GatherGrpFolders(out), com::S_OK);
  ASSERT_EQ(out.size(), 1u);
  // A class without its description fails the whole list.
  reg::store().delete_value(reg::Hive::ClassesRoot, class_key(kProbe), "Description");
  // out held one folder from the successful call, so finding it empty below proves that a failure
  // clears earlier results.
  EXPECT_EQ(Ferovan::GatherGrpFolders(out), com::E_FAIL);
  EXPECT_TRUE(out.empty());
  // No current system: E_FAIL, nothing listed.
  register_class(kProbe, ListKey::GrpFolders, {});
  // The class was registered again just above, which restores its Description, so the missing
  // system is the only cause of failure left.
  reset_current_systems();
  EXPECT_TRUE(com::FAILED(Ferovan::GatherGrpFolders(out)));
  EXPECT_TRUE(out.empty());
  // No list key at all: an empty list.
  use_system(true, 4, 0);
  // This test has only written to the GrpFolders list, so the key for TeamFolders does not exist;
  // that counts as success, not as a read error.
  EXPECT_EQ(Ferovan::GatherTeamFolders(out), com::S_OK);
  EXPECT_TRUE(out.empty());
}

}  // namespace
