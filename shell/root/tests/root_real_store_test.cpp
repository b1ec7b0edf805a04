// The root folder over the real system catalogue (SystemStore made by its class id from the
// system manager) on a store file in the test's application-data folder: listing, binding to a
// group, renaming with the change saved to systems.xml, and creating a group.
#include <gtest/gtest.h>

#include "platform/shell/constants.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frvtop/items.h"
#include "peers/soap_peer.h"
#include "platform/registry/registry.h"
#include "remote/qrv.h"
#include "ui/dialog.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "root_fixture.h"
#include "systems/catalogue_files.h"
#include "systems/system_store.h"
#include "systems/remote.h"
#include "systems/test_support.h"
#include "ui/scripted_host.h"

namespace frvtop_test {
namespace {

// Runs the root folder against a store made by CreateSystemStore, with a real XML file on disk
// behind it. SetUp writes the file first, then registers the store under its class id so that the
// folder finds that same object, and last gives the folder an item list of its own. The tests act
// through the folder's interfaces and judge the result by the file's text, or by a new listing
// after ResetCatalogueState has dropped what was loaded. The QRV fixture adds registry settings
// and a SOAP peer on top, and has to do so after the base SetUp.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A store file with a group "Branch offices" holding "Shop", and "Head office" at the top.
void write_store(const std::string& path) {
  systems::StoreDocument doc;
  systems::GroupEntry group;
  group.info.id = test_id(10);
  systems::SetTextField(group.info.szName, u"Branch offices");
  doc.groups.push_back(group);
  // The zero parent puts "Head office" at the top level. "Shop" carries the group's id,
  // test_id(10), so it shows up only once that group is opened.
  for (auto [n, name, parent] : {std::tuple{1u, u"Head office", GUID{}}, std::tuple{2u, u"Shop", test_id(10)}}) {
    systems::SystemEntry s;
    s.info = make_system_info(test_id(n), name, true, 6, 2);
    s.parent = parent;
    doc.systems.push_back(s);
  }
  // An ofstream does not create missing folders. Folders that already exist are no error, so a
  // test may call write_store again to restore the file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is closed at the end of the statement, so the whole text is on disk when
  // the caller goes on.
  std::ofstream(path, std::ios::binary) << systems::FormatStoreDocument(doc);
}

class RealStoreTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    systems::testing::ResetCatalogueState();
    // XDG_DATA_HOME has to be set by now, since a std::string cannot be built from a null pointer.
    path_ = std::string(std::getenv("XDG_DATA_HOME")) + "/Halbrick/Tessavo/ZLT/systems.xml";
    write_store(path_);
    ASSERT_EQ(systems::CreateSystemStore(nullptr, platform::com::IUnknown::iid, store_.put_void()), S_OK);
    // The folder is never handed the store directly. While this registration lives, the class id
    // leads to the one instance in store_.
    store_class_ = std::make_unique<FakeClassRegistration>(systems::CLSID_SystemStore, store_.get());
    FrvTopModuleStart();
    ASSERT_EQ(platform::com::CoCreateInstance(frvtop::CLSID_OstivaConfigure2, nullptr, platform::com::CLSCTX_ALL,
                                              IShellFolder::iid, root_.put_void()),
              S_OK);
    // The escape ends before 'r', which is no hex digit, so it yields the single byte 1. sizeof
    // counts the closing zero too: 4 + 17 + 1 = 22 bytes.
    const char junction[] = "JNC\x01root-of-the-tests";
    Ferovan::CPidl own;
    ASSERT_TRUE(own.Create(junction, sizeof junction));
    // Detach gives up the list and own_ takes it over, so it has one owner throughout.
    own_ = List(own.Detach());
    ASSERT_EQ(root_.as<platform::shell::IPersistFolder>()->Initialize(own_.get()), S_OK);
  }
  // Undoes SetUp from the end: the folder goes before the registration and the store it works
  // with, and the catalogue state is reset once they are gone.
  void TearDown() override {
    root_ = nullptr;
    store_class_.reset();
    store_ = nullptr;
    systems::testing::ResetCatalogueState();
    CoreTest::TearDown();
  }
  static std::vector<List> children(IShellFolder* folder) {
    ComPtr<platform::shell::IEnumIDList> items;
    std::vector<List> out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns one. The check below covers the missing enumerator.
    EXPECT_EQ(folder->EnumObjects(0, platform::shell::SHCONTF_FOLDERS, items.put()), S_OK);
    if (!items) return out;
    LPITEMIDLIST item = nullptr;
    while (items->Next(1, &item, nullptr) == S_OK) out.emplace_back(item);
    return out;
  }
  // A STRRET can hold its text in several forms, one of them an offset into the item, so the
  // conversion needs the item as well. The zeroed buffer yields an empty name if nothing is
  // written.
  std::string name_of(IShellFolder* folder, LPCITEMIDLIST item) {
    platform::shell::STRRET name{};
    EXPECT_EQ(folder->GetDisplayNameOf(item, platform::shell::SHGDN_INFOLDER, &name), S_OK);
    char buffer[260] = {};
    platform::shell::StrRetToBufA(&name, item, buffer, sizeof buffer);
    return buffer;
  }

