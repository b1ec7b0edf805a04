// The root folder and the system folder answer their item calls by the junctions' one rule (the
// table of shell/framework/tests/junction_rules.h), and the system folder orders two longer lists
// equal by their first items in the sub-folder, as the root does.
#include <gtest/gtest.h>

#include "frvtop/system_folder.h"
#include "frvtop/system_folder_init.h"
#include "junction_rules.h"
#include "platform/registry/registry.h"
#include "root_fixture.h"

namespace frvtop_test {
namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
using frvtop::CSystemPidl;

const CLSID kFeature = telvo_class(0xA3071452), kOther = telvo_class(0xA3071366);

class JunctionRulesTest : public RootTest {
 protected:
  // A feature folder class the system folder lists.
  static void list_feature(const CLSID& c, const std::string& name) {
    auto& s = reg::store();
    const std::string key = "CLSID\\" + guid_to_string(c);
    s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(name));
    s.set_value(reg::Hive::ClassesRoot, key, "Description", reg::Value::string("About " + name));
    s.set_value(reg::Hive::LocalMachine, frvtop::RootFoldersKey(), guid_to_string(c), reg::Value::string(name));
  }
  // A system folder of an offline system listing kFeature and kOther.
  ComPtr<Ferovan::IFrvShellFolder> system_folder() {
    list_feature(kFeature, "Subscribers");
    list_feature(kOther, "Trunks");
    offline_ = make_fake<FakeSystem>(make_system_info(test_id(5), u"Backup", true, 4, 0));
    // The offline systems' service: the folder only makes sure it can be made.
    offline_server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
    offline_registration_ = std::make_unique<FakeClassRegistration>(telvo_class(0xA3071471), offline_server_->unknown());
    ComPtr<Ferovan::IFrvShellFolder> folder;
    EXPECT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
    EXPECT_EQ(folder.as<frvtop::ISystemFolderInit>()->SetSystem(offline_.get()), S_OK);
    return folder;
  }

  void TearDown() override {
    offline_registration_.reset();
    offline_server_ = nullptr;
    offline_ = nullptr;
    RootTest::TearDown();
  }

  ComPtr<FakeSystem> offline_;
  ComPtr<FakeTelvo> offline_server_;
  std::unique_ptr<FakeClassRegistration> offline_registration_;
};

TEST_F(JunctionRulesTest, TheRootFolderAnswersByTheJunctionsRule) {
  add_system(1, u"Alpha", true);
  store_->add_group(test_id(10), u"Group");
  auto system = system_item(test_id(1)), group = group_item(test_id(10));
  junction_rules::ExpectJunctionRules({root_.get(), system.get(), group.get(), 3});
}

TEST_F(JunctionRulesTest, TheSystemFolderAnswersByTheJunctionsRule) {
  auto folder = system_folder();
  List first(CSystemPidl::Make(kFeature, "Subscribers", "About Subscribers"));
  List second(CSystemPidl::Make(kOther, "Trunks", "About Trunks"));
  junction_rules::ExpectJunctionRules({folder.get(), first.get(), second.get(), 2});
}

// Two lists that go on below equal items were ordered -1 both ways; they are the sub-folder's
// to order (here a folder that answers E_NOTIMPL, so that its answer is seen).
TEST_F(JunctionRulesTest, TheSystemFolderOrdersLongerListsInTheSubFolder) {
  auto folder = system_folder();
  auto child = make_fake<FakeDesktop>(root_.get());
  FakeClassRegistration serve(kFeature, static_cast<IShellFolder*>(child.get()));
  List item(CSystemPidl::Make(kFeature, "Subscribers", ""));
  List below(CSystemPidl::Make(kOther, "Trunks", ""));
  List a = join(item.get(), below.get()), b = join(item.get(), below.get());
  EXPECT_EQ(folder->CompareIDs(0, a.get(), b.get()), platform::com::E_NOTIMPL);
  EXPECT_EQ(folder->CompareIDs(0, b.get(), a.get()), platform::com::E_NOTIMPL);
}

}  // namespace
}  // namespace frvtop_test
