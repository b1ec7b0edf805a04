// The internal SIP folders over a fake service server of an online system: the root's children
// (the permission, the registered classes), the user and group caches with their bounded texts
// and orders, and the menus with the fake dialog and wizard classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_dialogs.h"
#include "localusers.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "record_values.h"
#include "sip_server.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::E_FAIL;
using com::S_FALSE;
using com::S_OK;

// A text of exactly N characters leaves the field without a terminator. The tests use this on
// purpose, with 32 characters for a SIP id and 16 for a group name, to check that the folders stop
// at the field's end.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The user name is derived from the number: user(1, "10") is called "user10", the text the delete
// question is expected to contain. The other values are fixed, so two users differ just in id,
// number, SIP id and user name.
vs_sipuserinfo_t user(uint32_t id, const std::string& number, const std::string& sipid = "sip") {
  vs_sipuserinfo_t u{};
  u.id = id_of(id);
  fill(u.rnr.tlnrnr, number);
  fill(u.sipid.name, sipid);
  fill(u.username.name, "user" + number);
  fill(u.usergroupname.tlnname, "Group");
  u.rea = {1, 2, 3};
  u.cri = 2;
  u.maxreg = 3;
  u.curreg = 1;
  u.maxcalls = 9;
  u.lockstate = VS_BTZUS_NICHT_GESPERRT;
  return u;
}

// The bg pair of 1 and 7 is what the group folder's column 2 is expected to show as "1/7".
vs_sipusergroupinfo_t group(uint32_t id, const std::string& name) {
  vs_sipusergroupinfo_t g{};
  g.id = id_of(id);
  fill(g.name.tlnname, name);
  fill(g.domain.domainname, "sip.example");
  g.minregtime = 60;
  g.maxregtime = 3600;
  g.bg.r = 1;
  g.bg.e = 7;
  return g;
}

// This class gets registry entries and nothing else: no object is registered for it, so the root
// has to list it from the registry alone.
const com::CLSID kProbe = com::make_guid("0BADF00D-0000-4000-8000-00000000C0DE");

