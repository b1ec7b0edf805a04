// The network root and the connection folder over a fake server: the children the root lists
// for a session's rights, version and offline state, the settings dialogs of the registered
// roots, and the connections listed, sorted, created, edited and deleted through the dialog.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/testing/row_cells.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "frvtools/addresses.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/transfer.h"
#include "frvtools/webconfig.h"
#include "platform/proc.h"
#include "lan.h"
#include "sip_sheet.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include <fstream>
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using namespace frvtools_test;
using namespace frvlan;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}
uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N));
}

// A port nobody listens on at the moment.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

const std::string kClass = "{5A1D0096-7E57-4D00-8A00-0000000000C1}";  // a class the root does not know

// Writes a class key (name, Description unless null, DWORDs) and lists it under NetFolders.
void register_net_folder(const std::string& clsid, const char* name, const char* description,
                         std::map<std::string, uint32_t> dwords = {}) {
  auto& store = reg::store();
  const std::string key = "CLSID\\" + clsid;
  store.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(name));
  if (description) store.set_value(reg::Hive::ClassesRoot, key, "Description", reg::Value::string(description));
  for (const auto& [n, v] : dwords) store.set_value(reg::Hive::ClassesRoot, key, n, reg::Value::dword(v));
  store.set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\NetFolders", clsid,
                  reg::Value::string(name));
}

// The four roots of the other plug-ins as they register themselves, and one unknown class.
void register_the_roots() {
  register_net_folder("{A3071418-06BD-11D3-AD86-00E02935D8C8}", "H.323", "H.323 settings",
                      {{"RequiredTelvoVersion", 6}, {"RequiredTelvoVersionMax", 12}});
  register_net_folder("{A30714A9-06BD-11D3-AD86-00E02935D8C8}", "DHCP Leases", "Leases",
                      {{"RequiredTelvoVersion", 13}, {"Offline", 0}});
  register_net_folder("{A3071480-06BD-11D3-AD86-00E02935D8C8}", "SIP", "SIP providers", {{"RequiredTelvoVersion", 10}});
  register_net_folder(kClass, "Other", "Another plug-in");
}

TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

class LanTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    ui::set_language(ui::Lang::En);
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvlan::module_resources());
  }
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    folder_.reset();
    frvlan::testing::reset_state();
    module_.reset();
    scope_.reset();
    dialogs_.clear();
    registration_.reset();
    server_.reset();
    ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }

  // A system of `version` (online unless `offline`) whose user has the rights `perm2`.
  void system(int version, bool offline = false, uint32_t perm2 = 0xFFFFFFFF) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    server_ = make_fake<FakeTelvo>(answers_of(version));
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo8::sessionperminfo_get>([perm2](vs_id_t uid, vs_apptyp_t type, vs_sessionperminfo_t** out) {
      return *out = task_copy(vs_sessionperminfo_t{uid, type, 0xFFFFFFFF, perm2}), S_OK;
    });
    serve_components();
    system_ = offline ? make_current(make_system_info(test_id(3), u"Offline", true, release.uMajor, release.uMinor))
                      : make_online(release.uMajor, release.uMinor, 0x10042);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    ASSERT_EQ(CreateNetFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), S_OK);
    Ferovan::CPidl root;
    root.Create("ROOT", 4);
    com::ComPtr<shell::IPersistFolder> persist;
    folder_->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(root.list());  // keeps its own copy
    Ferovan::ShellFree(root.Detach());
  }

  // The components of `components` in batches of the asked size; the cookie is the index.
  void serve_components() {
    server_->on<&ITelvo5::ncsearch_begin2>([](vs_ncsearchfilter2_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo5::ncsearch_next2>([this](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
      const size_t at = arg->cookie.cookie.cookie_len ? static_cast<uint8_t>(arg->cookie.cookie.cookie_val[0]) : 0;
      const size_t n = std::min<size_t>(arg->n, components.size() - at);
      auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = static_cast<char>(at + n);
      answer->ncinfo2list.vs_ncinfo2list_t_len = static_cast<u_int>(n);
      answer->ncinfo2list.vs_ncinfo2list_t_val = static_cast<vs_ncinfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_ncinfo2_t) * (n + 1)));
      std::memcpy(answer->ncinfo2list.vs_ncinfo2list_t_val, components.data() + at, sizeof(vs_ncinfo2_t) * n);
      batches.push_back(n);
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo3::ncsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_t{1}), S_OK; });
    server_->on<&ITelvo3::dhcpinfo_get>([](vs_id_t id, vs_dhcpinfo_t** out) {
      vs_dhcpinfo_t info{};
      info.dhcpid = id;
      put(info.name.dhcpname, ("DHCP " + std::to_string(key_of(id))).c_str());
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo3::nc_delete>([this](vs_id_t id) {
      deleted.push_back(key_of(id));
      return key_of(id) == failing_delete ? E_FAIL : S_OK;
    });
  }

  // The names the folder lists, in order; the items are kept for the test.
  std::vector<std::string> list(Ferovan::IFrvShellFolder* folder, com::DWORD flags = shell::SHCONTF_FOLDERS |
                                                                                     shell::SHCONTF_NONFOLDERS) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    last_enum = folder->EnumObjects(0, flags, e.put());
    std::vector<std::string> names;
    if (com::FAILED(last_enum)) return names;
    LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) {
      items_.push_back(item);
      names.push_back(cell(folder, item, 0));
    }
    return names;
  }
  static std::string cell(Ferovan::IFrvShellFolder* folder, LPCITEMIDLIST item, int column, int* image = nullptr) {
    char text[300] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT | Ferovan::LVIF_IMAGE;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(folder->GetListViewItem(item, &it, 0), S_OK);
    if (image) *image = it.iImage;
    return text;
  }
  int image(LPCITEMIDLIST item) {
    int i = -1;
    cell(folder_.get(), item, 0, &i);
    return i;
  }
  com::ComPtr<shell::IContextMenu> menu(Ferovan::IFrvShellFolder* folder, std::vector<LPCITEMIDLIST> selected) {
    com::ComPtr<shell::IContextMenu> m;
    EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<com::ULONG>(selected.size()), selected.data(),
                                    shell::IContextMenu::iid, nullptr, m.put_void()),
              S_OK);
    return m;
  }
  static HRESULT invoke(shell::IContextMenu* m, unsigned command) {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return m->InvokeCommand(&info);
  }
  template <class Fake>
  Fake* fake_dialog() {
    auto made = make_fake<Fake>();
    Fake* raw = made.get();
    dialogs_.push_back(std::make_unique<FakeClassRegistration>(Fake::clsid, made->unknown()));
    made->unknown()->AddRef();
    fakes_.push_back(com::ComPtr<com::IUnknown>::attach(made->unknown()));
    return raw;
  }
  // The connection folder, bound through the root's "Connections" child.
  com::ComPtr<Ferovan::IFrvShellFolder> connections() {
    list(folder_.get());
    com::ComPtr<Ferovan::IFrvShellFolder> nc;
    EXPECT_EQ(folder_->BindToObject(items_.at(0), nullptr, Ferovan::IFrvShellFolder::iid, nc.put_void()), S_OK);
    return nc;
  }

  ui::ScriptedHost host;
  std::vector<vs_ncinfo2_t> components;
  std::vector<size_t> batches;
  std::vector<uint32_t> deleted;
  uint32_t failing_delete = 0;
  HRESULT last_enum = S_OK;
  std::vector<LPITEMIDLIST> items_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::vector<std::unique_ptr<FakeClassRegistration>> dialogs_;
  std::vector<com::ComPtr<com::IUnknown>> fakes_;
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
};

vs_ncinfo2_t component(uint32_t id, const char* name, const char* gateway, uint32_t dhcp = 0) {
  vs_ncinfo2_t r{};
  r.ncid = id_of(id);
  put(r.name.ncname, name);
  put(r.defgw.ipaddr, gateway);
  r.dhcpid = id_of(dhcp);
  r.sbg.typ = static_cast<vs_bgtyp_t>(1);
  r.sbg.r = 1;
  r.sbg.e = 3;
  return r;
}

// The built-in children follow the session's rights, "IP hardware" keeps its own icon, and the
// registered classes follow in registry order by their rule; an unknown class takes the image
// after the built-in children listed.
TEST_F(LanTest, TheRootListsTheBuiltInChildrenByRightThenTheRegisteredClasses) {
  register_the_roots();
  struct Case {
    uint32_t perm2;
    std::vector<std::string> names;
    int other_image;
  } cases[] = {
      {0xFFFFFFFF, {"Connections", "IP hardware", "DHCP Leases", "SIP", "Other"}, 2},
      {~0x8u, {"IP hardware", "DHCP Leases", "SIP", "Other"}, 1},
      {~0x4u, {"Connections", "DHCP Leases", "SIP", "Other"}, 1},
      {~0xCu, {"DHCP Leases", "SIP", "Other"}, 0},
      {~0x10000000u, {"Connections", "IP hardware", "DHCP Leases", "Other"}, 2},  // no SIP right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perm2);
    system(15, false, c.perm2);
    EXPECT_EQ(list(folder_.get()), c.names);
    for (size_t i = 0; i < items_.size(); ++i) {
      const std::string& name = c.names[i];
      const int expected = name == "Connections" ? 0 : name == "IP hardware" ? 1 : name == "DHCP Leases" ? 5
                           : name == "SIP"       ? 3
                                                 : c.other_image;
      EXPECT_EQ(image(items_[i]), expected) << name;
    }
    EXPECT_EQ(cell(folder_.get(), items_.back(), 1), "Another plug-in");
    TearDown();
    SetUp();
    register_the_roots();
  }
}

// A bind without a place for its answer is refused, not followed.
TEST_F(LanTest, ABindWithoutAnOutPointerIsRefused) {
  system(15);
  ASSERT_FALSE(list(folder_.get()).empty());
  EXPECT_TRUE(com::FAILED(folder_->BindToObject(items_.at(0), nullptr, Ferovan::IFrvShellFolder::iid, nullptr)));
}