  std::string path_;
  ComPtr<platform::com::IUnknown> store_;
  std::unique_ptr<FakeClassRegistration> store_class_;
  ComPtr<IShellFolder> root_;
  List own_;
};

TEST_F(RealStoreTest, ListsTheGroupsAndSystemsOfTheStoreFile) {
  auto items = children(root_.get());
  // Two and not three: "Shop" is inside the group. The checks below also fix the order, groups
  // before systems.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(CSystemGroupPidl(items[0].get()).IsGroup());
  EXPECT_EQ(name_of(root_.get(), items[0].get()), "Branch offices");
  EXPECT_EQ(name_of(root_.get(), items[1].get()), "Head office");

  ComPtr<IShellFolder> branch;
  // The item is built from the id alone, so binding does not depend on the listing above.
  auto group = group_item(test_id(10));
  ASSERT_EQ(root_->BindToObject(group.get(), nullptr, IShellFolder::iid, branch.put_void()), S_OK);
  auto inner = children(branch.get());
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(CSystemGroupPidl(inner[0].get()).Id(), test_id(2));
}

TEST_F(RealStoreTest, ARenameReachesTheStoreFile) {
  auto item = system_item(test_id(1));
  LPITEMIDLIST out = nullptr;
  ASSERT_EQ(root_->SetNameOf(0, item.get(), u"Headquarters", 0, &out), S_OK);
  // The new item belongs to the caller, and the List frees it even if a later check fails.
  List renamed(out);
  // The test makes no Save call, so SetNameOf itself must have written the file.
  EXPECT_NE(read_text(path_).find("<name>Headquarters</name>"), std::string::npos);

  // Read back from the file by a catalogue that forgot everything.
  systems::testing::ResetCatalogueState();
  auto items = children(root_.get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(name_of(root_.get(), items[1].get()), "Headquarters");
}

// What the catalogue says reaches the user in its own words under the program's caption: a
// store it cannot read, and a rename that another program's change to the same system refuses.
TEST_F(RealStoreTest, TheCataloguesOwnTextIsShownUnderTheProgramsCaption) {
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope(host);
  std::ofstream(path_, std::ios::binary) << "<systemstore";
  systems::testing::ResetCatalogueState();
  // The reply is queued before the call that shows the message, as the host answers while
  // EnumObjects is still running.
  host.expect_message("Error while parsing '" + path_ + "':", platform::ui::IDOK);
  ComPtr<platform::shell::IEnumIDList> items;
  EXPECT_EQ(root_->EnumObjects(0, platform::shell::SHCONTF_FOLDERS, items.put()), E_FAIL);
  ASSERT_EQ(host.transcript().size(), 1u);
  EXPECT_NE(host.transcript()[0].text.find("Position: Line 1"), std::string::npos) << host.transcript()[0].text;
  EXPECT_EQ(host.transcript()[0].caption, "My PABX systems");

  write_store(path_);
  systems::testing::ResetCatalogueState();
  // This listing loads "Head office" into the catalogue. The edit of the file below then makes
  // memory and file differ, which is the conflict the rename must notice.
  EXPECT_EQ(children(root_.get()).size(), 2u);
  std::string text = read_text(path_);
  // 11 is the length of "Head office"; the shorter new name simply shrinks the text.
  text.replace(text.find("Head office"), 11, "Elsewhere");
  std::ofstream(path_, std::ios::binary) << text;  // another program renamed it meanwhile
  // The message names the system by the name the user just typed, not by either older one.
  host.expect_message("The system 'Headquarters' was changed by another program", platform::ui::IDOK);
  auto item = system_item(test_id(1));
  LPITEMIDLIST out = nullptr;
  EXPECT_EQ(root_->SetNameOf(0, item.get(), u"Headquarters", 0, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(host.transcript().size(), 2u);
  EXPECT_EQ(host.transcript()[1].caption, "My PABX systems");
  EXPECT_NE(read_text(path_).find("<name>Elsewhere</name>"), std::string::npos);
}

// With the QRV service enabled, its group is listed beside the stored ones; opening it asks for
// the service's login once and lists the service's systems, which a save leaves out of the file.
class RealStoreQrvTest : public RealStoreTest {
 protected:
  // The base SetUp switches the registry to memory, so the values must be written after it. The
  // two resets then make the next use read them afresh.
  void SetUp() override {
    RealStoreTest::SetUp();
    namespace reg = platform::registry;
    const std::string key = reg::join(reg::kRoot, "QRV");
    reg::store().set_value(reg::Hive::CurrentUser, key, "Enabled", reg::Value::dword(1));
    reg::store().set_value(reg::Hive::CurrentUser, key, "Url",
                           reg::Value::string(peer_.url("/qrv/WebServices/qrv.asmx")));
    systems::testing::ResetRemoteSettings();
    systems::testing::ResetCatalogueState();
  }
  void TearDown() override {
    systems::testing::ResetRemoteSettings();
    RealStoreTest::TearDown();
  }
  // Serves one system at the service's top level. Any other operation gets a fault, so an
  // unplanned call cannot pass for a good answer.
  peers::SoapPeer peer_{[](const peers::SoapPeer::Request& r) -> peers::SoapPeer::Answer {
    if (r.operation != "GetSystems") return peers::SoapPeer::fault("unexpected");
    return {200, peers::SoapPeer::envelope("<GetSystemsResponse xmlns=\"" + remote::qrv::ns("/2010/01/qrv") +
                                           "\"><GetSystemsResult><SystemInfo><Id>7</Id><Parent>0</Parent>"
                                           "<SystemType>Tessavo400</SystemType><Name>Werk Nord</Name></SystemInfo>"
                                           "</GetSystemsResult></GetSystemsResponse>")};
  }};
  platform::ui::ScriptedHost host_;
  // Declared after host_ so that it is built later and destroyed earlier; the scope refers to the
  // host.
  platform::ui::HostScope scope_{host_};
};

TEST_F(RealStoreQrvTest, TheQrvGroupListsTheServicesSystemsWithoutStoringThem) {
  auto items = children(root_.get());
  ASSERT_EQ(items.size(), 3u);
  // The service's group stands after the stored group and before the top-level system.
  EXPECT_EQ(name_of(root_.get(), items[1].get()), "QRV");
  ComPtr<IShellFolder> qrv;
  ASSERT_EQ(root_->BindToObject(items[1].get(), nullptr, IShellFolder::iid, qrv.put_void()), S_OK);
  // Scripted only after BindToObject has returned, so the login has to come from the first listing
  // and not from binding.
  host_.expect_dialog(205, [](platform::ui::Dialog& d) {
    d.type(217, "service");
    d.type(212, "pw");
    d.click(platform::ui::IDOK);
  });
  auto inner = children(qrv.get());
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(name_of(qrv.get(), inner[0].get()), "Werk Nord");
  EXPECT_EQ(children(qrv.get()).size(), 1u);  // no second login, no second request
  // One request covers both listings above.
  EXPECT_EQ(peer_.requests().size(), 1u);
  ComPtr<systems::ISystemStore> store = store_.as<systems::ISystemStore>();
  // Saving goes through the same store object the folder uses, with the service's system already
  // loaded, so leaving it out is the store's doing.
  ASSERT_EQ(store->Save(), S_OK);
  const std::string saved = read_text(path_);
  EXPECT_NE(saved.find("Head office"), std::string::npos);
  EXPECT_EQ(saved.find("Werk Nord"), std::string::npos);
  EXPECT_EQ(saved.find("QRV"), std::string::npos);
}

}  // namespace
}  // namespace frvtop_test