// Gives each test an in-memory registry, a scripted host for dialogs and a fake server of version
// 15. The server's handlers read `users` and `groups` when they are called, so a test fills these
// vectors before listing a folder. Item lists obtained through list() belong to the fixture.
class LocalUsersTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The options cache is reset after the switch to the memory store, so that values read in an
    // earlier test are not carried into this one.
    reg::testing::use_memory_store();
    reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvlocalusers::module_resources());
    // Version 15 is the default; a test that needs another version or other rights calls online()
    // again.
    online(15);
  }
  void TearDown() override {
    // The listener goes first because it writes into this fixture's `events`. The module's own
    // state is reset while the fake server and its registration still exist, and these are
    // released after it.
    if (listener_) shell::remove_change_listener(listener_);
    free_items();
    frvlocalusers::testing::reset_state();
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Puts a new fake server of version `chain` in place and may be called repeatedly within a test.
  // Versions count from 1 while the release table is indexed from 0, so 15 reads entry 14.
  void online(int chain, uint32_t perm2 = 0xFFFFFFFF) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(chain - 1), release), S_OK);
    // The previous server's registration is dropped before its object is replaced, and the cached
    // permissions with it. Without the latter, a second call with another `perm2` could still be
    // judged by the first one's rights.
    registration_.reset();
    frvtools::testing::reset_permission_cache();
    TelvoAnswers a;
    // The version is split at 10: 15 gives chain 10 and later 15, 12 gives 10 and 12, while 10
    // gives 10 and 0, a server without the later interfaces.
    a.chain = chain < 10 ? chain : 10;
    a.later = chain > 10 ? chain : 0;
    server_ = make_fake<FakeTelvo>(a);
    localusers_test::serve_sessions(*server_.get(), perm2);
    // Records the filter's kind and rewinds `next_`, so each new search starts from the first user
    // again. The position lives in the fixture and not in the cursor, so two user searches cannot
    // be interleaved.
    server_->on<&ITelvo11::sipusersearch_begin>([this](vs_sipusersearchfilter_t* f, vs_cookie_t** out) {
      user_kind = f->kind;
      next_ = 0;
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo11::sipusersearch_next>(
        [this](vs_cookie_t*, unsigned n, vs_sipusersearchinfolistinfo_t** out) {
          std::vector<vs_sipuserinfo_t> batch;
          // At most `n` users go out per call, continuing where the last call stopped. Once
          // `users` is used up the batch is empty, which tells the reader that the search is over.
          for (; next_ < users.size() && batch.size() < n; ++next_) batch.push_back(users[next_]);
          auto* answer = task_copy(vs_sipusersearchinfolistinfo_t{});
          auto* list = task_list<vs_sipuserinfolist_t>(batch);
          // The assignment hands the array over to the answer, so just the outer structure is
          // freed here; freeing the array too would leave the receiver with a dangling pointer.
          answer->sipuserinfolist = *list;
          com::CoTaskMemFree(list);
          return *out = answer, S_OK;
        });
    server_->answer<&ITelvo11::sipusersearch_end>(S_OK);
    // The vector is passed by address because the tests fill it after SetUp has already called
    // online().
    localusers_test::serve_group_search(*server_.get(), &groups);
    // A deletion is merely recorded: `users` and `groups` keep their records, so a fresh search
    // would return the deleted ones again.
    server_->on<&ITelvo11::sipuser_delete>([this](vs_id_t id) {
      deleted.push_back(frvtools::id_value(id));
      return S_OK;
    });
    server_->on<&ITelvo11::sipusergroup_delete>([this](vs_id_t id) {
      deleted.push_back(frvtools::id_value(id));
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    // The class id is asked for after the system has been put online, and the fake is registered
    // under whatever id comes back.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  com::ComPtr<Ferovan::IFrvShellFolder> root() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvlocalusers::CreateSipInternFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    // Content is invalidated so that the listing is built anew from the current fake server and
    // registry, also when a test makes several roots.
    f->InvalidateContent();
    com::ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  // The child folder of `kind`, reached as the user goes: bound from the root's item.
  com::ComPtr<Ferovan::IFrvShellFolder> child(uint32_t kind) {
    // The item is needed just for the bind and is freed right after it. When the bind fails the
    // test is marked failed and a null pointer is returned, so callers that cannot go on without a
    // folder assert on it.
    auto r = root();
    shell::LPITEMIDLIST item = frvlocalusers::MakeRootItem(kind, com::CLSID{});
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(r->BindToObject(item, nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    com::CoTaskMemFree(item);
    if (f) f->InvalidateContent();
    return f;
  }

  void free_items() {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
  }
  // Frees the items of the previous listing first, so pointers taken from `items_` do not survive
  // another call. On a failed enumeration `items_` stays empty and the error is passed on.
  HRESULT list(Ferovan::IFrvShellFolder* f, uint32_t flags) {
    free_items();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = f->EnumObjects(0, flags, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column) {
    char text[260] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    return text;
  }
  // Goes through the items of the last list() call, so `f` must be the folder that was listed
  // then.
  std::vector<std::string> column(Ferovan::IFrvShellFolder* f, int c) {
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(f, item, c));
    return out;
  }
  // A comparison's result sits in the low 16 bits of the HRESULT as a signed number: 0xFFFF
  // becomes -1. Error codes are cut away with the upper half, so the tests for a refused column
  // call CompareIDs directly.
  static int order(Ferovan::IFrvShellFolder* f, int column, shell::LPCITEMIDLIST a, shell::LPCITEMIDLIST b) {
    return static_cast<int16_t>(f->CompareIDs(column, a, b) & 0xFFFF);
  }
  com::ComPtr<shell::IContextMenu> menu(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items) {
    com::ComPtr<shell::IContextMenu> m;
    EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid, nullptr,
                               m.put_void()),
              S_OK);
    return m;
  }
  // The verb is the command's offset from 0x8000, the first id, packed into the string pointer as
  // an integer resource. InvokeCommand is called without a QueryContextMenu before it.
  static HRESULT run(shell::IContextMenu* m, unsigned id) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(id - 0x8000);
    return m->InvokeCommand(&info);
  }
  // E_FAIL stands for a menu that could not be had; otherwise the command's own result is passed
  // on, which the tests compare exactly.
  HRESULT invoke(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned id) {
    auto m = menu(f, std::move(items));
    return m ? run(m.get(), id) : E_FAIL;
  }
  // CreateViewObject yields the menu of the folder's background, where "New..." lives, as against
  // GetUIObjectOf for the items.
  HRESULT background(Ferovan::IFrvShellFolder* f, unsigned id) {
    com::ComPtr<shell::IContextMenu> m;
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, m.put_void());
    if (com::FAILED(hr)) return hr;
    return run(m.get(), id);
  }

  // Pairs of the event code and a three-character mark taken from the item it was announced for,
  // "sua" for a user and "sug" for a group, in the order of arrival.
  std::vector<std::pair<int32_t, std::string>> events;
  // Call it at most once per test, because `listener_` keeps a single registration for TearDown to
  // remove. Events from before the call are not recorded.
  uint32_t listen() {
    return listener_ = shell::add_change_listener([this](int32_t event, uint32_t, const void* item1, const void*) {
      const auto* last = static_cast<shell::LPCITEMIDLIST>(item1);
      // The announced list is a chain of items; the walk stops at the one before the terminator,
      // which has size 0. That last item is the record itself, and its mark starts behind the two
      // size bytes.
      for (auto* next = last; next && shell::item_cb(next); next = shell::next_item(next)) last = next;
      events.emplace_back(event, last ? std::string(reinterpret_cast<const char*>(last) + 2, 3) : "");
    });
  }

  // Declared before `scope_`, so the host outlives the scope that refers to it.
  ui::ScriptedHost host;
  std::vector<vs_sipuserinfo_t> users;
  std::vector<vs_sipusergroupinfo_t> groups;
  // Users and groups share this list, ids in the order of the server calls.
  std::vector<uint32_t> deleted;
  // 99 remains until a user search begins, so a test can tell that the server was not asked at
  // all.
  unsigned user_kind = 99;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::vector<shell::LPITEMIDLIST> items_;
  size_t next_ = 0;
  uint32_t listener_ = 0;
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
};

// ---- the root

TEST_F(LocalUsersTest, RootListsTheFixedFoldersByPermissionThenTheRegisteredClasses) {
  auto& s = reg::store();
  const std::string key = "CLSID\\" + com::guid_to_string(kProbe);
  s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string("Probe folder"));
  s.set_value(reg::Hive::ClassesRoot, key, "Description", reg::Value::string("Probes"));
  // The class is announced by a value whose name is its class id; the entries under CLSID supply
  // the texts.
  s.set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\SipInternFolders",
              com::guid_to_string(kProbe), reg::Value::string("Probe folder"));
  // 0xBFFFFFFF is the full mask with bit 30 cleared. The registered class does not depend on that
  // bit and stays.
  struct Case {
    uint32_t perm2;
    std::vector<std::string> names;
  } cases[] = {
      {0xFFFFFFFF, {"SIP user account group", "SIP user accounts", "Probe folder"}},
      {0xBFFFFFFF, {"Probe folder"}},  // the root's right withheld: both fixed folders go
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perm2);
    online(15, c.perm2);
    auto r = root();
    ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
    EXPECT_EQ(column(r.get(), 0), c.names);
    // the registered class reports the default attributes; the fixed ones are folders only
    com::ULONG attributes = 0xFFFFFFFF;
    // The registered class comes after the fixed folders, so the last item is the probe in both
    // cases, also when it is the sole one.
    shell::LPCITEMIDLIST last = items_.back();
    // All bits are set on the way in, so the value compared is what the folder left of them.
    EXPECT_EQ(r->GetAttributesOf(1, &last, &attributes), S_OK);
    EXPECT_EQ(attributes, 0xA8000000u);
  }
  // Sorting by name: equal first items, the shorter list first.
  online(15);
  auto r = root();
  ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
  // Up to "account" the two names agree; then a blank meets an "s", and the blank sorts first.
  EXPECT_EQ(order(r.get(), 0, items_[0], items_[1]), -1);
  EXPECT_EQ(order(r.get(), 1, items_[0], items_[1]), -1);  // "... account groups." before "... accounts."
  // An unknown column is an error and not a tie.
  EXPECT_EQ(r->CompareIDs(2, items_[0], items_[1]), com::E_INVALIDARG);
}

