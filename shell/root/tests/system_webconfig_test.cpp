// The web configurator of an offline system, started by a plug-in folder that the system folder
// bound with the system made current: it answers on the port it printed and reserved, and
// closing the connections ends it.
#include <gtest/gtest.h>

#include "ferovan/folder_interfaces.h"
#include "ferovan/manage_system.h"
#include "frvtools/closing.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "frvtools/webconfig.h"
#include "frvtop/items.h"
#include "frvtop/system_folder.h"
#include "offline_fixture.h"
#include "platform/proc.h"
#include "platform/shell/constants.h"
#include "signon/interfaces.h"
#include "webconfig_support.h"

namespace {

using namespace telvo_test;
using namespace webconfig_testing;
using frvtools::testing::FakeClassRegistration;
using frvtools::testing::FakeSystemStore;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;
namespace shell = platform::shell;

const CLSID kWebLinks = make_guid("A3071453-06BD-11D3-AD86-00E02935D8C8");

// A plug-in folder of web links: it keeps the system that was current when it was made, reserves
// the system's port when it is initialised and starts the web configurator when a link is opened.
class WebLinksFolder : public ComObject<WebLinksFolder, shell::IPersistFolder>, public CFrvManageSystem {
 public:
  // Both factories and BindToObject reach the object through this lookup, so an interface missing
  // from the list cannot be asked for.
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<shell::IPersistFolder>(this)}, riid, ppv); }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kWebLinks;
    return S_OK;
  }
  HRESULT Initialize(shell::LPCITEMIDLIST) override {
    // The scope object lives to the end of the method, so the call below runs inside it.
    auto scope = EnterCall();
    // The assignment's value is also the lambda's result: the caller gets the HRESULT and the test
    // can read it later from the member.
    return thrown([this] { reserved = FrvCreateWebServer(port); });
  }
  // Opens a link: the first line the started program prints.
  std::string Open() {
    auto scope = EnterCall();
    return start_and_read_address();
  }
  // Starts as a failure, so finding S_OK here proves that Initialize ran and that the reservation
  // succeeded.
  HRESULT reserved = E_FAIL;
  // Filled by FrvCreateWebServer during Initialize; the test builds the expected address from it.
  int port = 0;
};

// The table has one entry, matching the count 1 given to both register_classes and
// unregister_classes.
const ClassInfo kFeatureClasses[] = {
    {kWebLinks, "Test.WebLinks.1", "Test.WebLinks", "", "Apartment",
     [](IUnknown*, REFIID riid, void** ppv) { return WebLinksFolder::create_instance(nullptr, riid, ppv); }, nullptr},
};

// A connection manager without connections, for the logout at the close.
class NoConnections : public ComObject<NoConnections, signon::IConnectionManager, signon::IEnumConnection> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    // One object plays both the manager and its enumerator, so both interfaces are answered here.
    return qi_lookup({qi_entry<signon::IConnectionManager>(this), qi_entry<signon::IEnumConnection>(this)}, riid, ppv);
  }
  HRESULT GetConnection(signon::ConnectionDescriptor*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT EnumConnections(signon::IEnumConnection** out) override {
    // The caller receives the object itself as enumerator and will release it, so it needs a
    // reference of its own.
    AddRef();
    *out = this;
    return S_OK;
  }
  HRESULT LogoffAll(uint32_t, int32_t*) override {
    ++logoffs;
    return S_OK;
  }
  // Zero items with S_FALSE is the COM way to end an enumeration, so a loop over the connections
  // stops at once. The fetched pointer must not be null.
  HRESULT Next(ULONG, IUnknown**, ULONG* fetched) override {
    *fetched = 0;
    return S_FALSE;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override { return S_OK; }
  HRESULT Clone(signon::IEnumConnection**) override { return E_NOTIMPL; }
  int logoffs = 0;
};

class SystemWebConfig : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    register_classes(kFeatureClasses, 1);
    frvtools::testing::reset_web_servers(free_port());
  }
  void TearDown() override {
    // Servers end before their state is reset. A failed ASSERT leaves the test early, possibly
    // with the program still running, and this call covers that case.
    FrvEndWebServers();
    frvtools::testing::reset_web_servers();
    unregister_classes(kFeatureClasses, 1);
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }

  // The registrations below take pointers from these two objects. Members are built in this order
  // and destroyed in reverse, so a registration does not outlive its object.
  ComPtr<FakeSystemStore> store_ = make_fake<FakeSystemStore>();
  ComPtr<NoConnections> manager_ = make_fake<NoConnections>();
  FakeClassRegistration store_class_{systems::CLSID_SystemStore, store_->unknown()};
  FakeClassRegistration manager_class_{signon::CLSID_ConnectionManager,
                                       static_cast<signon::IConnectionManager*>(manager_.get())};
};

