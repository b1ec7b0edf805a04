// The general-data folder: its rows over fakes of an offline and an online system, the drawing
// of headings and separators, and Properties with the system-information dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "frvtop/system_info_dialog.h"
#include "generaldata.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvgeneraldata;
namespace shell = platform::shell;
namespace ui = platform::ui;

// Zero-fills the field before copying, so a shorter text ends in zeros and nothing of an earlier
// value remains. At most N bytes are copied: a text of N or more characters fills the field and
// leaves no terminator, which is legal for these record fields.
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Builds one entry of the version list. The rest of the entry stays zero, so entries with equal
// arguments are equal in every field, as the repeated pair in SetUp needs.
vs_bg_version_t module(vs_bgtyp_t type, const char* version) {
  vs_bg_version_t m{};
  m.bg.bgtyp = type;
  put(m.bgversion.versionstr, version);
  return m;
}

// The root module's dialog: records its calls and answers DoModal with `answer`.
class FakeSystemInfoDialog : public platform::com::ComObject<FakeSystemInfoDialog, IFrvSystemInfoDialog> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup(
        {platform::com::qi_entry<IFrvSystemInfoDialog>(this), platform::com::qi_entry<Ferovan::IFrvDialog>(this)}, riid,
        ppv);
  }
  platform::com::IUnknown* unknown() { return static_cast<IFrvSystemInfoDialog*>(this); }
  // The comma operator records the call first and then yields the answer. The answer is read at
  // each call, so a test can switch from Cancel (S_FALSE) to OK (S_OK) on the same object.
  HRESULT DoModal(Ferovan::HWND) override { return calls.push_back("DoModal"), answer; }
  HRESULT Reserved() override { return calls.push_back("Reserved"), S_OK; }
  HRESULT answer = S_OK;
  std::vector<std::string> calls;
};