// ---- users

TEST_F(LocalUsersTest, UserFolderShowsWholeFieldsAndOrdersNumbersByTheirHexReading) {
  // The numbers are chosen so that text order and number order disagree: as text "10" comes before
  // "9", read as hexadecimal it is 16 and comes after it. The listing itself keeps the server's
  // order.
  users = {user(1, "10", std::string(32, 'x')), user(2, "9"), user(3, "#1")};
  auto f = child(frvlocalusers::kKindUsers);
  ASSERT_TRUE(f);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);  // folders only: nothing asked
  EXPECT_TRUE(items_.empty());
  // Still the initial 99: a request for folders alone must not start a search on the server.
  EXPECT_EQ(user_kind, 99u);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(user_kind, 1u);
  ASSERT_EQ(items_.size(), 3u);
  EXPECT_EQ(cell(f.get(), items_[0], 1), std::string(32, 'x'));  // no terminator, nothing read beyond
  EXPECT_EQ(cell(f.get(), items_[0], 4), "1/2/3/5");
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"10", "9", "#1"}));
  EXPECT_EQ(order(f.get(), 0, items_[1], items_[0]), -1);  // 9 before 10
  EXPECT_EQ(order(f.get(), 0, items_[2], items_[1]), -1);  // "#1" reads as 0
  // The names "user10" and "user9" differ and yet compare as equal, so sorting on this column
  // leaves the rows as they were.
  EXPECT_EQ(order(f.get(), 2, items_[0], items_[1]), 0);   // user names keep the list's order
  EXPECT_EQ(f->CompareIDs(9, items_[0], items_[1]), com::E_INVALIDARG);
}

