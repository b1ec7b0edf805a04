// The Q.SIG-IP folder over a fake service server of an online system: listing and columns,
// sorting by partner, New through the wizard class, Properties through the dialog class, and
// deleting with the lock cursor on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/search.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_dialogs.h"
#include "lines.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::S_FALSE;
using com::S_OK;
constexpr HRESULT kBroken = com::make_hresult(0x80040777);

template <size_t N>
void put_text(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}
uint32_t key(const vs_id_t& id) { return frvtools::id_value(id); }

vs_qsigipinfo_t connection(uint32_t id, unsigned bundle, const char* name, const char* partner) {
  vs_qsigipinfo_t r{};
  r.qsigipid = id_of(id);
  put_text(r.name.qsigipname, name);
  put_text(r.partner_ipaddr.ipaddr, partner);
  r.bg.typ = static_cast<vs_bgtyp_t>(1);
  r.bg.r = 1;
  r.bg.e = 5;
  r.ipbndlinfo.bndlnr = bundle;
  r.ipbndlinfo.vkr = VS_VERK_GEH_KOM_E;
  put_text(r.ipbndlinfo.eurornr.lkz.lkz, "49");
  put_text(r.ipbndlinfo.eurornr.natrnr.onkz.onkz, "89");
  put_text(r.ipbndlinfo.eurornr.natrnr.rnr.rnr, "700");
  r.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  return r;
}

class QsigipFolderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvlines::module_resources());
    online(8);
  }
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    if (folder_) folder_->InvalidateContent();
    folder_.reset();
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // An online system of `version` whose server lists `stored` in batches of `batch`.
  void online(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    registration_.reset();
    server_ = make_fake<FakeTelvo>(a);
    auto& s = *server_.get();
    s.answer<&ITelvo::OpenSession>(S_OK);
    s.answer<&ITelvo5::OpenSession2>(S_OK);
    s.answer<&ITelvo13::OpenSession3>(S_OK);
    s.answer<&ITelvo::CloseSession>(S_OK);
    s.on<&ITelvo5::qsigipsearch_begin>([this](vs_qsigipsearchfilter_t* f, vs_cookie_t** out) {
      EXPECT_EQ(f->qsigipsearch, VS_QSIGIPSEARCH_ALL);
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    s.on<&ITelvo5::qsigipsearch_next>([this](vs_qsigipsearch_next_arg_t* arg, vs_qsigipsearchinfolistinfo_t** out) {
      EXPECT_EQ(arg->n, 50u);
      std::vector<vs_qsigipinfo_t> batch;
      for (; next_ < stored.size() && batch.size() < 2; ++next_) batch.push_back(stored[next_]);
      auto* answer = task_copy(vs_qsigipsearchinfolistinfo_t{});
      auto* list = task_list<vs_qsigipinfolist_t>(batch);
      answer->qsigipinfolist = *list;
      com::CoTaskMemFree(list);
      answer->n = static_cast<unsigned>(batch.size());
      *out = answer;
      return S_OK;
    });
    s.on<&ITelvo5::qsigipsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    s.on<&ITelvo8::qsigipinfo2_get>([this](vs_id_t id, vs_qsigipinfo2_t** out) {
      for (const auto& r : stored)
        if (key(r.qsigipid) == key(id)) {
          vs_qsigipinfo2_t wide{};
          std::memcpy(static_cast<void*>(&wide), &r, sizeof r);
          *out = task_copy(wide);
          return S_OK;
        }
      return E_FAIL;
    });
    // The lock cursor: each poll answers the objects still waiting (`waiting` times one, then none).
    s.on<&ITelvo5::lock_begin>([this](vs_lock_begin_arg_t* arg, vs_cookie_t** out) {
      EXPECT_EQ(arg->btzus, VS_BTZUS_GESPERRT);
      EXPECT_EQ(arg->lockinfolist.vs_lockinfolist_t_len, 1u);
      if (arg->lockinfolist.vs_lockinfolist_t_len == 1) {
        EXPECT_EQ(arg->lockinfolist.vs_lockinfolist_t_val[0].obj, VS_LOCKOBJ_QSIGIP);
        locked.push_back(key(arg->lockinfolist.vs_lockinfolist_t_val[0].id));
      }
      polls_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    s.on<&ITelvo5::lock_next>([this](vs_lock_next_arg_t*, vs_lockinfolistinfo_t** out) {
      if (fail_lock_next) return kBroken;
      auto* answer = task_copy(vs_lockinfolistinfo_t{});
      if (waiting < 0 || polls_++ < waiting) {
        vs_lockinfo_t one{VS_LOCKOBJ_QSIGIP, {}, VS_LOCKTYPE_USUAL};
        auto* list = task_list<vs_lockinfolist_t>(std::vector<vs_lockinfo_t>{one});
        answer->lockinfolist = *list;
        com::CoTaskMemFree(list);
        answer->n = 1;
      }
      *out = answer;
      return S_OK;
    });
    s.on<&ITelvo5::lock_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    s.on<&ITelvo5::qsigip_delete>([this](vs_id_t id) {
      if (key(id) == refuse_delete) return kBroken;
      std::erase_if(stored, [&](const vs_qsigipinfo_t& r) { return key(r.qsigipid) == key(id); });
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  Ferovan::IFrvShellFolder* folder() {
    if (!folder_) {
      EXPECT_EQ(frvlines::CreateQsigipFolder(Ferovan::IFrvShellFolder::iid, folder_.put_void()), S_OK);
      folder_->InvalidateContent();
      com::ComPtr<shell::IPersistFolder> persist;
      folder_->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
      const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
      EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    }
    return folder_.get();
  }
  HRESULT list() {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = folder()->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  std::string cell(shell::LPCITEMIDLIST item, int column, int* image = nullptr) {
    char text[260] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT | (image ? Ferovan::LVIF_IMAGE : 0);
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(folder()->GetListViewItem(item, &it, 0), S_OK);
    if (image) *image = it.iImage;
    return text;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(item, 1));
    return out;
  }
  shell::LPCITEMIDLIST named(const std::string& name) {
    for (auto* item : items_)
      if (cell(item, 1) == name) return item;
    ADD_FAILURE() << name;
    return nullptr;
  }
  HRESULT invoke(std::vector<shell::LPCITEMIDLIST> items, unsigned id) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = folder()->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(),
                                         shell::IContextMenu::iid, nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(id - 0x8000);
    return menu->InvokeCommand(&info);
  }
  HRESULT invoke_background(unsigned id) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = folder()->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(id - 0x8000);
    return menu->InvokeCommand(&info);
  }
  // The lock and delete calls made, in order.
  std::vector<std::string> lock_calls() const {
    std::vector<std::string> out;
    for (const auto& c : server_->calls())
      if (c.name.starts_with("lock_") || c.name == "qsigip_delete") out.push_back(c.name);
    return out;
  }

  ui::ScriptedHost host;
  std::vector<vs_qsigipinfo_t> stored;
  std::vector<uint32_t> locked;
  int waiting = 0;  // polls that still report a waiting object; -1: every poll
  bool fail_lock_next = false;
  uint32_t refuse_delete = 0;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  std::vector<shell::LPITEMIDLIST> items_;

 private:
  size_t next_ = 0;
  int polls_ = 0;
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
};

TEST_F(QsigipFolderTest, ConnectionsAreListedWithTheirColumns) {
  stored = {connection(1, 4, "Branch", "10.1.0.1"), connection(2, 5, "Head", "10.0.0.2"),
            connection(3, 6, "Depot", "192.168.0.1")};
  stored[0].anzbelkz = 2;
  put_text(stored[0].arrbelkz[0].tlnrnr, "82");
  put_text(stored[0].arrbelkz[1].tlnrnr, "81");
  ASSERT_EQ(list(), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"Branch", "Head", "Depot"}));
  int image = -1;
  std::vector<std::string> row = {cell(items_[0], 0, &image)};
  for (int c = 1; c < 8; ++c) row.push_back(cell(items_[0], c));
  EXPECT_EQ(row[0], "Q.SIG-IP (4)");
  EXPECT_EQ(row[1], "Branch");
  EXPECT_EQ(row[2], "81,82") << "the codes in hexadecimal order";
  EXPECT_NE(row[3].find("700"), std::string::npos) << row[3];
  EXPECT_EQ(row[4], "WC1 (F: 1/S: 5)");
  EXPECT_EQ(row[5], "10.1.0.1");
  EXPECT_FALSE(row[6].empty() || row[7].empty());
  EXPECT_EQ(image, 1);
  EXPECT_EQ(cell(items_[1], 2), "") << "no access code";
  char title[64] = {};
  Ferovan::LVCOLUMNA column{};
  column.pszText = title;
  column.cchTextMax = sizeof title;
  ASSERT_EQ(folder()->GetListViewColumn(5, &column), S_OK);
  EXPECT_STREQ(title, "Partner");
  EXPECT_EQ(folder()->GetListViewColumn(8, &column), S_FALSE);
}

// Sorting by partner reads each record from the service once; dotted addresses by value, then
// the other texts.
TEST_F(QsigipFolderTest, PartnersSortByAddressValueAndOtherTextsLast) {
  stored = {connection(1, 1, "a", "192.168.0.1"), connection(2, 2, "b", "10.1.0.1"), connection(3, 3, "c", "partner"),
            connection(4, 4, "d", "10.0.0.2")};
  ASSERT_EQ(list(), S_OK);
  auto cmp = [&](const char* x, const char* y) {
    return static_cast<int16_t>(folder()->CompareIDs(5, named(x), named(y)) & 0xFFFF);
  };
  EXPECT_EQ(cmp("d", "b"), -1);
  EXPECT_EQ(cmp("b", "a"), -1);
  EXPECT_EQ(cmp("a", "d"), 1);
  EXPECT_EQ(cmp("c", "a"), 1);
  EXPECT_EQ(cmp("a", "c"), -1);
  EXPECT_EQ(cmp("c", "c"), 0);
  EXPECT_EQ(server_->count("qsigipinfo2_get"), 4u);
  EXPECT_EQ(folder()->CompareIDs(8, named("a"), named("b")), com::E_INVALIDARG);
}

// Each way a delete can go: the lock cursor is ended whenever lock_begin answered, and the
// connection is deleted only once it is barred; the polls wait a few milliseconds, then twice as
// long each time.
TEST_F(QsigipFolderTest, DeleteBarsFirstAndEndsTheLockOnEveryPath) {
  const struct {
    const char* what;
    int waiting;
    bool fail_next;
    bool refuse;
    HRESULT result;
    std::vector<std::string> calls;
    bool gone;
    int64_t waited_ms;
  } cases[] = {
      {"barred at once", 0, false, false, S_OK, {"lock_begin", "lock_next", "lock_end", "qsigip_delete"}, true, 0},
      {"barred after three polls", 3, false, false, S_OK, {"lock_begin", "lock_next", "lock_next", "lock_next", "lock_next", "lock_end", "qsigip_delete"}, true, 5 + 10 + 20},
      {"a poll fails", 0, true, false, kBroken, {"lock_begin", "lock_next", "lock_end"}, false, 0},
      {"the delete fails", 0, false, true, kBroken, {"lock_begin", "lock_next", "lock_end", "qsigip_delete"}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stored = {connection(1, 4, "Branch", "10.1.0.1")};
    waiting = c.waiting;
    fail_lock_next = c.fail_next;
    refuse_delete = c.refuse ? 1 : 0;
    folder()->InvalidateContent();
    ASSERT_EQ(list(), S_OK);
    server_->clear_calls();
    host.expect_message("Do you really want to delete the Q.SIG-IP entry 4?", ui::IDYES);
    if (c.result != S_OK) host.expect_message("", ui::IDOK);
    const int64_t before = host.virtual_clock().now_ms();
    EXPECT_EQ(invoke({items_[0]}, frvlines::ID_QSIGIP_DELETE), c.result);
    EXPECT_EQ(host.virtual_clock().now_ms() - before, c.waited_ms);
    EXPECT_EQ(lock_calls(), c.calls);
    EXPECT_EQ(stored.empty(), c.gone);
    ASSERT_EQ(list(), S_OK);
    EXPECT_EQ(items_.empty(), c.gone);
  }
}

// A connection that stays in use: the poll ends at its bound on the host's clock, the cursor is
// ended, the person is told, and nothing is deleted.
TEST_F(QsigipFolderTest, AConnectionThatStaysInUseIsNotDeleted) {
  stored = {connection(1, 4, "Branch", "10.1.0.1")};
  waiting = -1;
  ASSERT_EQ(list(), S_OK);
  server_->clear_calls();
  const int64_t before = host.virtual_clock().now_ms();
  host.expect_message("Do you really want to delete", ui::IDYES).expect_message("is in use", ui::IDOK);
  EXPECT_EQ(invoke({items_[0]}, frvlines::ID_QSIGIP_DELETE), Ferovan::kLockPollTimeout);
  const auto calls = lock_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "lock_end");
  EXPECT_EQ(server_->count("qsigip_delete"), 0u);
  EXPECT_GT(host.virtual_clock().now_ms() - before, 0) << "the polls waited on the virtual clock";
  EXPECT_EQ(stored.size(), 1u);
}

// Two entries whose second cannot be deleted: the first is gone, the second stays; No deletes
// nothing; a server without ITelvo5 lists and deletes nothing.
TEST_F(QsigipFolderTest, DeletingSeveralStopsAtTheFirstFailure) {
  stored = {connection(1, 4, "Branch", "10.1.0.1"), connection(2, 5, "Head", "10.0.0.2")};
  ASSERT_EQ(list(), S_OK);
  host.expect_message("these 2 Q.SIG-IP entries?", ui::IDNO);
  EXPECT_EQ(invoke({items_[0], items_[1]}, frvlines::ID_QSIGIP_DELETE), S_OK);
  EXPECT_EQ(server_->count("lock_begin"), 0u);
  refuse_delete = 2;
  host.expect_message("these 2 Q.SIG-IP entries?", ui::IDYES).expect_message("", ui::IDOK);
  EXPECT_EQ(invoke({items_[0], items_[1]}, frvlines::ID_QSIGIP_DELETE), kBroken);
  EXPECT_EQ(locked, (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(key(stored[0].qsigipid), 2u);

  folder()->InvalidateContent();
  folder_.reset();
  online(4);
  ASSERT_EQ(list(), S_OK);
  EXPECT_TRUE(items_.empty());
}

// New runs the wizard class; what it made joins the list. Cancel leaves the list as it was.
TEST_F(QsigipFolderTest, NewAddsTheConnectionTheWizardMade) {
  stored = {connection(1, 4, "Branch", "10.1.0.1")};
  ASSERT_EQ(list(), S_OK);
  auto wizard = make_fake<FakeFrvQsigipWizard>();
  FakeClassRegistration registered(FakeFrvQsigipWizard::clsid, wizard->unknown());
  wizard->answer<&Ferovan::IFrvQsigipWizard::DoModal>(S_FALSE);
  EXPECT_EQ(invoke_background(frvlines::ID_QSIGIP_NEW), S_FALSE);
  EXPECT_EQ(wizard->count("GetData2"), 0u);
  wizard->answer<&Ferovan::IFrvQsigipWizard::DoModal>(S_OK);
  wizard->on<&Ferovan::IFrvQsigipWizard::GetData2>([](vs_qsigipinfo2_t** out) {
    vs_qsigipinfo2_t r{};
    r.qsigipid = id_of(9);
    put_text(r.name.qsigipname, "New");
    r.ipbndlinfo.bndlnr = 12;
    *out = task_copy(r);
    return S_OK;
  });
  std::vector<int32_t> events;
  const uint32_t cookie = shell::add_change_listener([&](int32_t e, uint32_t, const void*, const void*) { events.push_back(e); });
  EXPECT_EQ(invoke_background(frvlines::ID_QSIGIP_NEW), S_OK);
  shell::remove_change_listener(cookie);
  EXPECT_EQ(events, std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)});
  com::ComPtr<shell::IEnumIDList> e;
  ASSERT_EQ(folder()->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
  std::vector<std::string> listed;
  shell::LPITEMIDLIST item = nullptr;
  com::ULONG got = 0;
  while (e->Next(1, &item, &got) == S_OK) {
    listed.push_back(cell(item, 0));
    com::CoTaskMemFree(item);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Q.SIG-IP (4)", "Q.SIG-IP (12)"}));
}

// Properties hands the dialog ids (interface 8 on) or records (below), and keeps the records it
// returns, refreshing only the changed row.
TEST_F(QsigipFolderTest, PropertiesHandTheDialogIdsOrRecordsAndKeepItsAnswer) {
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    folder_.reset();  // a folder keeps the system it was made on
    online(version);
    stored = {connection(1, 4, "Branch", "10.1.0.1"), connection(2, 5, "Head", "10.0.0.2")};
    folder()->InvalidateContent();
    ASSERT_EQ(list(), S_OK);
    auto dialog = make_fake<FakeFrvQsigipDialog>();
    FakeClassRegistration registered(FakeFrvQsigipDialog::clsid, dialog->unknown());
    std::vector<uint32_t> handed;
    dialog->on<&Ferovan::IFrvQsigipDialog::SetIds>([&](const vs_id_t* ids, int32_t n) {
      for (int32_t i = 0; i < n; ++i) handed.push_back(key(ids[i]));
      return S_OK;
    });
    dialog->on<&Ferovan::IFrvQsigipDialog::SetData2>([&](const vs_qsigipinfo2_t* r, Ferovan::LPCITEMIDLIST const*, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) handed.push_back(key(r[i].qsigipid) + 100);
      return S_OK;
    });
    dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
    dialog->on<&Ferovan::IFrvQsigipDialog::GetData2>([](vs_qsigipinfo2_t** out, uint32_t* n) {
      vs_qsigipinfo2_t r{};
      r.qsigipid = id_of(2);
      put_text(r.name.qsigipname, "Renamed");
      *out = task_copy(r);
      *n = 1;
      return S_OK;
    });
    std::vector<int32_t> events;
    const uint32_t cookie = shell::add_change_listener([&](int32_t e, uint32_t, const void*, const void*) { events.push_back(e); });
    EXPECT_EQ(invoke({named("Head")}, frvlines::ID_QSIGIP_PROPERTIES), S_OK);
    shell::remove_change_listener(cookie);
    EXPECT_EQ(handed, std::vector<uint32_t>{version < 8 ? 102u : 2u});
    EXPECT_EQ(events, std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEITEM)});
    EXPECT_EQ(names(), (std::vector<std::string>{"Branch", "Renamed"}));
  }
}

}  // namespace