TEST_F(SystemWebConfig, StartedFromTheSystemFolderItAnswersOnItsPrintedPortUntilTheClose) {
  // The same id goes into the store's system and into the folder's item below, so both name one
  // system.
  const GUID id{0x0FF11E00, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 7}};
  auto system = store_->add_system(make_system_info(id, u"Branch", true, 4, 0));
  // The system's own database, made and seeded by an offline session.
  std::string database;
  ASSERT_EQ(FrvGetDatabasePath(database, system.get()), S_OK);
  {
    // The block ends the session before the web configurator is started on the same database.
    auto session = offline(database);
    ASSERT_EQ(session->OpenSession2(nullptr), S_OK);
    ASSERT_EQ(session->CloseSession(), S_OK);
  }
  const std::string key = "CLSID\\" + guid_to_string(kWebLinks);
  reg::store().set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string("Web links"));
  reg::store().set_value(reg::Hive::ClassesRoot, key, "Description", reg::Value::string("Web links"));
  reg::store().set_value(reg::Hive::ClassesRoot, key, "Offline", reg::Value::dword(1));
  // The class id is the value's name here, not its data.
  reg::store().set_value(reg::Hive::LocalMachine, frvtop::RootFoldersKey(), guid_to_string(kWebLinks),
                         reg::Value::string(""));

  // The root folder's way into a system: the folder gets its item and its system.
  ComPtr<Ferovan::IFrvShellFolder> folder;
  ASSERT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
  shell::LPITEMIDLIST system_item = frvtop::CSystemGroupPidl::Make(false, id);
  // Initialize copies what it needs before the item is freed on the next line; SetSystem follows,
  // and EnumObjects needs both.
  ASSERT_EQ(folder.as<shell::IPersistFolder>()->Initialize(system_item), S_OK);
  CoTaskMemFree(system_item);
  ASSERT_EQ(folder.as<frvtop::ISystemFolderInit>()->SetSystem(system.get()), S_OK);

  ComPtr<shell::IEnumIDList> items;
  ASSERT_EQ(folder->EnumObjects(0, shell::SHCONTF_FOLDERS, items.put()), S_OK);
  shell::LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  ASSERT_EQ(items->Next(1, &item, &fetched), S_OK);
  ComPtr<shell::IPersistFolder> bound;
  ASSERT_EQ(folder->BindToObject(item, nullptr, shell::IPersistFolder::iid, bound.put_void()), S_OK);
  CoTaskMemFree(item);
  // The downcast holds because the one plug-in registered is kWebLinks, whose factory makes a
  // WebLinksFolder.
  auto* links = static_cast<WebLinksFolder*>(bound.get());
  ASSERT_EQ(links->reserved, S_OK);
  // The folder took its system while it was being made, so equality shows that the bind had made
  // that system current.
  EXPECT_EQ(links->GetSystem(), static_cast<systems::ISystem*>(system.get()));
  // Copied out because `links` dangles once `bound` is released, while the port is still needed
  // for the last check.
  const int port = links->port;

  const std::string printed = links->Open();
  const int pid = frvtools::testing::last_web_server_pid();
  ASSERT_GT(pid, 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_NE(printed.find(address), std::string::npos) << printed;
  const std::string answer = http_get_when_up(port, "/", std::chrono::seconds(30));
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);

  bound.reset();
  folder.reset();
  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  // Shows that the close went through the registered manager, and did so once.
  EXPECT_EQ(manager_->logoffs, 1);
  // Waiting here, before TearDown ends any remaining servers, ties the program's end to the close
  // above.
  platform::ProcessResult end = platform::wait_process(pid);
  EXPECT_TRUE(end.started) << end.error;
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(http_get(port, "/"), "");
}

}  // namespace