TEST_F(LocalUsersTest, UserMenuOpensDeletesAndEdits) {
  users = {user(1, "10"), user(2, "11")};
  auto f = child(frvlocalusers::kKindUsers);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  // Listening starts after the listing, so `events` holds just what the menu commands announce.
  listen();

  // Properties is grayed for two users.
  {
    auto m = menu(f.get(), {items_[0], items_[1]});
    ui::Menu popup;
    // The first command id is 0x8000, so the entries carry their own ids and can be found by
    // ID_PROPERTIES unchanged.
    ASSERT_TRUE(com::SUCCEEDED(m->QueryContextMenu(popup, 0, 0x8000, 0xFFFF, 0)));
    ASSERT_TRUE(popup.find(frvlocalusers::ID_PROPERTIES));
    EXPECT_TRUE(popup.find(frvlocalusers::ID_PROPERTIES)->grayed);
  }

  // Open: the subscriber dialog with both ids.
  auto tln = make_fake<FakeTlnDialog>();
  // Declared after the fake it registers, so the registration is undone before the fake is
  // released.
  FakeClassRegistration tr(FakeTlnDialog::clsid, tln->unknown());
  std::vector<uint32_t> shown;
  // The ids are copied during the call, as the array belongs to the caller. Their order is kept,
  // and the test compares it with that of the selection.
  tln->on<&Ferovan::IFrvTlnDialog::ShowModal>([&](shell::HWND, uint32_t n, const vs_id_t* ids, int32_t) {
    for (uint32_t i = 0; i < n; ++i) shown.push_back(frvtools::id_value(ids[i]));
    return S_OK;
  });
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1]}, frvlocalusers::ID_OPEN), S_OK);
  EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2}));

  // Properties: a changed record replaces the cached one.
  auto dialog = make_fake<FakeFrvSipUserAccountDialog>();
  FakeClassRegistration dr(FakeFrvSipUserAccountDialog::clsid, dialog->unknown());
  // S_FALSE from the dialog means that nothing was changed. It is passed through as the command's
  // result, and no record is fetched: GetInfo has no handler yet at this point.
  dialog->answer<&Ferovan::IFrvSipUserAccountDialog::Init>(S_OK);
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlocalusers::ID_PROPERTIES), S_FALSE);
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  dialog->on<&Ferovan::IFrvSipUserAccountDialog::GetInfo>([](vs_sipuserinfo_t** out) {
    return *out = task_copy(user(1, "10", "changed")), S_OK;
  });
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlocalusers::ID_PROPERTIES), S_OK);
  // The folder is not listed again. The item from before the edit leads to the new text because
  // the cached record with id 1 was replaced.
  EXPECT_EQ(cell(f.get(), items_[0], 1), "changed");

  // Delete: No deletes nothing and answers S_FALSE; Yes deletes both after one question.
  host.expect_message("user10", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlocalusers::ID_USER_DELETE), S_FALSE);
  EXPECT_TRUE(deleted.empty());
  // One question covers both users, although the server gets a delete call for each.
  host.expect_message("these 2 SIP user accounts", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1]}, frvlocalusers::ID_USER_DELETE), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));
  // One update comes from the dialog that answered S_OK, none from the one that answered S_FALSE,
  // and the refused deletion leaves no trace either. The two deletions are announced one by one.
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{static_cast<int32_t>(shell::SHCNE_UPDATEITEM), "sua"},
                                                                  {static_cast<int32_t>(shell::SHCNE_DELETE), "sua"},
                                                                  {static_cast<int32_t>(shell::SHCNE_DELETE), "sua"}}));
}