TEST_F(LanTest, TheVersionWindowAndTheOfflineRuleChooseTheRegisteredRoots) {
  register_the_roots();
  struct Case {
    int version;
    bool offline;
    std::vector<std::string> names;
  } cases[] = {
      {12, false, {"Connections", "IP hardware", "H.323", "SIP", "Other"}},
      {13, false, {"Connections", "IP hardware", "DHCP Leases", "SIP", "Other"}},
      {15, true, {"Connections", "IP hardware", "SIP", "Other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    system(c.version, c.offline);
    EXPECT_EQ(list(folder_.get()), c.names);
    TearDown();
    SetUp();
    register_the_roots();
  }
  // A class without "Description" empties the whole root.
  register_net_folder("{5A1D0096-7E57-4D00-8A00-0000000000C2}", "Broken", nullptr);
  system(15);
  EXPECT_TRUE(list(folder_.get()).empty());
  EXPECT_EQ(last_enum, com::E_FAIL);
}

// Properties: a built-in child has none; the SIP root opens its settings dialog; the H.323
// root's dialog exists from version 8; from version 13 the SIP root's command is greyed. The
// menu offers it only over a selection that holds a root with a dialog, and opens that root's
// dialog in whatever order the rows were selected.
TEST_F(LanTest, PropertiesOpenTheRegisteredRootsSettingsDialog) {
  register_the_roots();
  system(12);
  auto* sip = fake_dialog<FakeSIPDialog>();
  auto* h323 = fake_dialog<FakeH323Dialog>();
  sip->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  h323->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  ASSERT_EQ(list(folder_.get()), (std::vector<std::string>{"Connections", "IP hardware", "H.323", "SIP", "Other"}));
  EXPECT_EQ(invoke(menu(folder_.get(), {items_[0]}).get(), ID_PROPERTIES), com::E_FAIL);
  EXPECT_EQ(invoke(menu(folder_.get(), {items_[3]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(sip->count("DoModal"), 1u);
  EXPECT_EQ(invoke(menu(folder_.get(), {items_[2]}).get(), ID_PROPERTIES), S_FALSE);
  EXPECT_EQ(h323->count("DoModal"), 1u);
  EXPECT_EQ(invoke(menu(folder_.get(), {items_[4]}).get(), ID_PROPERTIES), S_OK);  // nothing to show
  // A built-in child selected first: the SIP root's dialog all the same.
  EXPECT_EQ(invoke(menu(folder_.get(), {items_[0], items_[3]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(sip->count("DoModal"), 2u);
  EXPECT_EQ(h323->count("DoModal"), 1u);

  auto greyed = [&](std::vector<size_t> rows, uint32_t flags = 0) {
    std::vector<LPCITEMIDLIST> selected;
    for (size_t r : rows) selected.push_back(items_[r]);
    ui::Menu shown;
    EXPECT_TRUE(com::SUCCEEDED(menu(folder_.get(), selected)->QueryContextMenu(shown, 0, 100, 200, flags)));
    return shown.find(100 + 15)->grayed;
  };
  const struct {
    std::vector<size_t> rows;
    bool greyed;
  } cases[] = {
      {{0}, true},  // built-in children
      {{1}, true},
      {{2}, false},  // H.323
      {{3}, false},  // SIP
      {{4}, true},   // a root without a dialog
      {{0, 1}, true},
      {{0, 3}, false},
      {{3, 0}, false},
      {{4, 0}, true},
      {{1, 2}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(greyed(c.rows), c.greyed) << ::testing::PrintToString(c.rows);
  // Alt+Enter in the list finds the same entry, which names no verb.
  ComPtr<Ferovan::IFrvMenuCommands> commands;
  ASSERT_EQ(menu(folder_.get(), {items_[3]})->QueryInterface(Ferovan::IFrvMenuCommands::iid, commands.put_void()), S_OK);
  uint32_t properties = 0;
  EXPECT_EQ(commands->GetPropertiesCommand(&properties), S_OK);
  EXPECT_EQ(properties, 15u);
  TearDown();
  SetUp();
  register_the_roots();
  system(13);
  ASSERT_EQ(list(folder_.get()), (std::vector<std::string>{"Connections", "IP hardware", "DHCP Leases", "SIP", "Other"}));
  EXPECT_TRUE(greyed({2}));  // the DHCP leases have no settings
  EXPECT_TRUE(greyed({3}, shell::CMF_EXPLORE));
  ui::Menu later;
  ASSERT_TRUE(com::SUCCEEDED(menu(folder_.get(), {items_[3]})->QueryContextMenu(later, 0, 100, 200, shell::CMF_EXPLORE)));
  EXPECT_TRUE(later.find(100 + 1)->is_default);  // "Explorer" in a window with a tree
  TearDown();
  SetUp();
  register_the_roots();
  system(7);
  ASSERT_EQ(list(folder_.get())[2], "H.323");
  EXPECT_TRUE(greyed({2}));  // its dialog exists from version 8, where it is offered
  TearDown();
  SetUp();
  register_the_roots();
  system(8);
  ASSERT_EQ(list(folder_.get())[2], "H.323");
  EXPECT_FALSE(greyed({2}));
}

TEST_F(LanTest, ChildrenSortByNameWithoutCaseAndAOneItemListComesFirst) {
  register_net_folder("{5A1D0096-7E57-4D00-8A00-0000000000C3}", "alpha", "x");
  system(15);
  ASSERT_EQ(list(folder_.get()), (std::vector<std::string>{"Connections", "IP hardware", "alpha"}));
  EXPECT_EQ(folder_->CompareIDs(0, items_[2], items_[0]), shell::make_compare_result(-1));
  EXPECT_EQ(folder_->CompareIDs(1, items_[0], items_[1]), shell::make_compare_result(1));  // by description
  EXPECT_EQ(folder_->CompareIDs(2, items_[0], items_[1]), com::E_INVALIDARG);
  Ferovan::CPidl longer(items_[0]);
  Ferovan::CPidl child;
  const uint8_t bytes[8] = {'n', 'c', 'o', 1, 1, 0, 0, 0};
  child.Create(bytes, sizeof bytes);
  longer.Append(child.list());
  Ferovan::ShellFree(child.Detach());
  EXPECT_EQ(folder_->CompareIDs(0, items_[0], longer.list()), shell::make_compare_result(-1));
  EXPECT_EQ(folder_->CompareIDs(0, longer.list(), items_[0]), shell::make_compare_result(1));
}

// The connections in batches of 10 with their DHCP names (one lookup per id) and the columns of
// the version; the address columns sort by value.
TEST_F(LanTest, TheConnectionFolderListsTheComponentsWithTheirDhcpNames) {
  for (uint32_t i = 1; i <= 12; ++i)
    components.push_back(component(i, ("Net " + std::to_string(i)).c_str(), i == 1 ? "10.0.0.2" : "9.1.1.1", i % 2 ? 0 : 7));
  system(10);
  auto nc = connections();
  const auto names = list(nc.get());
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(batches, (std::vector<size_t>{10, 2, 0}));
  EXPECT_EQ(names.front(), "Net 1");
  char title[100];
  Ferovan::LVCOLUMNA column{};
  column.pszText = title;
  column.cchTextMax = sizeof title;
  int count = 0;
  while (nc->GetListViewColumn(count, &column) == S_OK) ++count;
  EXPECT_EQ(count, 9);
  EXPECT_EQ(cell(nc.get(), items_[0], 1), "WC1 (F: 1/S: 3)");
  EXPECT_EQ(cell(nc.get(), items_[0], 8), "External");
  EXPECT_EQ(cell(nc.get(), items_[1], 8), "DHCP 7");
  EXPECT_EQ(cell(nc.get(), items_[3], 8), "DHCP 7");
  EXPECT_EQ(server_->count("dhcpinfo_get"), 1u);
  EXPECT_EQ(nc->CompareIDs(6, items_[1], items_[0]), shell::make_compare_result(-1));  // 9.1.1.1 < 10.0.0.2
  EXPECT_EQ(nc->CompareIDs(6, items_[0], items_[1]), shell::make_compare_result(1));
  EXPECT_EQ(nc->CompareIDs(8, items_[1], items_[0]), shell::make_compare_result(1));   // equal names: by id
  EXPECT_EQ(nc->InvalidateContent(), S_OK);
  list(nc.get());
  cell(nc.get(), items_[1], 8);
  EXPECT_EQ(server_->count("dhcpinfo_get"), 2u);  // read again after the refresh
  EXPECT_TRUE(list(nc.get(), shell::SHCONTF_FOLDERS).empty());
}

// New, Properties and Delete go through the dialog and the service: cancelled creation adds
// nothing; a delete that fails on the second of three keeps it and the third.
// The rows' items as other modules meet them: cb 10, the folder's tag, version 1 and the id's
// bytes; one folder's item, a longer one or another version is no item of the other.
TEST(RowItemTest, ItemsCarryTheirTagAndTheIdBytes) {
  vs_id_t id{};
  const uint8_t key[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(id.id, key, 4);
  struct Case {
    LPITEMIDLIST item;
    const char* tag;
  } cases[] = {{CNcPidl::Create(id), "nco"}, {CIphwPidl::Create(id), "iph"}};
  for (const Case& c : cases) {
    ASSERT_NE(c.item, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.item);
    EXPECT_EQ(platform::shell::item_cb(c.item), 10u) << c.tag;
    EXPECT_EQ(std::memcmp(bytes + 2, c.tag, 3), 0) << c.tag;
    EXPECT_EQ(bytes[5], 1) << c.tag;
    EXPECT_EQ(std::memcmp(bytes + 6, key, 4), 0) << c.tag;
    EXPECT_EQ(bytes[10] | bytes[11], 0) << c.tag;  // the terminator
  }
  EXPECT_TRUE(CNcPidl::IsNcPidl(cases[0].item));
  EXPECT_FALSE(CNcPidl::IsNcPidl(cases[1].item));
  EXPECT_TRUE(CIphwPidl::IsIphwPidl(cases[1].item));
  EXPECT_FALSE(CIphwPidl::IsIphwPidl(cases[0].item));
  EXPECT_EQ(std::memcmp(CIphwPidl(cases[1].item).Id().id, key, 4), 0);
  EXPECT_THROW(CIphwPidl(cases[0].item).Id(), Ferovan::CPidlContainer::e_unknown_pidl);
  reinterpret_cast<uint8_t*>(cases[1].item)[5] = 2;
  EXPECT_FALSE(CIphwPidl::IsIphwPidl(cases[1].item));
  for (const Case& c : cases) platform::com::CoTaskMemFree(c.item);
}

TEST(AddressOrderTest, AddressesByValueBeforeOtherTextsAndTheOrderIsStrict) {
  const auto address = [](const char* text) {
    vs_ipaddr_t a{};
    std::memcpy(a.ipaddr, text, strnlen(text, 16));
    return a;
  };
  const char* sorted[] = {"9.1.1.1", "10.0.0.2", "192.168.1.1", "", "abc", "n/a"};
  for (size_t i = 0; i < std::size(sorted); ++i)
    for (size_t j = 0; j < std::size(sorted); ++j) {
      SCOPED_TRACE(std::string(sorted[i]) + " / " + sorted[j]);
      EXPECT_EQ(CompareAddressFields(address(sorted[i]), address(sorted[j])), i < j ? -1 : i > j ? 1 : 0);
    }
}

TEST_F(LanTest, TheConnectionFolderCreatesEditsAndDeletesThroughTheDialog) {
  components = {component(1, "A", "10.0.0.1"), component(2, "B", "10.0.0.1"), component(3, "C", "10.0.0.1")};
  system(10);
  auto nc = connections();
  ASSERT_EQ(list(nc.get()).size(), 3u);
  auto* dialog = fake_dialog<FakeNcDialog>();
  std::vector<uint32_t> handed;
  dialog->on<&Ferovan::IFrvNcDialog::SetComponents>([&](const vs_id_t* ids, int32_t count) {
    handed.clear();
    for (int32_t i = 0; i < count; ++i) handed.push_back(key_of(ids[i]));
    return S_OK;
  });
  HRESULT modal = S_FALSE;
  std::vector<vs_ncinfo2_t> returned;
  dialog->on<&Ferovan::IFrvDialog::DoModal>([&](Ferovan::HWND) { return modal; });
  dialog->on<&Ferovan::IFrvNcDialog::GetComponents2>([&](vs_ncinfo2_t** out, uint32_t* count) {
    *count = static_cast<uint32_t>(returned.size());
    *out = static_cast<vs_ncinfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_ncinfo2_t) * (returned.size() + 1)));
    std::memcpy(*out, returned.data(), sizeof(vs_ncinfo2_t) * returned.size());
    return S_OK;
  });

  com::ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(nc->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  EXPECT_EQ(invoke(background.get(), ID_NEW_CONNECTION), S_FALSE);
  EXPECT_TRUE(handed.empty());
  modal = S_OK;
  returned = {component(9, "New", "10.0.0.9")};
  EXPECT_EQ(invoke(background.get(), ID_NEW_CONNECTION), S_OK);
  const auto names = list(nc.get());  // from the cache: the search is not run again
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "New"}));
  EXPECT_EQ(batches.size(), 2u);

  returned = {component(2, "B", "10.0.0.7"), component(3, "C", "10.0.0.7")};
  EXPECT_EQ(invoke(menu(nc.get(), {items_[2], items_[1]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(handed, (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(cell(nc.get(), items_[1], 6), "10.0.0.7");
  EXPECT_EQ(cell(nc.get(), items_[0], 6), "10.0.0.1");

  host.expect_message("Do you really want to delete these 3 network connections?", ui::IDNO);
  EXPECT_EQ(invoke(menu(nc.get(), {items_[0], items_[1], items_[2]}).get(), ID_DELETE), S_OK);
  EXPECT_TRUE(deleted.empty());
  failing_delete = 2;
  host.expect_message("Do you really want to delete these 3 network connections?", ui::IDYES);
  host.expect_message("", ui::IDOK);  // the server's error
  EXPECT_EQ(invoke(menu(nc.get(), {items_[0], items_[1], items_[2]}).get(), ID_DELETE), com::E_FAIL);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(host.pending(), 0u);
}

// ---- the IP-hardware folder

// An object as the version-11 search hands it out.
vs_iphwinfo4_t iphw(uint32_t id, uint32_t type, const char* name, const char* rnr = "", uint32_t nc = 7) {
  vs_iphwinfo4_t r{};
  r.iphwid = id_of(id);
  put(r.name.iphwname, name);
  put(r.rnr.tlnrnr, rnr);
  r.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(type);
  r.voipinfo.ncid = id_of(nc);
  return r;
}

class IphwTest : public LanTest {
 protected:
  // A system of `version` serving `objects` through the search of its version, in batches of
  // the asked size (the cookie is the index), and the connection 7 "LAN".
  void serve(int version) {
    system(version);
    serve_on_current();
  }
  void serve_on_current() {
    server_->on<&ITelvo3::iphwsearch_begin>([this](vs_iphwsearchfilter_t*, vs_cookie_t** out) {
      searches.push_back("begin");
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo11::iphwsearch_begin2>([this](vs_iphwsearchfilter2_t* f, vs_cookie_t** out) {
      searches.push_back("begin2/" + std::to_string(f->mask));
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo3::iphwsearch_end>([this](vs_cookie_t, vs_bool_t** out) {
      searches.push_back("end");
      return *out = task_copy(vs_bool_t{1}), S_OK;
    });
    server_->on<&ITelvo3::iphwsearch_next>([this](vs_iphwsearch_next_arg_t* a, vs_iphwsearchinfolistinfo_t** out) {
      return *out = batch<vs_iphwsearchinfolistinfo_t>(a->cookie, a->n, "next"), S_OK;
    });
    server_->on<&ITelvo5::iphwsearch_next2>([this](vs_iphwsearch_next2_arg_t* a, vs_iphwsearchinfo2listinfo_t** out) {
      return *out = batch<vs_iphwsearchinfo2listinfo_t>(a->cookie, a->n, "next2"), S_OK;
    });
    server_->on<&ITelvo8::iphwsearch_next3>([this](vs_iphwsearch_next3_arg_t* a, vs_iphwsearchinfo3listinfo_t** out) {
      return *out = batch<vs_iphwsearchinfo3listinfo_t>(a->cookie, a->n, "next3"), S_OK;
    });
    server_->on<&ITelvo11::iphwsearch_next4>([this](vs_cookie_t* c, unsigned n, vs_iphwsearchinfo4listinfo_t** out) {
      return *out = batch<vs_iphwsearchinfo4listinfo_t>(*c, n, "next4"), S_OK;
    });
    // Each version's connection record; the server knows the connection 7 only.
    const auto connection = [this](vs_id_t id, auto** out) {
      ++nc_reads;
      if (key_of(id) != 7) return *out = nullptr, S_OK;
      std::remove_reference_t<decltype(**out)> r{};
      r.ncid = id;
      put(r.name.ncname, "LAN");
      put(r.netmask.ipaddr, "255.255.255.0");
      put(r.defgw.ipaddr, "10.0.0.1");
      return *out = task_copy(r), S_OK;
    };
    server_->on<&ITelvo8::ncinfo3_get>([connection](vs_id_t id, vs_ncinfo3_t** out) { return connection(id, out); });
    server_->on<&ITelvo5::ncinfo2_get>([connection](vs_id_t id, vs_ncinfo2_t** out) { return connection(id, out); });
    server_->on<&ITelvo3::ncinfo_get>([connection](vs_id_t id, vs_ncinfo_t** out) { return connection(id, out); });
    server_->on<&ITelvo3::iphw_delete>([this](vs_id_t id) {
      deleted.push_back(key_of(id));
      return key_of(id) == failing_delete ? E_FAIL : S_OK;
    });
  }
  // One batch of the search: the records of `objects` from the cookie's index, cut to the
  // record the version delivers.
  template <class Batch>
  Batch* batch(const vs_cookie_t& cookie, unsigned n, const char* call) {
    searches.push_back(call);
    const size_t at = cookie.cookie.cookie_len ? static_cast<uint8_t>(cookie.cookie.cookie_val[0]) : 0;
    const size_t count = std::min<size_t>(n, objects.size() - at);
    auto* answer = task_copy(Batch{});
    auto& [c, number, list] = *answer;
    auto& [len, val] = list;
    using Record = std::remove_pointer_t<std::remove_reference_t<decltype(val)>>;
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = static_cast<char>(at + count);
    number = static_cast<unsigned>(count);
    len = static_cast<u_int>(count);
    val = static_cast<Record*>(com::CoTaskMemAlloc(sizeof(Record) * (count + 1)));
    for (size_t i = 0; i < count; ++i) std::memcpy(static_cast<void*>(val + i), &objects[at + i], sizeof(Record));
    return answer;
  }
  // The IP-hardware folder, bound through the root's "IP hardware" child.
  com::ComPtr<Ferovan::IFrvShellFolder> hardware() {
    const auto names = list(folder_.get());
    const auto at = std::find(names.begin(), names.end(), "IP hardware");
    EXPECT_NE(at, names.end());
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(folder_->BindToObject(items_.at(static_cast<size_t>(at - names.begin())), nullptr,
                                    Ferovan::IFrvShellFolder::iid, f.put_void()),
              S_OK);
    return f;
  }
  static std::vector<std::string> titles(Ferovan::IFrvShellFolder* f) {
    std::vector<std::string> out;
    for (int c = 0;; ++c) {
      char text[100] = {};
      Ferovan::LVCOLUMNA column{};
      column.pszText = text;
      column.cchTextMax = sizeof text;
      if (f->GetListViewColumn(c, &column) != S_OK) break;
      out.push_back(text);
    }
    return out;
  }
  // The commands of the menu `m` installs, in order ("-" for a separator, "!" before a greyed
  // one and "*" before the default), popups flattened.
  static std::string commands(const ui::Menu& m) {
    std::string out;
    for (size_t i = 0; i < m.count(); ++i) {
      const ui::MenuItem& it = m.at(i);
      if (it.submenu) {
        out += commands(*it.submenu);
        continue;
      }
      out += it.separator ? std::string("-") : (it.grayed ? "!" : "") + std::string(it.is_default ? "*" : "") +
                                                   std::to_string(it.id - 100 + 0x8000);
      out += ' ';
    }
    return out;
  }
  std::string item_menu(Ferovan::IFrvShellFolder* f, std::vector<LPCITEMIDLIST> selected) {
    ui::Menu shown;
    EXPECT_TRUE(com::SUCCEEDED(menu(f, selected)->QueryContextMenu(shown, 0, 100, 200, 0)));
    return commands(shown);
  }
  com::ComPtr<shell::IContextMenu> background(Ferovan::IFrvShellFolder* f) {
    com::ComPtr<shell::IContextMenu> m;
    EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, m.put_void()), S_OK);
    return m;
  }
  // The names the folder lists (sorted when `sorted`); the items are kept for the test.
  std::vector<std::string> names(Ferovan::IFrvShellFolder* f, bool sorted = false) {
    list(f);
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(f, item, 2));
    if (sorted) std::sort(out.begin(), out.end());
    return out;
  }
  LPCITEMIDLIST named(Ferovan::IFrvShellFolder* f, const std::string& name) {
    for (auto* item : items_)
      if (cell(f, item, 2) == name) return item;
    ADD_FAILURE() << name;
    return nullptr;
  }
  int compare(Ferovan::IFrvShellFolder* f, int column, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    return static_cast<int16_t>(f->CompareIDs(column, a, b) & 0xFFFF);
  }

  // The type list offers `type` alone, with the key modules `modules` for it.
  void offer_type(uint32_t type, std::vector<u_int> modules) {
    server_->on<&ITelvo3::iphwtyplist_get_cand>([type](vs_iphwtyplist_get_cand_arg_t*, vs_iphwtyplist_t** out) {
      auto* list = task_copy(vs_iphwtyplist_t{});
      list->vs_iphwtyplist_t_len = 1;
      list->vs_iphwtyplist_t_val = task_copy(static_cast<vs_iphwtyp_t>(type));
      return *out = list, S_OK;
    });
    server_->on<&ITelvo11::keymodulelist_get_cand>([modules](vs_iphwtyp_t, vs_keymodulelist_t** out) {
      auto* list = task_copy(vs_keymodulelist_t{});
      list->vs_keymodulelist_t_len = static_cast<u_int>(modules.size());
      list->vs_keymodulelist_t_val = static_cast<u_int*>(com::CoTaskMemAlloc(sizeof(u_int) * (modules.size() + 1)));
      std::copy(modules.begin(), modules.end(), list->vs_keymodulelist_t_val);
      return *out = list, S_OK;
    });
  }
  // The Settings page's language list offers nothing.
  void offer_no_languages() {
    server_->on<&ITelvo11::languagelist_get_cand>([](vs_iphwtyp_t, vs_languagecandlist_t** out) {
      return *out = task_copy(vs_languagecandlist_t{}), S_OK;
    });
  }
  // Each record written goes to `written` and is answered as sent.
  void keep_writes() {
    server_->on<&ITelvo11::iphwinfo4_set>([this](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
      written.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
  }

  std::vector<vs_iphwinfo4_t> objects, written;
  std::vector<std::string> searches;
  int nc_reads = 0;
};

// Each version reads with its own search in batches of 10 up to the first empty batch and shows
// its column set; versions below 5 take the internal address from the VoIP record.
TEST_F(IphwTest, EachVersionReadsWithItsSearchAndShowsItsColumns) {
  const std::vector<std::string> columns8 = {"Type", "Call No.", "Name", "MAC address", "Internal IP address",
                                             "Network mask", "Gateway", "Name of connection"};
  std::vector<std::string> columns9 = columns8, columns10;
  columns9.insert(columns9.begin() + 5, "Current IP address");
  columns10 = columns9;
  columns10.push_back("ID");
  struct Case {
    int version;
    std::string begin, next;
    std::vector<std::string> titles;
    const char* internal;
  } cases[] = {{4, "begin", "next", columns8, "10.0.0.5"},
               {9, "begin", "next3", columns9, "192.168.0.5"},
               {11, "begin2/1", "next4", columns10, "192.168.0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    objects.clear();
    for (uint32_t i = 1; i <= 23; ++i) objects.push_back(iphw(i, 3, ("Device " + std::to_string(i)).c_str()));
    put(objects[4].voipinfo.ipaddr.ipaddr, "10.0.0.5");
    put(objects[4].ipaddr.ipaddr, "192.168.0.5");
    serve(c.version);
    auto f = hardware();
    EXPECT_EQ(titles(f.get()), c.titles);
    EXPECT_EQ(list(f.get()).size(), 23u);
    EXPECT_EQ(searches, (std::vector<std::string>{c.begin, c.next, c.next, c.next, c.next, "end"}));
    EXPECT_EQ(cell(f.get(), items_[1], 2), "Device 2");
    EXPECT_EQ(cell(f.get(), items_[4], 4), c.internal);
    EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());  // no objects among folders, no call
    EXPECT_EQ(searches.size(), 6u);
    searches.clear();
    f.reset();
    TearDown();
    SetUp();
  }
}

// Current address, mask, gateway and connection by the type's class; the connection is read
// once per id, never for id 0, and again after a refresh.
TEST_F(IphwTest, RowsTakeMaskAndGatewayFromTheConnectionExceptForSipTelephones) {
  objects = {iphw(1, 14, "Mobility"), iphw(2, 36, "SIP desk"), iphw(3, 4, "Module", "", 0), iphw(4, 3, "Ext")};
  for (auto& r : objects) put(r.voipinfo.ipaddr.ipaddr, "10.0.0.50");
  put(objects[1].voipinfo.netmask.ipaddr, "255.255.0.0");
  put(objects[1].voipinfo.defgw.ipaddr, "10.9.9.9");
  ASSERT_TRUE(FrvParseMacAddress("00:11:22:33:44:55", objects[3].voipinfo.mac));
  put(objects[3].ident.ident, "ID-4");
  serve(11);
  auto f = hardware();
  ASSERT_EQ(list(f.get()).size(), 4u);
  struct Row {
    std::string current, mask, gateway, connection;
  } rows[] = {{"-", "255.255.255.0", "10.0.0.1", "LAN"},
              {"10.0.0.50", "255.255.0.0", "10.9.9.9", "LAN"},
              {"10.0.0.50", "", "", ""},
              {"10.0.0.50", "255.255.255.0", "10.0.0.1", "LAN"}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cell(f.get(), items_[i], 5), rows[i].current);
    EXPECT_EQ(cell(f.get(), items_[i], 6), rows[i].mask);
    EXPECT_EQ(cell(f.get(), items_[i], 7), rows[i].gateway);
    EXPECT_EQ(cell(f.get(), items_[i], 8), rows[i].connection);
  }
  EXPECT_EQ(cell(f.get(), items_[3], 3), "00-11-22-33-44-55");
  EXPECT_EQ(cell(f.get(), items_[2], 3), "");
  EXPECT_EQ(cell(f.get(), items_[3], 9), "ID-4");
  // The rows' cells in one call read the same, cut where the room ends.
  for (const uint32_t room : {128u, 6u})
    EXPECT_EQ(frvtools::testing::RowCellsDiffer(f.get(), {items_.begin(), items_.end()}, 11, room),
              std::vector<std::string>())
        << room;
  EXPECT_EQ(nc_reads, 1);
  EXPECT_EQ(f->InvalidateContent(), S_OK);
  list(f.get());
  cell(f.get(), items_[0], 8);
  EXPECT_EQ(nc_reads, 2);
  shell::STRRET name{};
  ASSERT_EQ(f->GetDisplayNameOf(items_[1], 0, &name), S_OK);
  char shown[100] = {};
  ASSERT_EQ(shell::StrRetToBufA(&name, items_[1], shown, sizeof shown), S_OK);
  EXPECT_STREQ(shown, "IP hardware object 2");
  // An object whose connection the server does not know: its row fails.
  objects = {iphw(5, 3, "Lost", "", 99)};
  f->InvalidateContent();
  com::ComPtr<shell::IEnumIDList> e;
  ASSERT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
  LPITEMIDLIST lost = nullptr;
  ASSERT_EQ(e->Next(1, &lost, nullptr), S_OK);
  items_.push_back(lost);
  Ferovan::LVITEMA it{};
  char text[50];
  it.mask = Ferovan::LVIF_TEXT;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  EXPECT_EQ(f->GetListViewItem(lost, &it, 0), E_FAIL);
  EXPECT_EQ(frvtools::testing::RowCellsDiffer(f.get(), {lost}, 11, 128), std::vector<std::string>());
  EXPECT_EQ(f->CompareIDs(0, lost, lost), E_FAIL);
}

// Addresses sort by value before malformed texts; call numbers by their hexadecimal value; the
// order is strict (ties go by id).
TEST_F(IphwTest, AddressesAndCallNumbersSortByValue) {
  const char* addresses[] = {"9.255.255.255", "10.0.0.0", "10.0.0.9", "10.0.0.10", "10.0.0.x"};
  const char* numbers[] = {"9", "10", "11", "1A", "100"};
  for (uint32_t i = 0; i < 5; ++i) {
    objects.push_back(iphw(i + 1, 3, "Same", numbers[i]));
    put(objects.back().ipaddr.ipaddr, addresses[i]);
  }
  serve(11);
  auto f = hardware();
  ASSERT_EQ(list(f.get()).size(), 5u);
  for (int column : {1, 4, 2})
    for (size_t i = 0; i < 5; ++i)
      for (size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(std::to_string(column) + ": " + std::to_string(i) + " / " + std::to_string(j));
        EXPECT_EQ(compare(f.get(), column, items_[i], items_[j]), i < j ? -1 : i > j ? 1 : 0);
      }
  EXPECT_EQ(f->CompareIDs(10, items_[0], items_[1]), E_INVALIDARG);
}

// The menus follow the version and the classes of the selection.
TEST_F(IphwTest, TheMenusFollowTheVersionAndTheSelection) {
  objects = {iphw(1, 4, "Module"), iphw(2, 1, "Desk IP"), iphw(3, 47, "Door"), iphw(4, 3, "Ext")};
  struct Case {
    int version;
    std::string background;
  } cases[] = {{9, "32771 "}, {10, "32777 32776 "}, {11, "32777 32780 32781 32776 - 32784 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    serve(c.version);
    auto f = hardware();
    ASSERT_EQ(list(f.get()).size(), 4u);
    ui::Menu shown;
    ASSERT_TRUE(com::SUCCEEDED(background(f.get())->QueryContextMenu(shown, 0, 100, 200, 0)));
    EXPECT_EQ(commands(shown), c.background);
    if (c.version == 9) {
      EXPECT_EQ(item_menu(f.get(), {items_[0]}), "32770 - *32783 ");
    }
    f.reset();
    TearDown();
    SetUp();
  }
  serve(11);
  auto f = hardware();
  list(f.get());
  EXPECT_EQ(item_menu(f.get(), {items_[0], items_[1]}), "*32772 - 32770 - 32783 ");
  EXPECT_EQ(item_menu(f.get(), {items_[2], items_[1]}), "!32772 - 32770 - 32783 ");
  // Devices without a page of their own open their properties on a double click.
  EXPECT_EQ(item_menu(f.get(), {items_[0]}), "*32783 ");
  EXPECT_EQ(item_menu(f.get(), {items_[0], items_[3]}), "32770 - *32783 ");
  EXPECT_EQ(item_menu(f.get(), {items_[3]}), "32770 - *32783 ");
}

// Delete refuses the system's own interfaces, asks with the name or the count, and a failure
// on the second of three leaves the first deleted and the others listed.
TEST_F(IphwTest, DeleteRefusesInternalObjectsAndStopsAtAFailure) {
  objects = {iphw(1, 3, "Ext 1"), iphw(2, 15, "Base"), iphw(3, 43, "Ext 3"), iphw(4, 5, "Module")};
  serve(11);
  auto f = hardware();
  ASSERT_EQ(list(f.get()).size(), 4u);
  host.expect_message("you have only selected internal", ui::IDOK);
  EXPECT_EQ(invoke(menu(f.get(), {items_[3]}).get(), ID_IPHW_DELETE), S_OK);
  host.expect_message("Do you really want to delete the IP hardware object Ext 1?", ui::IDNO);
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_IPHW_DELETE), S_OK);
  host.expect_message("Do you really want to delete these 3 IP hardware objects?", ui::IDNO);
  EXPECT_EQ(invoke(menu(f.get(), {items_[0], items_[1], items_[2]}).get(), ID_IPHW_DELETE), S_OK);
  EXPECT_TRUE(deleted.empty());

  failing_delete = 2;
  host.expect_message("Do you really want to delete these 3 IP hardware objects?", ui::IDYES);
  host.expect_message("", ui::IDOK);  // the server's error
  EXPECT_EQ(invoke(menu(f.get(), {items_[0], items_[1], items_[2]}).get(), ID_IPHW_DELETE), E_FAIL);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(names(f.get(), true), (std::vector<std::string>{"Base", "Ext 3", "Module"}));

  deleted.clear();
  failing_delete = 0;
  host.expect_message("All internal IP hardware objects are\nnot deleted.", ui::IDYES);
  EXPECT_EQ(invoke(menu(f.get(), {named(f.get(), "Module"), named(f.get(), "Ext 3")}).get(), ID_IPHW_DELETE), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{3}));
  EXPECT_EQ(names(f.get(), true), (std::vector<std::string>{"Base", "Module"}));
  EXPECT_EQ(host.pending(), 0u);
}

// New hardware and Properties go through the IP-device dialog in the command's mode; the
// records it hands back are listed without a new search.
TEST_F(IphwTest, TheDeviceDialogCreatesAndEditsObjects) {
  objects = {iphw(1, 1, "Desk IP"), iphw(2, 36, "SIP 1"), iphw(3, 36, "SIP 2")};
  serve(11);
  auto f = hardware();
  ASSERT_EQ(list(f.get()).size(), 3u);
  auto* dialog = fake_dialog<FakeIphwDialog>();
  std::vector<std::pair<size_t, int32_t>> handed;  // count, mode
  dialog->on<&Ferovan::IFrvIphwDialog::SetIphws>([&](const vs_id_t*, int32_t count, int32_t mode) {
    handed.emplace_back(static_cast<size_t>(count), mode);
    return S_OK;
  });
  HRESULT modal = S_FALSE;
  std::vector<vs_iphwinfo4_t> returned;
  dialog->on<&Ferovan::IFrvDialog::DoModal>([&](Ferovan::HWND) { return modal; });
  dialog->on<&Ferovan::IFrvIphwDialog2::GetIphws4>([&](vs_iphwinfo4_t** out, uint32_t* count) {
    *count = static_cast<uint32_t>(returned.size());
    *out = static_cast<vs_iphwinfo4_t*>(com::CoTaskMemAlloc(sizeof(vs_iphwinfo4_t) * (returned.size() + 1)));
    std::memcpy(static_cast<void*>(*out), returned.data(), sizeof(vs_iphwinfo4_t) * returned.size());
    return S_OK;
  });
  auto m = background(f.get());
  EXPECT_EQ(invoke(m.get(), ID_IPHW_NEW_IP_PHONE), S_FALSE);
  modal = S_OK;
  returned = {iphw(8, 3, "New 1"), iphw(9, 3, "New 2")};
  EXPECT_EQ(invoke(m.get(), ID_IPHW_NEW_OTHER), S_OK);
  EXPECT_EQ(names(f.get()), (std::vector<std::string>{"Desk IP", "SIP 1", "SIP 2", "New 1", "New 2"}));
  EXPECT_EQ(std::count(searches.begin(), searches.end(), "begin2/1"), 1);

  returned = {iphw(1, 1, "Renamed")};
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(cell(f.get(), items_[0], 2), "Renamed");
  returned.clear();
  EXPECT_EQ(invoke(menu(f.get(), {items_[1], items_[2]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(handed, (std::vector<std::pair<size_t, int32_t>>{{0, 2}, {0, 3}, {1, 2}, {2, 1}}));
}


// Open on an offline system starts the local web configurator first and opens the telephone's
// page there without a session text of our own (the web configurator's login decides); a
// selected IP system telephone opens its subscriber's sheet, and both records are read back.
// The local web configurator of a test on a port nobody uses; the program started there is ended
// with the test (it may not have opened its close signal yet).
struct LocalWebServers {
  LocalWebServers() { frvtools::testing::reset_web_servers(free_port()); }
  ~LocalWebServers() {
    if (const int pid = frvtools::testing::last_web_server_pid(); pid > 0) {
      ::kill(pid, SIGTERM);
      platform::wait_process(pid);
    }
    FrvEndWebServers();
  }
};

TEST_F(IphwTest, OpenStartsTheLocalWebConfiguratorAndSendsNoInventedLogin) {
  LocalWebServers servers;
  objects = {iphw(2, 36, "SIP desk"), iphw(3, 1, "Desk IP")};
  objects[0].lines[0].sipuserid = id_of(5);
  objects[1].voipinfo.refid = id_of(40);
  system(15, true);
  serve_on_current();
  server_->on<&ITelvo11::sipuserinfo_get>([](vs_id_t id, vs_sipuserinfo_t** out) {
    vs_sipuserinfo_t r{};
    r.id = id;
    put(r.rnr.tlnrnr, "123");
    return *out = task_copy(r), S_OK;
  });
  std::string asked;
  server_->on<&ITelvo11::userinfo_find>([&](vs_userinfo_find_arg_t* arg, vs_userfindinfo_t** out) {
    asked = std::to_string(arg->kind) + "/" + std::string(arg->rnr.tlnrnr, strnlen(arg->rnr.tlnrnr, 4));
    vs_userfindinfo_t r{};
    r.usernr = 42;
    return *out = task_copy(r), S_OK;
  });
  server_->on<&ITelvo11::iphwinfo4_get>([this](vs_id_t id, vs_iphwinfo4_t** out) {
    vs_iphwinfo4_t r = objects.at(key_of(id) - 2);
    put(r.name.iphwname, "Read back");
    return *out = task_copy(r), S_OK;
  });
  auto* subscribers = fake_dialog<FakeTlnDialog>();
  std::vector<uint32_t> shown;
  subscribers->on<&Ferovan::IFrvTlnDialog::ShowModal>([&](Ferovan::HWND, uint32_t count, const vs_id_t* ids, int32_t) {
    for (uint32_t i = 0; i < count; ++i) shown.push_back(key_of(ids[i]));
    return S_OK;
  });
  auto f = hardware();
  ASSERT_EQ(list(f.get()).size(), 2u);
  EXPECT_EQ(invoke(menu(f.get(), {items_[0], items_[1]}).get(), ID_IPHW_OPEN), S_OK);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_FALSE);  // reserved by the command
  std::vector<std::string> opened;
  for (const auto& step : host.transcript())
    if (step.kind == "open") opened.push_back(step.text);
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:" + std::to_string(port) +
                                             "/um/users/deepeg.html?userid=42&sipphid=2"});
  EXPECT_GT(frvtools::testing::last_web_server_pid(), 0);
  EXPECT_EQ(asked, "3/123");
  EXPECT_EQ(shown, std::vector<uint32_t>{40});
  EXPECT_EQ(names(f.get()), (std::vector<std::string>{"Read back", "Read back"}));
}

// Open on a SIP telephone without a SIP user on its first line says so in a box naming the
// telephone and asks the service nothing; where no browser can be started, the box names the
// address. Neither is a failure of the command.
TEST_F(IphwTest, OpenWithoutAPageOrABrowserSaysWhy) {
  LocalWebServers servers;
  objects = {iphw(2, 36, "SIP desk"), iphw(3, 36, "SIP hall")};
  objects[1].lines[0].sipuserid = id_of(5);
  system(15, true);
  serve_on_current();
  int asked = 0;
  server_->on<&ITelvo11::sipuserinfo_get>([&](vs_id_t id, vs_sipuserinfo_t** out) {
    ++asked;
    vs_sipuserinfo_t r{};
    r.id = id;
    put(r.rnr.tlnrnr, "123");
    return *out = task_copy(r), S_OK;
  });
  server_->on<&ITelvo11::userinfo_find>([](vs_userinfo_find_arg_t*, vs_userfindinfo_t** out) {
    vs_userfindinfo_t r{};
    r.usernr = 42;
    return *out = task_copy(r), S_OK;
  });
  auto f = hardware();
  ASSERT_EQ(list(f.get()).size(), 2u);
  host.expect_message("The SIP telephone SIP desk has no SIP user on its first line", ui::IDOK);
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_IPHW_OPEN), S_OK);
  EXPECT_EQ(asked, 0);
  host.document_opens = false;
  host.expect_message("No browser could be started for the address http://127.0.0.1:", ui::IDOK);
  EXPECT_EQ(invoke(menu(f.get(), {items_[1]}).get(), ID_IPHW_OPEN), S_OK);
  std::vector<std::string> captions;
  for (const auto& step : host.transcript())
    if (step.kind == "message") captions.push_back(step.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Open SIP telephone", "Open SIP telephone"}));
  EXPECT_EQ(host.pending(), 0u);
}


// The SIP telephone sheet checks the MAC address before the name; a failed write keeps it open
// and the folder's row keeps the stored name; the folder takes the record the server returned.
TEST_F(IphwTest, TheSipPhoneSheetValidatesAndKeepsOnlyWhatTheServerStored) {
  objects = {iphw(2, 36, "Old name")};
  serve(11);
  offer_type(36, {0});
  int failing = 1;
  std::vector<std::string> names_sent;
  server_->on<&ITelvo11::iphwinfo4_set>([&](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
    names_sent.push_back(std::string(in->name.iphwname, strnlen(in->name.iphwname, 32)));
    if (failing-- > 0) return E_FAIL;
    vs_iphwinfo4_t stored = *in;
    put(stored.name.iphwname, "Stored name");  // the server's own answer
    return *out = task_copy(stored), S_OK;
  });
  auto f = hardware();
  ASSERT_EQ(names(f.get()), std::vector<std::string>{"Old name"});
  host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = *sheet.active_page();
    page.type(118, "a<b");
    page.type(115, "zz-zz");
    host.expect_message("Not a valid MAC address.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(115, "00:0b:82:01:02:03");
    host.expect_message("'<' is not a valid character.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(names_sent.empty());
    page.type(118, "New name");
    host.expect_message("", ui::IDOK);  // the server's error
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(cell(f.get(), items_[0], 2), "Old name");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(names_sent, (std::vector<std::string>{"New name", "New name"}));
  EXPECT_EQ(names(f.get()), std::vector<std::string>{"Stored name"});
  EXPECT_EQ(cell(f.get(), items_[0], 3), "00-0B-82-01-02-03");
  EXPECT_EQ(host.pending(), 0u);
}


// The Settings page: a language its list does not hold (the system offers 1 and 2) shows nothing
// and is kept, so that OK without a change writes nothing; a language chosen is written.
TEST_F(IphwTest, TheSipPhoneSettingsKeepALanguageTheirListCannotShow) {
  objects = {iphw(2, 37, "Desk")};
  objects[0].language = static_cast<vs_language_t>(5);
  serve(11);
  server_->answer<&ITelvo3::iphwtyplist_get_cand>(E_FAIL);
  server_->on<&ITelvo11::languagelist_get_cand>([](vs_iphwtyp_t, vs_languagecandlist_t** out) {
    auto* list = task_copy(vs_languagecandlist_t{});
    list->vs_languagecandlist_t_len = 2;
    list->vs_languagecandlist_t_val = static_cast<vs_language_t*>(com::CoTaskMemAlloc(2 * sizeof(vs_language_t)));
    list->vs_languagecandlist_t_val[0] = static_cast<vs_language_t>(1);
    list->vs_languagecandlist_t_val[1] = static_cast<vs_language_t>(2);
    return *out = list, S_OK;
  });
  server_->answer<&ITelvo11::sipusersearch_begin>(E_FAIL);
  keep_writes();
  auto f = hardware();
  list(f.get());
  std::string chosen_text;
  for (int chosen : {-1, 1}) {
    host.expect_message("", ui::IDOK);  // the failed type list
    host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& settings = *sheet.active_page();
      EXPECT_EQ(settings.text(IDC_SIP_LANGUAGE), "");
      if (chosen >= 0) {
        settings.select(IDC_SIP_LANGUAGE, chosen);
        chosen_text = settings.text(IDC_SIP_LANGUAGE);
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  }
  ASSERT_EQ(written.size(), 1u) << "only the chosen language is written";
  EXPECT_EQ(FrvEnumText(FrvGetStringFromLanguage, written[0].language), chosen_text);
  EXPECT_NE(static_cast<int>(written[0].language), 5);
  EXPECT_EQ(host.pending(), 0u);
}

// The Settings page's ring tone: one chosen is written and shown again on reopening; one the
// list cannot show (it offers 0 to 5) is kept through a write of another setting, and a soft
// client's sheet, which has no Settings page, keeps it through a write of its name.
TEST_F(IphwTest, TheSipPhoneSettingsStoreTheChosenRingToneAndKeepOneTheyCannotShow) {
  constexpr uint32_t kSoftClient = 47;
  struct Case {
    const char* what;
    uint32_t type;
    int stored;
    int choose;  // the ring tone picked (entry i is tone i), -1: the tone set is changed instead
    int written;
    std::string shown_again;
  };
  const Case cases[] = {
      {"chosen", 37, 1, 4, 4, FrvEnumText(FrvGetStringFromRingTone, 4)},
      {"not in the list", 37, 9, -1, 9, ""},
      {"no Settings page", kSoftClient, 2, -1, 2, ""},
  };
  // One telephone per case, all in one folder.
  objects.clear();
  for (const Case& c : cases) {
    objects.push_back(iphw(static_cast<uint32_t>(objects.size() + 2), c.type, c.what));
    objects.back().ringtone = c.stored;
  }
  serve(11);
  server_->answer<&ITelvo3::iphwtyplist_get_cand>(E_FAIL);
  offer_no_languages();
  keep_writes();
  auto f = hardware();
  names(f.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    written.clear();
    LPCITEMIDLIST item = named(f.get(), c.what);
    ASSERT_NE(item, nullptr);
    const bool settings_page = c.type != kSoftClient;
    host.expect_message("", ui::IDOK);  // the failed type list
    host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
      if (!settings_page) {
        ASSERT_FALSE(sheet.select_page(1));
        sheet.active_page()->type(118, "Soft");
      } else {
        ASSERT_TRUE(sheet.select_page(1));
        ui::PropertyPage& settings = *sheet.active_page();
        if (c.choose >= 0) {
          settings.select(IDC_SIP_RINGTONE, c.choose);
        } else {
          EXPECT_EQ(settings.text(IDC_SIP_RINGTONE), "");
          settings.select(IDC_SIP_TONESET, settings.cur_sel(IDC_SIP_TONESET) == 0 ? 1 : 0);
        }
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(invoke(menu(f.get(), {item}).get(), ID_PROPERTIES), S_OK);
    EXPECT_EQ(written.size(), 1u) << "the changed telephone is written once";
    if (written.size() != 1u) continue;
    EXPECT_EQ(written[0].ringtone, c.written) << "the ring tone written";
    if (settings_page) {
      host.expect_message("", ui::IDOK);
      host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.select_page(1));
        EXPECT_EQ(sheet.active_page()->text(IDC_SIP_RINGTONE), c.shown_again);
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
      EXPECT_EQ(invoke(menu(f.get(), {item}).get(), ID_PROPERTIES), S_OK);
      EXPECT_EQ(written.size(), 1u) << "OK without a change writes nothing";
    }
    EXPECT_EQ(host.pending(), 0u);
  }
}

// The Settings page writes the entry chosen in each list, the first one as well as a later one:
// the time format (12H first), the date format, the time zone and the summer-time offset.
TEST_F(IphwTest, TheSipPhoneSettingsWriteTheEntryChosenInEachList) {
  objects = {iphw(2, 37, "Desk")};
  serve(11);
  server_->answer<&ITelvo3::iphwtyplist_get_cand>(E_FAIL);
  offer_no_languages();
  keep_writes();
  auto f = hardware();
  list(f.get());
  for (int entry : {1, 0}) {
    SCOPED_TRACE(entry);
    written.clear();
    std::map<int, std::string> chosen;
    host.expect_message("", ui::IDOK);  // the failed type list
    host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& settings = *sheet.active_page();
      for (int id : {IDC_SIP_TIMEFORMAT, IDC_SIP_DATEFORMAT, IDC_SIP_TIMEZONE, IDC_SIP_DST}) {
        settings.select(id, entry);
        chosen[id] = settings.text(id);
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
    ASSERT_EQ(written.size(), 1u);
    const vs_iphwinfo4_t& w = written[0];
    EXPECT_EQ(w.time24 ? "24H" : "12H", chosen[IDC_SIP_TIMEFORMAT]);
    EXPECT_EQ(FrvEnumText(FrvGetStringFromDateFormat, static_cast<vs_dateformat_t>(w.dateformat)),
              chosen[IDC_SIP_DATEFORMAT]);
    EXPECT_EQ(FrvEnumText(FrvGetStringFromTimeZone, w.timezone), chosen[IDC_SIP_TIMEZONE]);
    EXPECT_EQ(FrvEnumText(FrvGetStringFromDstOffset, static_cast<vs_dstoffset_t>(w.dstoffset)), chosen[IDC_SIP_DST]);
  }
  EXPECT_EQ(host.pending(), 0u);
}

// The General page writes the key module chosen (the first entry too) and an address typed
// for a fixed one, as its text alone.
TEST_F(IphwTest, TheSipPhoneGeneralPageWritesTheKeyModuleChosenAndTheAddressTyped) {
  objects = {iphw(2, 36, "Desk")};  // without a key module, which the sorted list shows second
  serve(11);
  offer_type(36, {0, 2});
  offer_no_languages();
  keep_writes();
  auto f = hardware();
  list(f.get());
  std::string first_module;
  host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    char stored[201] = {};
    EXPECT_EQ(general.text(IDC_SIP_KEYMODULE), FrvGetStringFromKeyModule(stored, sizeof stored, static_cast<vs_keymodule_t>(0)));
    general.select(IDC_SIP_KEYMODULE, 0);
    first_module = general.text(IDC_SIP_KEYMODULE);
    general.click(IDC_SIP_FIXED);
    general.set_ip(IDC_SIP_ADDRESS, {10, 0, 0, 9});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  ASSERT_EQ(written.size(), 1u);
  char module[201] = {};
  EXPECT_EQ(FrvGetStringFromKeyModule(module, sizeof module, static_cast<vs_keymodule_t>(written[0].keymodule)), first_module);
  EXPECT_EQ(written[0].keymodule, 2);
  EXPECT_EQ(written[0].statipaddr, 1);
  EXPECT_EQ(std::string(written[0].ipaddr.ipaddr, strnlen(written[0].ipaddr.ipaddr, sizeof written[0].ipaddr.ipaddr)),
            "10.0.0.9");
  EXPECT_EQ(host.pending(), 0u);
}

// The Lines page offers the telephone's SIP users; a used line's user it is not offered (one
// another telephone has) is read and shown all the same, so that OK without a change writes
// nothing; a user left on a line beyond the count is not read. The system keeps no ring tone of
// a line: each used line's box shows the telephone's own ("Global") greyed, and the changed record
// is written once with the lines' ring tones as read; a later page holding what that write
// returned writes nothing more.
TEST_F(IphwTest, TheSipPhoneLinesTakeTheOfferedUsersAndEachPageWritesOnce) {
  objects = {iphw(2, 37, "Desk")};
  objects[0].linecount = 4;
  objects[0].lines[0].sipuserid = id_of(99);  // not offered
  objects[0].lines[1].sipuserid = id_of(11);
  objects[0].lines[1].ringtone = 2;
  objects[0].lines[2].ringtone = 9;           // no user; a tone the list does not hold either
  objects[0].lines[3].sipuserid = id_of(1);   // not offered
  objects[0].lines[4].sipuserid = id_of(97);  // beyond the line count
  serve(11);
  server_->answer<&ITelvo3::iphwtyplist_get_cand>(E_FAIL);  // the page stays usable
  server_->on<&ITelvo11::sipusersearch_begin>([](vs_sipusersearchfilter_t* f, vs_cookie_t** out) {
    EXPECT_EQ(f->kind, 4u);
    EXPECT_EQ(key_of(f->id), 2u);
    return *out = task_copy(vs_cookie_t{}), S_OK;
  });
  server_->on<&ITelvo11::sipusersearch_next>([](vs_cookie_t* c, unsigned, vs_sipusersearchinfolistinfo_t** out) {
    auto* answer = task_copy(vs_sipusersearchinfolistinfo_t{});
    if (c->cookie.cookie_len == 0) {
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = 1;
      vs_sipuserinfo_t users[2] = {};
      users[0].id = id_of(11);
      put(users[0].rnr.tlnrnr, "201");
      put(users[0].sipid.name, "anna");
      users[1].id = id_of(13);
      put(users[1].rnr.tlnrnr, "202");
      put(users[1].sipid.name, "ben");
      answer->sipuserinfolist.vs_sipuserinfolist_t_len = 2;
      answer->sipuserinfolist.vs_sipuserinfolist_t_val =
          static_cast<vs_sipuserinfo_t*>(com::CoTaskMemAlloc(sizeof users));
      std::memcpy(answer->sipuserinfolist.vs_sipuserinfolist_t_val, users, sizeof users);
    }
    return *out = answer, S_OK;
  });
  server_->answer<&ITelvo11::sipusersearch_end>(S_OK);
  std::set<uint32_t> read;  // the users read one by one
  server_->on<&ITelvo11::sipuserinfo_get>([&](vs_id_t id, vs_sipuserinfo_t** out) {
    read.insert(key_of(id));
    vs_sipuserinfo_t u{};
    u.id = id;
    put(u.rnr.tlnrnr, key_of(id) == 1 ? "298" : "299");
    put(u.sipid.name, key_of(id) == 1 ? "dora" : "cleo");
    return *out = task_copy(u), S_OK;
  });
  std::vector<vs_iphwinfo4_t> sent;
  server_->on<&ITelvo11::iphwinfo4_set>([&](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
    sent.push_back(*in);
    vs_iphwinfo4_t stored = *in;
    stored.toneset = static_cast<int>(sent.size());  // marks each answer
    return *out = task_copy(stored), S_OK;
  });
  auto f = hardware();
  list(f.get());
  // OK without a change (the Lines page looked at) writes nothing, the unoffered user neither.
  host.expect_message("", ui::IDOK);  // the failed type list
  host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(2));
    EXPECT_EQ(sheet.active_page()->text(104), "299, cleo");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(read, (std::set<uint32_t>{1, 99})) << "the unoffered users of the used lines alone";
  host.expect_message("", ui::IDOK);  // the failed type list
  host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 3);
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& lines = *sheet.active_page();
    EXPECT_EQ(lines.text(104), "299, cleo");  // another telephone's user, shown all the same
    EXPECT_EQ(lines.text(105), "201, anna");
    EXPECT_EQ(lines.text(106), lines.ctl(106).items.at(0).text) << "a line without a user";
    EXPECT_EQ(lines.text(107), "298, dora");
    for (int ring : {135, 138, 139, 140, 141}) {
      EXPECT_EQ(lines.text(ring), ring == 141 ? "" : "Global") << ring;
      EXPECT_FALSE(lines.is_enabled(ring)) << ring;
    }
    EXPECT_FALSE(lines.is_enabled(108));  // line 5 is not used
    EXPECT_FALSE(lines.modified());
    lines.select(104, 2);
    EXPECT_TRUE(lines.modified()) << "a user chosen is a change of the page";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  // General (changed from the start) writes the record; Lines then holds what that write
  // returned and writes nothing more.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(key_of(sent[0].lines[0].sipuserid), 13u);
  EXPECT_EQ(key_of(sent[0].lines[1].sipuserid), 11u);
  EXPECT_EQ(key_of(sent[0].lines[3].sipuserid), 1u);
  EXPECT_EQ(sent[0].lines[1].ringtone, 2) << "as read";
  EXPECT_EQ(sent[0].lines[2].ringtone, 9) << "as read";
  EXPECT_EQ(host.pending(), 0u);
}

// A failed end of the session that read an unoffered line's user is told to the person (as each
// of the page's reads is), and the line shows the user read all the same.
TEST_F(IphwTest, AFailedEndOfTheSessionReadingALinesUserIsShown) {
  objects = {iphw(2, 37, "Desk")};
  objects[0].linecount = 1;
  objects[0].lines[0].sipuserid = id_of(99);  // not offered
  serve(11);
  server_->answer<&ITelvo3::iphwtyplist_get_cand>(E_FAIL);
  server_->on<&ITelvo11::sipusersearch_begin>([](vs_sipusersearchfilter_t*, vs_cookie_t** out) {
    return *out = task_copy(vs_cookie_t{}), S_OK;
  });
  server_->on<&ITelvo11::sipusersearch_next>([](vs_cookie_t*, unsigned, vs_sipusersearchinfolistinfo_t** out) {
    return *out = task_copy(vs_sipusersearchinfolistinfo_t{}), S_OK;
  });
  server_->answer<&ITelvo11::sipusersearch_end>(S_OK);
  bool read = false;
  server_->on<&ITelvo11::sipuserinfo_get>([&](vs_id_t id, vs_sipuserinfo_t** out) {
    read = true;
    vs_sipuserinfo_t u{};
    u.id = id;
    put(u.rnr.tlnrnr, "299");
    put(u.sipid.name, "cleo");
    return *out = task_copy(u), S_OK;
  });
  // Only the end of the session that read the user fails.
  server_->on<&ITelvo::CloseSession>([&] { return std::exchange(read, false) ? frvtools_test::E_ACCESSDENIED : S_OK; });
  auto f = hardware();
  list(f.get());
  host.expect_message("", ui::IDOK);  // the failed type list
  host.expect_sheet("SIP Phone Properties", [&](ui::PropertySheet& sheet) {
    host.expect_message("Access is denied.", ui::IDOK);  // the end that failed
    ASSERT_TRUE(sheet.select_page(2));
    EXPECT_EQ(host.pending(), 0u) << "the failed end was not told";
    EXPECT_EQ(sheet.active_page()->text(104), "299, cleo");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(invoke(menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
}

// ---- the SIP telephone wizard

class SipWizardTest : public IphwTest {
 protected:
  // A system of `version` offering the types 37 and 36 (key modules 0 and 2 for 36, 0 and 3 for
  // 37), the SIP users 201 anna and 202 ben for a new telephone, initial records of
  // `initial` (by type) and the creation of telephones.
  void serve_wizard(int version) {
    contexts.clear();
    defaults.clear();
    user_filters.clear();
    sent.clear();
    defaults2 = 0;
    serve(version);
    server_->on<&ITelvo3::iphwtyplist_get_cand>([this](vs_iphwtyplist_get_cand_arg_t* arg, vs_iphwtyplist_t** out) {
      contexts.push_back(arg->kontext);
      auto* list = task_copy(vs_iphwtyplist_t{});
      list->vs_iphwtyplist_t_len = static_cast<u_int>(types.size());
      list->vs_iphwtyplist_t_val = static_cast<vs_iphwtyp_t*>(com::CoTaskMemAlloc(sizeof(vs_iphwtyp_t) * (types.size() + 1)));
      for (size_t i = 0; i < types.size(); ++i) list->vs_iphwtyplist_t_val[i] = static_cast<vs_iphwtyp_t>(types[i]);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo11::keymodulelist_get_cand>([](vs_iphwtyp_t type, vs_keymodulelist_t** out) {
      auto* list = task_copy(vs_keymodulelist_t{});
      list->vs_keymodulelist_t_len = 2;
      list->vs_keymodulelist_t_val = static_cast<u_int*>(com::CoTaskMemAlloc(2 * sizeof(u_int)));
      list->vs_keymodulelist_t_val[0] = 0;
      list->vs_keymodulelist_t_val[1] = type == 36 ? 2 : 3;
      return *out = list, S_OK;
    });
    const auto initial = [this](vs_iphwtyp_t type, const vs_id_t* templ) {
      defaults.emplace_back(static_cast<uint32_t>(type), templ ? key_of(*templ) : 0);
      vs_iphwinfo4_t r{};
      r.voipinfo.hwtyp = type;
      r.linecount = linecount;
      r.lines[0].ringtone = 3;
      r.keymodule = 2;
      put(r.name.iphwname, "Initial");
      return r;
    };
    server_->on<&ITelvo11::iphwinfo4_default>([this, initial](vs_iphwtyp_t type, vs_id_t* templ, vs_iphwinfo4_t** out) {
      if (failing_defaults > 0) return --failing_defaults, E_FAIL;
      return *out = task_copy(initial(type, templ)), S_OK;
    });
    server_->on<&ITelvo13::iphwinfo4_default2>(
        [this, initial](vs_iphwtyp_t type, vs_id_t* templ, vs_id_t*, vs_iphwinfo4_t** out) {
          ++defaults2;
          return *out = task_copy(initial(type, templ)), S_OK;
        });
    server_->on<&ITelvo11::sipusersearch_begin>([this](vs_sipusersearchfilter_t* f, vs_cookie_t** out) {
      user_filters.emplace_back(f->kind, key_of(f->id));
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo11::sipusersearch_next>([](vs_cookie_t* c, unsigned, vs_sipusersearchinfolistinfo_t** out) {
      auto* answer = task_copy(vs_sipusersearchinfolistinfo_t{});
      if (c->cookie.cookie_len == 0) {
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
        vs_sipuserinfo_t users[2] = {};
        users[0].id = id_of(11);
        put(users[0].rnr.tlnrnr, "201");
        put(users[0].sipid.name, "anna");
        users[1].id = id_of(12);
        put(users[1].rnr.tlnrnr, "202");
        put(users[1].sipid.name, "ben");
        answer->sipuserinfolist.vs_sipuserinfolist_t_len = 2;
        answer->sipuserinfolist.vs_sipuserinfolist_t_val = static_cast<vs_sipuserinfo_t*>(com::CoTaskMemAlloc(sizeof users));
        std::memcpy(answer->sipuserinfolist.vs_sipuserinfolist_t_val, users, sizeof users);
      }
      return *out = answer, S_OK;
    });
    server_->answer<&ITelvo11::sipusersearch_end>(S_OK);
    server_->on<&ITelvo11::iphw_create4>([this](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
      sent.push_back(*in);
      if (failing_creates > 0) {
        --failing_creates;
        return E_FAIL;
      }
      vs_iphwinfo4_t made = *in;
      made.iphwid = id_of(50);
      put(made.ident.ident, "made");
      return *out = task_copy(made), S_OK;
    });
  }
  // Runs the wizard from the folder's background menu; `script` works it.
  HRESULT run_wizard(Ferovan::IFrvShellFolder* f, unsigned command, ui::ScriptedHost::SheetScript script) {
    host.expect_sheet("SIP Phone Wizard", std::move(script));
    return invoke(background(f).get(), command);
  }

  std::vector<uint32_t> types = {37, 36};
  unsigned linecount = 2;
  std::vector<unsigned> contexts;
  std::vector<std::pair<uint32_t, uint32_t>> defaults, user_filters;  // type, template; kind, telephone
  int defaults2 = 0;
  std::vector<vs_iphwinfo4_t> sent;
  int failing_creates = 0, failing_defaults = 0;
};

std::string TypeName(uint32_t t) {
  char text[201] = {};
  return FrvGetStringFromIphwtyp(text, sizeof text, static_cast<vs_iphwtyp_t>(t));
}
std::string KeyModuleName(int k) {
  char text[201] = {};
  return FrvGetStringFromKeyModule(text, sizeof text, static_cast<vs_keymodule_t>(k));
}
std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// From the type the user picks: the initial record of that type (the later default where the
// server has it), the key module chosen on the type page, the checked entries of the General
// page, the users of the lines; a failed creation keeps the wizard on its last page and a second
// Finish sends the same record; the folder lists what the server created.
TEST_F(SipWizardTest, ANewTelephoneIsMadeFromTheChosenTypeAndListed) {
  for (const int version : {11, 13}) {
    SCOPED_TRACE(version);
    objects = {iphw(1, 3, "Printer")};
    serve_wizard(version);
    failing_creates = 1;
    auto f = hardware();
    ASSERT_EQ(names(f.get()), std::vector<std::string>{"Printer"});
    EXPECT_EQ(run_wizard(f.get(), ID_IPHW_NEW_SIP,
                         [&](ui::PropertySheet& w) {
                           ASSERT_EQ(w.page_count(), 5);
                           EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_NEXT);
                           ASSERT_TRUE(w.press(ui::SheetButton::Next));
                           ui::PropertyPage& type = *w.active_page();
                           EXPECT_EQ(type.header_title(), "Type Selection");
                           EXPECT_EQ(type.text(IDC_SIP_TYPE), "Corvinal 4140i");  // first in sorted order
                           EXPECT_EQ(type.ctl(IDC_SIP_KEYMODULE).items.size(), 2u);
                           type.select(IDC_SIP_TYPE, type.ctl(IDC_SIP_TYPE).find_string_exact("Corvinal 4142i"));
                           EXPECT_EQ(type.text(IDC_SIP_KEYMODULE), KeyModuleName(3));  // first in sorted order
                           type.select(IDC_SIP_KEYMODULE, type.ctl(IDC_SIP_KEYMODULE).find_string_exact(KeyModuleName(0)));
                           ASSERT_TRUE(w.press(ui::SheetButton::Next));

                           ui::PropertyPage& general = *w.active_page();
                           EXPECT_EQ(general.text(IDC_SIPWIZ_TYPE_TEXT), "Corvinal 4142i");
                           EXPECT_EQ(general.text(IDC_SIPWIZ_KEYMODULE_TEXT), KeyModuleName(0));
                           EXPECT_EQ(general.text(IDC_SIP_NAME), "Initial");
                           EXPECT_FALSE(general.is_enabled(IDC_SIP_ADDRESS));
                           general.type(IDC_SIP_NAME, "a<b");
                           general.type(IDC_SIP_MAC, "zz-zz");
                           host.expect_message("Not a valid MAC address.", ui::IDOK);
                           EXPECT_FALSE(w.press(ui::SheetButton::Next));
                           general.type(IDC_SIP_MAC, "00:0b:82:01:02:03");
                           host.expect_message("'<' is not a valid character.", ui::IDOK);
                           EXPECT_FALSE(w.press(ui::SheetButton::Next));
                           general.type(IDC_SIP_NAME, "Reception");
                           general.click(IDC_SIP_FIXED);
                           EXPECT_TRUE(general.is_enabled(IDC_SIP_ADDRESS));
                           general.set_ip(IDC_SIP_ADDRESS, {10, 0, 0, 5});
                           ASSERT_TRUE(w.press(ui::SheetButton::Next));

                           ui::PropertyPage& lines = *w.active_page();
                           EXPECT_EQ(lines.text(104), "<undefined>");
                           EXPECT_EQ(lines.ctl(105).items.size(), 3u);
                           EXPECT_TRUE(lines.is_enabled(105));
                           EXPECT_FALSE(lines.is_enabled(106));  // two lines only
                           lines.select(104, lines.ctl(104).find_string_exact("202, ben"));
                           ASSERT_TRUE(w.press(ui::SheetButton::Next));
                           EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
                           host.expect_message("", ui::IDOK);  // the server's error
                           EXPECT_FALSE(w.press(ui::SheetButton::Finish));
                           EXPECT_EQ(w.active_index(), 4);
                           EXPECT_TRUE(w.press(ui::SheetButton::Finish));
                         }),
              S_OK);
    EXPECT_EQ(defaults, (std::vector<std::pair<uint32_t, uint32_t>>{{37, 0}}));
    EXPECT_EQ(defaults2, version >= 13 ? 1 : 0);
    EXPECT_EQ(user_filters, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 0}}));
    EXPECT_EQ(contexts, std::vector<unsigned>{4});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::memcmp(&sent[0], &sent[1], sizeof sent[0]), 0);
    const vs_iphwinfo4_t& r = sent[1];
    EXPECT_EQ(r.voipinfo.hwtyp, 37);
    EXPECT_EQ(text_of(r.name.iphwname, 32), "Reception");
    EXPECT_EQ(text_of(r.voipinfo.mac.oui, 8), "00-0B-82");
    EXPECT_EQ(text_of(r.voipinfo.mac.no, 8), "01-02-03");
    EXPECT_EQ(r.keymodule, 0);  // the initial record's 2 replaced by the choice
    EXPECT_EQ(r.statipaddr, 1u);
    EXPECT_EQ(text_of(r.ipaddr.ipaddr, 16), "010.000.000.005");
    EXPECT_EQ(key_of(r.lines[0].sipuserid), 12u);
    EXPECT_EQ(key_of(r.lines[1].sipuserid), 0u);
    EXPECT_EQ(r.lines[0].ringtone, 3);  // as the initial record has it
    EXPECT_EQ(names(f.get()), (std::vector<std::string>{"Printer", "Reception"}));
    EXPECT_EQ(cell(f.get(), items_[1], 9), "made");  // the server's record
    EXPECT_EQ(host.pending(), 0u);
    f.reset();
    TearDown();
    SetUp();
  }
}

// Going back to the type page and on again fetches a fresh initial record, which the General
// page shows with the new type and key module and fills with what the user entered; the soft
// client skips the Lines page both ways; a failed initial record keeps the type page; Cancel
// creates nothing; without lines every row is disabled, and without a type there is no Next.
TEST_F(SipWizardTest, TheWayBackFetchesAFreshRecordAndTheSoftClientHasNoLines) {
  types = {36, 47};
  serve_wizard(11);
  auto f = hardware();
  list(f.get());
  EXPECT_EQ(run_wizard(f.get(), ID_IPHW_NEW_SIP,
                       [&](ui::PropertySheet& w) {
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         ui::PropertyPage& type = *w.active_page();
                         failing_defaults = 1;
                         host.expect_message("", ui::IDOK);
                         EXPECT_FALSE(w.press(ui::SheetButton::Next));
                         EXPECT_EQ(w.active_index(), 1);
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         w.active_page()->type(IDC_SIP_NAME, "Lobby");
                         ASSERT_TRUE(w.press(ui::SheetButton::Back));
                         type.select(IDC_SIP_TYPE, type.ctl(IDC_SIP_TYPE).find_string_exact(TypeName(47)));
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         ui::PropertyPage& general = *w.active_page();
                         EXPECT_EQ(general.text(IDC_SIPWIZ_TYPE_TEXT), TypeName(47));
                         EXPECT_EQ(general.text(IDC_SIP_NAME), "Lobby");
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         EXPECT_EQ(w.active_index(), 4);
                         ASSERT_TRUE(w.press(ui::SheetButton::Back));
                         EXPECT_EQ(w.active_index(), 2);
                         EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
                       }),
            S_FALSE);
  EXPECT_EQ(defaults.size(), 2u);
  EXPECT_EQ(defaults.back().first, 47u);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(user_filters.empty());  // the Lines page was never shown

  linecount = 0;
  EXPECT_EQ(run_wizard(f.get(), ID_IPHW_NEW_SIP,
                       [&](ui::PropertySheet& w) {
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         for (int id = 104; id <= 112; ++id) EXPECT_FALSE(w.active_page()->is_enabled(id)) << id;
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         EXPECT_TRUE(w.press(ui::SheetButton::Finish));
                       }),
            S_OK);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].voipinfo.hwtyp, 36);

  // No type offered: nothing to ask an initial record for, so Next is not offered.
  types.clear();
  const size_t asked = defaults.size();
  EXPECT_EQ(run_wizard(f.get(), ID_IPHW_NEW_SIP,
                       [&](ui::PropertySheet& w) {
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK);
                         EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
                       }),
            S_FALSE);
  EXPECT_EQ(defaults.size(), asked);
  EXPECT_EQ(host.pending(), 0u);
}

// From a template: the templates in name order whatever order the server gives (equal names
// both listed), the initial record built from the chosen one with the first key module of its
// type; without a template only Cancel is left.
TEST_F(SipWizardTest, ATemplateIsChosenByNameAndNoneLeavesOnlyCancel) {
  objects = {iphw(5, 37, "Sales"), iphw(6, 36, "Desk"), iphw(7, 38, "Desk")};
  serve_wizard(11);
  auto f = hardware();
  list(f.get());
  EXPECT_EQ(run_wizard(f.get(), ID_IPHW_NEW_SIP_TEMPLATE,
                       [&](ui::PropertySheet& w) {
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         ui::PropertyPage& page = *w.active_page();
                         EXPECT_EQ(page.header_title(), "Template Selection");
                         std::vector<std::string> shown;
                         for (const auto& item : page.ctl(IDC_SIPWIZ_TEMPLATES).items) shown.push_back(item.text);
                         EXPECT_EQ(shown, (std::vector<std::string>{"Desk (" + TypeName(36) + ")", "Desk (" + TypeName(38) + ")",
                                                                    "Sales (" + TypeName(37) + ")"}));
                         EXPECT_EQ(page.text(IDC_SIPWIZ_TYPE_TEXT), TypeName(36));
                         EXPECT_FALSE(page.is_enabled(IDC_SIP_KEYMODULE));
                         page.select(IDC_SIPWIZ_TEMPLATES, 2);
                         EXPECT_EQ(page.text(IDC_SIPWIZ_TYPE_TEXT), TypeName(37));
                         EXPECT_EQ(page.text(IDC_SIP_KEYMODULE), KeyModuleName(3));
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         EXPECT_EQ(w.active_page()->text(IDC_SIPWIZ_KEYMODULE_TEXT), KeyModuleName(3));
                         EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
                       }),
            S_FALSE);
  EXPECT_EQ(defaults, (std::vector<std::pair<uint32_t, uint32_t>>{{37, 5}}));
  EXPECT_NE(std::find(searches.begin(), searches.end(), "begin2/2"), searches.end());

  objects.clear();
  EXPECT_EQ(run_wizard(f.get(), ID_IPHW_NEW_SIP_TEMPLATE,
                       [&](ui::PropertySheet& w) {
                         host.expect_message("No suitable template could be found. You have to set up a template first.",
                                             ui::IDOK);
                         ASSERT_TRUE(w.press(ui::SheetButton::Next));
                         EXPECT_EQ(w.wizard_buttons(), 0u);
                         EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
                       }),
            S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}

// ---- the codec page of the root's properties

// A definition as the system hands it out: codec number, SDP id, name, flags, media type.
vs_codecdefinfo_t codec(uint32_t number, const char* name, uint32_t flags, uint32_t media = 0) {
  vs_codecdefinfo_t r{};
  char* bytes = reinterpret_cast<char*>(&r);
  std::memcpy(bytes + 8, &number, 4);
  std::memcpy(bytes + 32, name, strnlen(name, 32));  // the SDP id
  std::memcpy(bytes + 64, name, strnlen(name, 32));
  std::memcpy(bytes + 96, &flags, 4);
  std::memcpy(bytes + 100, &media, 4);
  return r;
}
uint32_t flags_of(const vs_codecdefinfo_t& r) {
  uint32_t f;
  std::memcpy(&f, reinterpret_cast<const char*>(&r) + 96, 4);
  return f;
}

class CodecPageTest : public LanTest {
 protected:
  void serve_codecs(int version) {
    system(version);
    const char* names[] = {"G711A", "g729", "G723", "G711U", "G726-16", "G726-24", "G726-32", "G726-40", "DTMF", "L16"};
    for (uint32_t i = 0; i < 10; ++i) codecs.push_back(codec(i + 1, names[i], i % 2 ? 4 | 2 : i == 0 ? 3 : i == 2 ? 1 : 0));
    server_->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo13::codecsearch_next>([this](vs_cookie_t* c, unsigned n, vs_codecsearchinfo_t** out) {
      const size_t at = c->cookie.cookie_len ? static_cast<uint8_t>(c->cookie.cookie_val[0]) : 0;
      const size_t count = std::min<size_t>(n, codecs.size() - at);
      auto* answer = task_copy(vs_codecsearchinfo_t{});
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = static_cast<char>(at + count);
      answer->codecdefinfolist.vs_codecdefinfolist_t_len = static_cast<u_int>(count);
      answer->codecdefinfolist.vs_codecdefinfolist_t_val =
          static_cast<vs_codecdefinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecdefinfo_t) * (count + 1)));
      std::memcpy(answer->codecdefinfolist.vs_codecdefinfolist_t_val, codecs.data() + at, sizeof(vs_codecdefinfo_t) * count);
      return *out = answer, S_OK;
    });
    server_->answer<&ITelvo13::codecsearch_end>(S_OK);
    server_->on<&ITelvo13::codecdefinfo_set>([this](vs_codecdefinfo_t* in, vs_codecdefinfo_t** out) {
      set.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo13::codecfile_get_path>([this](unsigned, vs_path_t** out) {
      vs_path_t p{};
      std::memcpy(p.path, system_path.data(), std::min(system_path.size(), sizeof p.path));
      return *out = task_copy(p), S_OK;
    });
    server_->on<&ITelvo13::codecfile_load>([this](unsigned, vs_path_t* path) {
      const std::string name(path->path, strnlen(path->path, sizeof path->path));
      loaded.push_back(name);
      if (!name.empty() && efs_) loaded_text = efs_->file(name);
      codecs.resize(3);  // the system now holds the file's definitions
      return S_OK;
    });
  }
  // Opens the root's properties with the handler's pages and runs `script` on the sheet.
  void show(const std::function<void(ui::PropertySheet&, ui::ListControl&)>& script) {
    com::ComPtr<shell::IShellPropSheetExt> handler;
    ASSERT_EQ(CreateNetPropertySheet(nullptr, shell::IShellPropSheetExt::iid, handler.put_void()), S_OK);
    std::vector<ui::PageHandle> pages;
    ASSERT_EQ(handler->AddPages([&](ui::PageHandle p) { return pages.push_back(p), true; }, 0), S_OK);
    ASSERT_EQ(pages.size(), 1u);
    ui::PropertySheet sheet("Network");
    sheet.add_page(pages[0]);
    host.expect_sheet("Network", [&](ui::PropertySheet& shown) { script(shown, *shown.page(0).ctl(IDC_CODEC_LIST).list); });
    sheet.do_modal(0);
  }
  static std::vector<std::string> column(ui::ListControl& list, int c) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, c));
    return out;
  }

  std::vector<vs_codecdefinfo_t> codecs, set;
  std::vector<std::string> loaded;
  std::string system_path = "/ide/codecs/", loaded_text;
  EfsFake* efs_ = nullptr;  // the system's file system, when a test gives it one
};

TEST_F(CodecPageTest, BelowVersion13TheRootHasNoCodecPage) {
  system(12);
  com::ComPtr<shell::IShellPropSheetExt> handler;
  ASSERT_EQ(CreateNetPropertySheet(nullptr, shell::IShellPropSheetExt::iid, handler.put_void()), S_OK);
  int added = 0;
  EXPECT_EQ(handler->AddPages([&](ui::PageHandle) { return ++added, true; }, 0), com::E_NOTIMPL);
  EXPECT_EQ(added, 0);
}

// Ten definitions with their status texts; a check box changed and applied writes that record
// once; changed and changed back writes nothing; the columns sort and reverse.
TEST_F(CodecPageTest, TheCodecPageWritesTheChangedRowsAndSorts) {
  serve_codecs(15);
  show([&](ui::PropertySheet& sheet, ui::ListControl& list) {
    ASSERT_EQ(list.count(), 10);
    EXPECT_EQ(list.item_text(0, 5), "Allowed");      // flags 3
    EXPECT_EQ(list.item_text(2, 5), "Recommended");  // flags 1
    EXPECT_EQ(list.item_text(4, 5), "Invalid");      // flags 0
    EXPECT_EQ(list.item_text(1, 5), "Allowed");      // flags 6
    EXPECT_TRUE(list.checked(1));
    EXPECT_FALSE(list.checked(0));

    list.click_check(1);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(flags_of(set[0]), 2u);
    list.click_check(4);
    list.click_check(4);

    list.column_click(3);
    EXPECT_EQ(column(list, 3).front(), "DTMF");
    list.column_click(3);
    EXPECT_EQ(column(list, 3).front(), "L16");
    list.column_click(3);
    EXPECT_EQ(column(list, 3).front(), "DTMF");
    list.column_click(0);  // switched on first
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(list.checked(i)) << i;
    EXPECT_FALSE(list.checked(4));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(set.size(), 1u);  // the row changed back was not written
}

// Import: the file goes to the system's folder as "codecs.txt", is loaded there and removed,
// and the list shows the new definitions; a folder too long for the name is refused with its
// path, nothing sent. Reset loads the defaults.
TEST_F(CodecPageTest, ImportSendsTheFileAndAPathTooLongIsRefused) {
  serve_codecs(15);
  EfsFake efs(*server_.get());
  efs_ = &efs;
  frvtools::testing::reset_transfer_settings();
  const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  reg::store().create_key(reg::Hive::CurrentUser, key);
  reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
  efs.add_folder("/ide/codecs");
  const std::string local = dir_ + "/mine.txt";
  std::ofstream(local) << "G711A;1\n";
  show([&](ui::PropertySheet& sheet, ui::ListControl& list) {
    auto& page = sheet.page(0);
    host.expect_file_dialog(local);
    page.click(IDC_CODEC_IMPORT);
    EXPECT_EQ(loaded, (std::vector<std::string>{"/ide/codecs/codecs.txt"}));
    EXPECT_EQ(loaded_text, "G711A;1\n");
    EXPECT_EQ(efs.has_file("/ide/codecs/codecs.txt"), false);  // removed after loading
    EXPECT_EQ(list.count(), 3);

    system_path = "/" + std::string(243, 'x') + "/";  // 245 + "codecs.txt" = 255 characters: fits
    efs.add_folder("/" + std::string(243, 'x'));
    host.expect_file_dialog(local);
    page.click(IDC_CODEC_IMPORT);
    EXPECT_EQ(loaded.size(), 2u);
    system_path = "/" + std::string(244, 'x') + "/";  // one more: 256 characters without room for the end
    host.expect_file_dialog(local);
    host.expect_message("too long", ui::IDOK);
    page.click(IDC_CODEC_IMPORT);
    EXPECT_EQ(loaded.size(), 2u);

    page.click(IDC_CODEC_RESET);
    EXPECT_EQ(loaded.back(), "");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(host.pending(), 0u);
  efs_ = nullptr;
  frvtools::testing::reset_transfer_settings();
}

}  // namespace