// Holds the records the fake service answers with. SetUp fills them, start() puts the fakes in
// place and make_folder() builds the folder on top, so a test calls start() before it enumerates.
// The fake's handlers read these members when they are called, so a record changed after start()
// shows in the next read.
class GeneralDataTest : public CoreTest {
 protected:
  // The base fixture comes up first. The scopes put the scripted host and the module's resources
  // in place before a folder exists that could show a message or load a text.
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    put(customer.name, "Halvorsen Logistics");
    put(customer.custno, "C-100");
    put(customer.street, "Dock Road 4");
    put(customer.zipcode, "40210");
    put(customer.city, "Northport");
    put(customer.telephone, "0211 5550");
    put(customer.branchno, "B7");
    put(version.release, "R6.2 A");
    // Deliberately out of order and with one pair repeated: three entries must come out as two
    // rows, "1.5" before "2.0".
    modules = {module(static_cast<vs_bgtyp_t>(2), "2.0"), module(static_cast<vs_bgtyp_t>(1), "1.5"),
               module(static_cast<vs_bgtyp_t>(1), "1.5")};
    put(system.ipaddr.ipaddr, "192.168.1.2");
    put(system.mask.ipaddr, "255.255.255.0");
    put(system.gateway.ipaddr, "192.168.1.1");
    put(system.base_number.tlnrnr, "10");
  }
  // Takes things down in reverse: the registrations go before the fake server they refer to, the
  // scopes before the host member, and the base fixture last.
  void TearDown() override {
    dialog_registration_.reset();
    registration_.reset();
    module_.reset();
    scope_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Sets up the fake server and makes either an online or an offline system current; nothing else
  // differs between the two. A test that needs the service to fail replaces a single answer
  // afterwards.
  void start(bool online) {
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    // All three ways of opening a session succeed, so the tests do not depend on which one the
    // code under test picks.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::customerinfo_get>([this](vs_customerinfo_t** out) { return *out = task_copy(customer), S_OK; });
    server_->on<&ITelvo::versioninfo_get>([this](vs_versioninfo_t** out) {
      // Works on a copy, so the fixture's own version record never holds a pointer to a block that
      // was handed out.
      vs_versioninfo_t v = version;
      v.details.vs_versionlist_t_len = static_cast<u_int>(modules.size());
      // The list gets a task-memory block of its own, because the receiver could not free the
      // vector's storage with CoTaskMemFree. The extra element keeps the size above zero for an
      // empty list; with the three modules of SetUp there is room for four and the length says
      // three.
      v.details.vs_versionlist_t_val = static_cast<vs_bg_version_t*>(
          platform::com::CoTaskMemAlloc(sizeof(vs_bg_version_t) * (modules.size() + 1)));
      std::copy(modules.begin(), modules.end(), v.details.vs_versionlist_t_val);
      return *out = task_copy(v), S_OK;
    });
    server_->on<&ITelvo::systeminfo_get>([this](vs_systeminfo_t** out) { return *out = task_copy(system), S_OK; });
    system_ = online ? make_online(6, 2) : make_current(make_system_info(test_id(3), u"Offline", true));
    // Registers the fake under the class id that FrvGetBestTelvoCLSID returns, so creating that
    // class gives this server. It comes last because it needs the finished server object.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  // Brings a folder to the state the tests start from: created, given its own id list through
  // IPersistFolder, and with its content marked invalid. None of this reads the service; the first
  // enumeration of rows does.
  ComPtr<Ferovan::IFrvShellFolder2> make_folder() {
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(CreateGeneralDataFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    const uint8_t self[] = {4, 0, 'g', 'd', 0, 0};
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(self));
    folder->InvalidateContent();
    return folder;
  }

  // The folder's items with `flags`, and the enumeration's answer.
  std::vector<Ferovan::CPidl> items(Ferovan::IFrvShellFolder2* folder, HRESULT* answer = nullptr,
                                    uint32_t flags = shell::SHCONTF_NONFOLDERS) {
    std::vector<Ferovan::CPidl> out;
    ComPtr<shell::IEnumIDList> list;
    const HRESULT hr = folder->EnumObjects(0, flags, list.put());
    // Stored before the early return, so that a caller sees the error code as well as the empty
    // list.
    if (answer) *answer = hr;
    if (FAILED(hr)) return out;
    shell::LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // Fetches one item at a time; Next answers something other than S_OK once the items are used
    // up, which ends the loop.
    while (list->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      // The enumerator hands each item over to the caller. It is freed right after Assign, so what
      // the result keeps is the CPidl's own copy.
      out.emplace_back().Assign(item);
      Ferovan::ShellFree(item);
    }
    return out;
  }
  // Reads one cell as the list view would, by item and column. The buffer starts zeroed, so a call
  // that writes nothing gives an empty string, and the return value is copied out before the
  // buffer goes away.
  std::string cell(Ferovan::IFrvShellFolder2* folder, const Ferovan::CPidl& item, int column) {
    char text[256] = {};
    Ferovan::LVITEMA c;
    c.mask = Ferovan::LVIF_TEXT;
    c.iSubItem = column;
    c.pszText = text;
    c.cchTextMax = sizeof text;
    EXPECT_EQ(folder->GetListViewItem(item.list(), &c, 0), S_OK);
    return text;
  }

  ui::ScriptedHost host;
  vs_customerinfo_t customer{};
  vs_versioninfo_t version{};
  // The source of the version list: start() copies it into each versioninfo_get answer, so the
  // list inside the version member stays empty.
  std::vector<vs_bg_version_t> modules;
  vs_systeminfo_t system{};
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  // Empty until a test fills it, which lets the Properties test see the missing class first.
  std::unique_ptr<FakeClassRegistration> dialog_registration_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

std::vector<std::string> labels(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.label);
  return out;
}

// Offline: customer and system groups, the sorted modules with a repeated pair once; online adds
// the base number, region and TCP/IP group. Full-width fields without terminator are whole.
TEST_F(GeneralDataTest, RowsOfAnOfflineAndAnOnlineSystem) {
  // Fills the name field to its last byte, so there is no terminator. The row must then hold
  // exactly the 52 characters of the field and nothing from the field behind it.
  std::memset(customer.name, 'N', sizeof customer.name);
  vs_versioninfo_t v = version;
  v.details.vs_versionlist_t_len = static_cast<u_int>(modules.size());
  v.details.vs_versionlist_t_val = modules.data();
  const std::vector<Row> offline = BuildRows(customer, v, std::nullopt);
  // 15 fixed rows plus one for each distinct module version: 15 + 2 = 17.
  ASSERT_EQ(offline.size(), 17u);
  EXPECT_EQ(offline[1].value, std::string(52, 'N'));
  EXPECT_EQ(offline[4].value, "40210 - Northport");
  EXPECT_EQ(offline[11], (Row{"SW release:", "R6.2 A", RowKind::Data}));
  EXPECT_EQ(offline[12].kind, RowKind::Separator);
  EXPECT_EQ(offline[13], (Row{"Software versions", " ", RowKind::Heading}));
  EXPECT_EQ(offline[14].label, "Details of SW version:");
  EXPECT_EQ(offline[15].value, "1.5");
  EXPECT_EQ(offline[16].value, "2.0");
  EXPECT_LT(strcasecmp(offline[15].label.c_str(), offline[16].label.c_str()), 0);

  const std::vector<Row> online = BuildRows(customer, v, system);
  // The 17 offline rows, two more in the system group and five in the TCP/IP group: 17 + 2 + 5 =
  // 24.
  ASSERT_EQ(online.size(), 24u);
  EXPECT_EQ(online[12], (Row{"Factory Settings, Basic Number:", "10", RowKind::Data}));
  EXPECT_EQ(online[14].kind, RowKind::Separator);
  // Derives the expected labels from the offline ones, which shows that going online only adds
  // rows. The two inserted at index 12 push the separator from 12 to 14; the TCP/IP group follows
  // at the end.
  EXPECT_EQ(labels(online), ([&] {
              std::vector<std::string> l = labels(offline);
              l.insert(l.begin() + 12, {"Factory Settings, Basic Number:", "Region / Language:"});
              l.insert(l.end(), {"Separator", "TCP/IP", "IP-Address", "subnet mask", "Standard Gateway"});
              return l;
            }()));
  EXPECT_EQ(online.back().value, "192.168.1.1");

  // The same type with two versions gives two rows, ordered by the version ignoring case.
  std::vector<vs_bg_version_t> two = {module(static_cast<vs_bgtyp_t>(1), "b2"), module(static_cast<vs_bgtyp_t>(1), "A9")};
  v.details.vs_versionlist_t_len = 2;
  v.details.vs_versionlist_t_val = two.data();
  const std::vector<Row> pair = BuildRows(customer, v, std::nullopt);
  ASSERT_EQ(pair.size(), 17u);
  EXPECT_EQ(pair[15].value, "A9");
  EXPECT_EQ(pair[16].value, "b2");
  // The length still says 2, but a null list must count as empty: only the 15 fixed rows remain.
  v.details.vs_versionlist_t_val = nullptr;
  EXPECT_EQ(BuildRows(customer, v, std::nullopt).size(), 15u);
}

// The folder lists what customerinfo_get and versioninfo_get answer; systeminfo_get is asked
// online only; folders alone read nothing; a failing read shows one error and lists nothing.
TEST_F(GeneralDataTest, FolderReadsTheService) {
  start(false);
  auto folder = make_folder();
  // Starts as a failure, so the S_OK below can only come from the enumeration.
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(items(folder.get(), &hr, shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(hr, S_OK);
  // Neither creating the folder nor asking it for subfolders has reached the service.
  EXPECT_EQ(server_->count("customerinfo_get"), 0u);
  const auto offline = items(folder.get());
  ASSERT_EQ(offline.size(), 17u);
  EXPECT_EQ(cell(folder.get(), offline[1], 1), "Halvorsen Logistics");
  EXPECT_EQ(cell(folder.get(), offline[6], 0), "Branch no.:");
  EXPECT_EQ(server_->count("systeminfo_get"), 0u);
  // Compares for column 1; the result 1 means that row 9 stands after row 2.
  EXPECT_EQ(shell::compare_result(folder->CompareIDs(1, offline[9].list(), offline[2].list())), 1);
  shell::STRRET name{};
  EXPECT_EQ(folder->GetDisplayNameOf(offline[1].list(), 0, &name), E_NOTIMPL);


  server_->answer<&ITelvo::versioninfo_get>(frvtools_test::E_ACCESSDENIED);
  // Drops the rows already read, so the next enumeration asks the service again and meets the new
  // answer.
  folder->InvalidateContent();
  // The expected message is set before the call that shows it, since the scripted host answers
  // while that call runs.
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(items(folder.get(), &hr).empty());
  EXPECT_EQ(hr, frvtools_test::E_ACCESSDENIED);
}

TEST_F(GeneralDataTest, OnlineFolderReadsTheSystemRecord) {
  start(true);
  auto folder = make_folder();
  const auto online = items(folder.get());
  ASSERT_EQ(online.size(), 24u);
  EXPECT_EQ(cell(folder.get(), online[23], 1), "192.168.1.1");
  // Enumerating and reading a cell share one read of the record.
  EXPECT_EQ(server_->count("systeminfo_get"), 1u);
}

// Headings are bold, separators rules, other rows plain; a stale item is E_FAIL.
TEST_F(GeneralDataTest, DrawingOfHeadingsAndSeparators) {
  start(false);
  auto folder = make_folder();
  const auto all = items(folder.get());
  ASSERT_EQ(all.size(), 17u);
  // One row of each kind: 0 is a heading, 7 a separator and 1 plain data. A heading reports a
  // changed font, a separator replaces the default drawing and plain data leaves it alone.
  struct Case {
    size_t row;
    int32_t weight;
    bool rule;
    intptr_t result;
  } cases[] = {{0, Ferovan::FW_BOLD, false, Ferovan::CDRF_NEWFONT},
               {7, 0, true, Ferovan::CDRF_SKIPDEFAULT},
               {1, 0, false, Ferovan::CDRF_DODEFAULT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Ferovan::NMLVCUSTOMDRAW draw;
    draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
    intptr_t result = Ferovan::CDRF_DODEFAULT;
    EXPECT_EQ(folder->OnCustomDraw(&draw, all[c.row].list(), &result), S_OK);
    EXPECT_EQ(draw.lfWeight, c.weight);
    EXPECT_EQ(draw.fDrawRule, c.rule);
    EXPECT_EQ(result, c.result);
  }
  // Copied before the content is dropped. Drawing does not read the rows again, so the old item
  // finds no row.
  const Ferovan::CPidl stale = all[15];
  folder->InvalidateContent();
  Ferovan::NMLVCUSTOMDRAW draw;
  draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
  intptr_t result = 0;
  EXPECT_EQ(folder->OnCustomDraw(&draw, stale.list(), &result), E_FAIL);
}

// Properties of a row announces the folder changed only after OK; from the folder's own menu
// after Cancel too. A missing dialog class is returned.
TEST_F(GeneralDataTest, PropertiesOpenTheSystemInformationDialog) {
  start(false);
  auto folder = make_folder();
  const auto all = items(folder.get());
  ASSERT_FALSE(all.empty());
  std::vector<int32_t> events;
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  // Opens Properties through the folder's own menu or through that of a row, and returns what the
  // command answers.
  auto run = [&](bool background) {
    ComPtr<shell::IContextMenu> menu;
    if (background) {
      EXPECT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
      // The modulo keeps the index inside the list: with 17 rows, 20 % 17 picks row 3.
      shell::LPCITEMIDLIST one[] = {all[20 % all.size()].list()};
      EXPECT_EQ(folder->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    }
    shell::CMINVOKECOMMANDINFO info{};
    // A small integer in place of a string pointer selects the command by its offset in the menu,
    // here 1.
    info.lpVerb = reinterpret_cast<const char*>(uintptr_t{1});
    return menu->InvokeCommand(&info);
  };
  EXPECT_EQ(run(false), REGDB_E_CLASSNOTREG);

  auto dialog = make_fake<FakeSystemInfoDialog>();
  dialog_registration_ = std::make_unique<FakeClassRegistration>(CLSID_FrvSystemInfoDialog, dialog->unknown());
  // S_FALSE stands for Cancel. The command itself still succeeds, and for a row no event follows.
  dialog->answer = S_FALSE;
  EXPECT_EQ(run(false), S_OK);
  EXPECT_TRUE(events.empty());
  dialog->answer = S_OK;
  EXPECT_EQ(run(false), S_OK);
  EXPECT_EQ(events.size(), 1u);
  dialog->answer = S_FALSE;
  EXPECT_EQ(run(true), S_OK);
  // The count is cumulative: one event from the row's OK and one from the folder menu's Cancel.
  EXPECT_EQ(events.size(), 2u);
  // Reserved comes before DoModal on the two runs from a row, but not on the run from the folder's
  // own menu.
  EXPECT_EQ(dialog->calls,
            (std::vector<std::string>{"Reserved", "DoModal", "Reserved", "DoModal", "DoModal"}));
  // The listener refers to the local events vector, so it has to go before the test returns.
  shell::remove_change_listener(cookie);
}

}  // namespace