// ---- groups

TEST_F(LocalUsersTest, GroupFolderColumnsAndAServerWithoutTheLaterInterface) {
  // The first name fills its 16-byte field without a terminator, and it precedes "Alpha" in the
  // server's order, so listing order and sorted order can be told apart.
  groups = {group(5, std::string(16, 'g')), group(6, "Alpha")};
  auto f = child(frvlocalusers::kKindGroups);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{std::string(16, 'g'), "Alpha"}));
  EXPECT_EQ(cell(f.get(), items_[0], 2), "1/7");
  EXPECT_EQ(order(f.get(), 0, items_[1], items_[0]), -1);
  // The two records differ in name but compare as equal on this column.
  EXPECT_EQ(order(f.get(), 3, items_[1], items_[0]), 0);

  online(10);  // a version-10 server: an empty folder and no message
  // The folder is bound again after the switch, so its content comes from the version-10 server
  // and not from the earlier listing.
  f = child(frvlocalusers::kKindGroups);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_TRUE(host.transcript().empty());
}

TEST_F(LocalUsersTest, GroupDeleteAnswersOkForNoAndAnnouncesRemovedDirectories) {
  groups = {group(5, "A"), group(6, "B")};
  auto f = child(frvlocalusers::kKindGroups);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  listen();
  host.expect_message("group A?", ui::IDNO);
  // Unlike the user folder, which answers S_FALSE here, the group folder reports S_OK for No. The
  // result alone therefore does not tell whether anything was deleted; the empty `deleted` does.
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlocalusers::ID_GROUP_DELETE), S_OK);
  EXPECT_TRUE(deleted.empty());
  host.expect_message("these 2 SIP user account groups", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1]}, frvlocalusers::ID_GROUP_DELETE), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{5, 6}));
  // Groups are announced with the event for removed directories where users get the one for
  // deleted items, and again there is one event per record.
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{static_cast<int32_t>(shell::SHCNE_RMDIR), "sug"},
                                                                  {static_cast<int32_t>(shell::SHCNE_RMDIR), "sug"}}));
}

// "New..." answers S_OK once the wizard ran (also when it was cancelled); a created record is
// added and announced.
TEST_F(LocalUsersTest, NewAnswersOkAfterTheWizardInBothFolders) {
  auto uw = make_fake<FakeFrvSipUserAccountWizard>();
  FakeClassRegistration ur(FakeFrvSipUserAccountWizard::clsid, uw->unknown());
  auto gw = make_fake<FakeFrvSipUserAccountGroupWizard>();
  FakeClassRegistration gr(FakeFrvSipUserAccountGroupWizard::clsid, gw->unknown());
  // Three outcomes stay distinct: 7 means the wizard never ran, 99 that it got a null pointer, and
  // the expected 0 that it got a pointer to zero.
  uint32_t defaults = 7;
  uw->on<&Ferovan::IFrvSipUserAccountWizard::DoModal>([&](shell::HWND, const uint32_t* d) {
    defaults = d ? *d : 99;
    return S_FALSE;
  });
  gw->answer<&Ferovan::IFrvSipUserAccountGroupWizard::DoModal>(S_FALSE);
  auto users_folder = child(frvlocalusers::kKindUsers);
  auto groups_folder = child(frvlocalusers::kKindGroups);
  EXPECT_EQ(background(users_folder.get(), frvlocalusers::ID_USER_NEW), S_OK);
  EXPECT_EQ(defaults, 0u);
  EXPECT_EQ(background(groups_folder.get(), frvlocalusers::ID_GROUP_NEW), S_OK);
  // Each background menu takes just its own command: the user folder's "New..." is refused by the
  // group folder.
  EXPECT_EQ(background(groups_folder.get(), frvlocalusers::ID_USER_NEW), com::E_INVALIDARG);

  // From here on the wizards answer S_OK, so the folders fetch the new record through GetInfo.
  // Listening begins now, which leaves the cancelled runs out of `events`.
  listen();
  uw->answer<&Ferovan::IFrvSipUserAccountWizard::DoModal>(S_OK);
  uw->on<&Ferovan::IFrvSipUserAccountWizard::GetInfo>([](vs_sipuserinfo_t** out) {
    return *out = task_copy(user(40, "40")), S_OK;
  });
  gw->answer<&Ferovan::IFrvSipUserAccountGroupWizard::DoModal>(S_OK);
  gw->on<&Ferovan::IFrvSipUserAccountGroupWizard::GetInfo>([](vs_sipusergroupinfo_t** out) {
    return *out = task_copy(group(41, "New")), S_OK;
  });
  EXPECT_EQ(background(users_folder.get(), frvlocalusers::ID_USER_NEW), S_OK);
  EXPECT_EQ(background(groups_folder.get(), frvlocalusers::ID_GROUP_NEW), S_OK);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{static_cast<int32_t>(shell::SHCNE_CREATE), "sua"},
                                                                  {static_cast<int32_t>(shell::SHCNE_CREATE), "sug"}}));
  // `users` is empty in this test, so the single cached record can only be the one the wizard
  // delivered.
  EXPECT_EQ(frvlocalusers::CurrentUsers().size(), 1u);
}

// ---- the internal SIP sheet

class SipInternSheetTest : public LocalUsersTest {
 protected:
  // Both roads, the version-15 record and the short version-11 one, work on the same `stored`.
  // Call this after online(), which makes a new server without these handlers.
  void serve_settings() {
    server_->on<&ITelvo15::sipinterninfo3_get>([this](vs_sipinterninfo3_t** out) { return *out = task_copy(stored), S_OK; });
    server_->on<&ITelvo15::sipinterninfo3_set>([this](vs_sipinterninfo3_t* in, vs_sipinterninfo3_t** out) {
      // Counted before the refusal, so `sets` is the number of attempts and not of successful
      // writes.
      ++sets;
      if (refuse_set) return com::E_ACCESSDENIED;
      stored = *in;
      return *out = task_copy(stored), S_OK;
    });
    server_->on<&ITelvo11::sipinterninfo_get>([this](vs_sipinterninfo_t** out) {
      return *out = task_copy(stored.sipinterninfo2.sipinterninfo), S_OK;
    });
    server_->on<&ITelvo11::sipinterninfo_set>([this](vs_sipinterninfo_t* in, vs_sipinterninfo_t** out) {
      ++sets;
      // The short record cannot carry the rest, so the fake clears it: a roll-out group of 5 reads
      // as 0 after such a write.
      stored = {};
      stored.sipinterninfo2.sipinterninfo = *in;
      return *out = task_copy(*in), S_OK;
    });
  }
  // The script is queued before DoModal, which runs it and returns once the sheet has ended: S_OK
  // after an accepted OK, S_FALSE after Cancel.
  HRESULT open(const std::function<void(ui::PropertySheet&)>& script) {
    com::ComPtr<Ferovan::IFrvDialog> dialog;
    EXPECT_EQ(frvlocalusers::CreateSipInternDialog(nullptr, Ferovan::IFrvDialog::iid, dialog.put_void()), S_OK);
    host.expect_sheet("Properties of SIP internal", script);
    return dialog->DoModal(0);
  }
  static std::array<uint8_t, 16> digest_of(const vs_sipinterninfo3_t& r) {
    std::array<uint8_t, 16> d{};
    std::memcpy(d.data(), r.sipinterninfo2.sipinterninfo.rolloutpwdmd5.md5, 16);
    return d;
  }
  vs_sipinterninfo3_t stored{};
  int sets = 0;
  bool refuse_set = false;
};

TEST_F(SipInternSheetTest, RollOutNeedsAPasswordAndKeepsTheStoredDigestUntilOneIsTyped) {
  serve_settings();
  groups = {group(5, "A"), group(6, "B")};
  const auto empty = frvlocalusers::sipintern::Md5Of("");
  std::memcpy(stored.sipinterninfo2.sipinterninfo.rolloutpwdmd5.md5, empty.data(), 16);
  // The desk-phone page refuses OK without a firmware URL, so one is stored here to keep that
  // check out of a test about the password.
  frvlocalusers::sipintern::SetText(stored, 744, 256, "http://fw");
  // Roll-out on with both fields empty: refused on OK, the sheet stays and writes nothing.
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              EXPECT_EQ(sheet.page_count(), 2);
              auto& general = sheet.page(0);
              EXPECT_EQ(general.text(223), "");
              general.click(218);
              host.expect_message("You have to specify a password.", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              general.type(223, "geheim");
              general.type(224, "geheim");
              // Index 1 is the second group, B, whose id 6 is expected in the stored record below.
              general.select(203, 1);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  // One write in total: the refused OK did not reach the server.
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(stored.sipinterninfo2.sipinterninfo.rollout, 1u);
  EXPECT_EQ(digest_of(stored), frvlocalusers::sipintern::Md5Of("geheim"));
  EXPECT_EQ(frvtools::id_value(stored.sipinterninfo2.rolloutgroupid), 6u);
  // Opened again: the fields show the placeholder, and OK keeps the digest.
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              EXPECT_EQ(sheet.page(0).text(223).size(), 4u);
              EXPECT_NE(sheet.page(0).text(223), "geheim");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  // Had the placeholder been hashed on OK, the digest would now be that of the four characters.
  EXPECT_EQ(digest_of(stored), frvlocalusers::sipintern::Md5Of("geheim"));
}

TEST_F(SipInternSheetTest, AFailedWriteKeepsTheSheetOpen) {
  serve_settings();
  frvlocalusers::sipintern::SetText(stored, 744, 256, "http://fw");
  refuse_set = true;
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              // Some change is needed here, because OK on unchanged settings writes nothing and
              // the refusal would not be met.
              sheet.page(0).type(205, "http://image");
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              EXPECT_FALSE(sheet.ended());
              // The page stays marked as changed, so the typed value is not lost and OK could be
              // tried again.
              EXPECT_TRUE(sheet.page(0).modified());
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_EQ(sets, 1);
}

// Version 12: no group list or image URL, and the short record's write zeroes the rest.
TEST_F(SipInternSheetTest, TheVersion12RoadWritesOnlyRollOutAndDigest) {
  // The order matters: online() replaces the server, and the settings handlers must go onto the
  // new one.
  online(12);
  serve_settings();
  // A group id is stored although this version cannot show it, so that the clearing by the short
  // write becomes visible at the end.
  stored.sipinterninfo2.rolloutgroupid = id_of(5);
  stored.sipinterninfo2.sipinterninfo.rollout = 1;
  // Switched on and off again: the settings are as read, and OK writes nothing.
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              // This version has no desk-phone page, and the group list on the first page is
              // hidden.
              EXPECT_EQ(sheet.page_count(), 1);
              EXPECT_FALSE(sheet.page(0).ctl(203).visible);
              sheet.page(0).click(218);
              sheet.page(0).click(218);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(sets, 0);
  // Switched off: the short record's write.
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              sheet.page(0).click(218);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(stored.sipinterninfo2.sipinterninfo.rollout, 0u);
  // The 5 from the start has become 0, which proves that the write went through the short record.
  EXPECT_EQ(frvtools::id_value(stored.sipinterninfo2.rolloutgroupid), 0u);
}

// The desk-phone page: the firmware URL is needed even with LDAP off; "Factory Defaults" puts
// in the default firmware URL only.
TEST_F(SipInternSheetTest, DeskPhonePageNeedsAFirmwareUrlAndFactoryDefaultsSetOnlyIt) {
  serve_settings();
  // The defaults carry a second text besides the URL, so the test can tell whether the button
  // takes over more than it should.
  vs_sipinterninfo3_t defaults{};
  frvlocalusers::sipintern::SetText(defaults, 744, 256, "http://factory/fw");
  frvlocalusers::sipintern::SetText(defaults, 156, 32, "not this");
  server_->on<&ITelvo15::sipinterninfo3_default>([&](vs_sipinterninfo3_t** out) { return *out = task_copy(defaults), S_OK; });
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.select_page(1));
              auto& desk = sheet.page(1);
              // The stored URL is still blank, so the first OK is refused and the sheet stays open
              // for the rest of the script.
              host.expect_message("Please fill in this field.", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              desk.click(214);
              // The button puts the server's default into the page; it reaches the stored record
              // with the OK that follows.
              EXPECT_EQ(desk.text(216), "http://factory/fw");
              EXPECT_EQ(desk.text(207), "");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(frvlocalusers::sipintern::Text(stored, 744, 256), "http://factory/fw");
  EXPECT_EQ(frvlocalusers::sipintern::Text(stored, 156, 32), "");
  // Shown again and left with OK: the page marks itself changed when shown, but nothing differs
  // from the settings read, and nothing is written.
  EXPECT_EQ(open([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.select_page(1));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  // The one write is from the first time the sheet was open. The decision rests on comparing
  // settings, not on the page's changed mark.
  EXPECT_EQ(sets, 1);
}

}  // namespace
