// The active-feature folders as the browser meets them, over a FakeTelvo of interface versions
// 8 to 15: the root's items and binds, the object folders' rows, columns, texts, "all"
// switches and Properties, and the Central folder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "active.h"
#include "calls_dialog.h"
#include "ui/property_sheet.h"
#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/environment.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace active_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvactive;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace com = platform::com;

// A counted list block of the service: the length and the elements in task memory.
template <class List, class T>
void fill_list(List& list, const std::vector<T>& values) {
  // The binding takes the list apart by position, so one helper fills lists whose members have
  // different names. It needs a type of exactly two members, the length first.
  auto& [length, elements] = list;
  length = static_cast<u_int>(values.size());
  // One element more than needed is allocated, so that an empty list also gets a real block that
  // can be freed like any other.
  elements = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * (values.size() + 1)));
  if (!values.empty()) std::memcpy(static_cast<void*>(elements), values.data(), sizeof(T) * values.size());
}

// Fields not set here stay zero, which is "off" for the tri-states. rufzusch is the one next_batch
// looks at to tell active records. The pick-up display and ee_oad are on, so that a test can see
// when an older server has failed to deliver them.
vs_aktlmanrufeinfo2_t calls_record(uint32_t id, const char* rnr, vs_aktlmtyp_t type, bool active = true) {
  vs_aktlmanrufeinfo2_t r{};
  r.objectid = id_of(id);
  r.react.r = id;
  put(r.rnr.tlnrnr, rnr);
  put(r.name.tlnname, (std::string("Name ") + rnr).c_str());
  r.type = type;
  r.rufzusch = active ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  r.pickupdisplay.state = VS_TRISTATE_ON;
  r.ee_oad = VS_TRISTATE_ON;
  return r;
}

// Two zero bytes are the end mark of an item list, so this is the empty list, the place of a root
// folder.
const uint8_t kRootList[2] = {0, 0};
constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

class ActiveTest : public CoreTest {
 protected:
  // The memory store must be in place before a switch is read, or the user's registry would be
  // used. The three switches are statics that outlive a test, so each test resets them to "not
  // loaded, on".
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    platform::eventlog::testing::use_memory_log();
    for (ShowAll* flag : {&CallsShowAll(), &ProtectionShowAll(), &ForwardingShowAll()}) flag->reset();
    scope_ = std::make_unique<ui::HostScope>(host);
  }
  // The registration hands out the server and therefore goes before it; both go before the base
  // class takes down its own surroundings.
  void TearDown() override {
    scope_.reset();
    registration_.reset();
    server_.reset();
    platform::eventlog::testing::reset_eventlog_state();
    CoreTest::TearDown();
  }

  // An online system of interface version `version` whose server answers the active-feature
  // searches from the records below (only the active ones while "all" is off).
  void online(int version) {
    // The release table counts from 0, so interface version 10 is entry 9.
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers answers;
    // Versions up to 10 form one chain of interfaces, later ones are answered separately. Version
    // 9 gives chain 9 and nothing later, so ITelvo10 is refused; version 15 gives chain 10 and
    // later 15.
    answers.chain = version < 10 ? version : 10;
    answers.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(answers);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // One begin serves all three searches. It notes the "all" flag for next_batch and sets the
    // shared position back to 0, so two searches must not run at the same time.
    auto begin = [this](vs_bool_t all, vs_cookie_t** out) {
      all_asked.push_back(all == vs_bool_true);
      *out = task_copy(vs_cookie_t{});
      batch_ = 0;
      return S_OK;
    };
    server_->on<&ITelvo8::aktlmanrufesearch_begin>(begin);
    server_->on<&ITelvo8::aktlmschutzsearch_begin>(begin);
    server_->on<&ITelvo8::aktlmumltgsearch_begin>(begin);
    auto end = [](vs_cookie_t*) { return S_OK; };
    server_->on<&ITelvo8::aktlmanrufesearch_end>(end);
    server_->on<&ITelvo8::aktlmschutzsearch_end>(end);
    server_->on<&ITelvo8::aktlmumltgsearch_end>(end);
    server_->on<&ITelvo10::aktlmanrufesearch_next2>([this](vs_cookie_t*, unsigned n, vs_aktlmanrufeinfo2listinfo_t** out) {
      *out = task_copy(vs_aktlmanrufeinfo2listinfo_t{});
      fill_list((*out)->aktlmanrufeinfo2list, next_batch(calls, n));
      return S_OK;
    });
    // The older search cuts each record down to the part both types share. This works because the
    // older record is laid out exactly as the start of the newer one.
    server_->on<&ITelvo8::aktlmanrufesearch_next>([this](vs_cookie_t*, unsigned n, vs_aktlmanrufeinfolistinfo_t** out) {
      std::vector<vs_aktlmanrufeinfo_t> old;
      for (const auto& r : next_batch(calls, n)) {
        vs_aktlmanrufeinfo_t o;
        std::memcpy(&o, &r, sizeof o);
        old.push_back(o);
      }
      *out = task_copy(vs_aktlmanrufeinfolistinfo_t{});
      fill_list((*out)->aktlmanrufeinfolist, old);
      return S_OK;
    });
    // Only the inner record is sent, so the recording fields a test has set are lost on the way,
    // as with a server that does not know them.
    server_->on<&ITelvo8::aktlmschutzsearch_next>([this](vs_cookie_t*, unsigned n, vs_aktlmschutzinfolistinfo_t** out) {
      std::vector<vs_aktlmschutzinfo_t> old;
      for (const auto& r : next_batch(protection, n)) old.push_back(r.aktlmschutzinfo);
      *out = task_copy(vs_aktlmschutzinfolistinfo_t{});
      fill_list((*out)->aktlmschutzinfolist, old);
      return S_OK;
    });
    server_->on<&ITelvo15::aktlmschutzsearch_nextX>([this](vs_cookie_t*, unsigned n, vs_aktlmschutzinfoXlistinfo_t** out) {
      *out = task_copy(vs_aktlmschutzinfoXlistinfo_t{});
      fill_list((*out)->aktlmschutzinfoXlist, next_batch(protection, n));
      return S_OK;
    });
    server_->on<&ITelvo8::aktlmumltgsearch_next>([this](vs_cookie_t*, unsigned n, vs_aktlmumltginfolistinfo_t** out) {
      *out = task_copy(vs_aktlmumltginfolistinfo_t{});
      fill_list((*out)->aktlmumltginfolist, next_batch(forwarding, n));
      return S_OK;
    });
    // The record is found by its objectid alone; the other parts of the key are not compared. An
    // unknown id fails.
    server_->on<&ITelvo10::aktlmanrufeinfo2_get>([this](vs_aktlmid_t key, vs_aktlmanrufeinfo2_t** out) {
      for (const auto& r : calls)
        if (std::memcmp(&r.objectid, &key.objectid, sizeof key.objectid) == 0) return *out = task_copy(r), S_OK;
      return com::E_FAIL;
    });
    // Writes into the same vector the searches read, so a change made in a dialog shows in the
    // next listing. An id that is not found changes nothing and is still answered with true.
    server_->on<&ITelvo10::aktlmanrufeinfo2_set>([this](vs_aktlmanrufeinfo2_t* in, vs_bool_t** out) {
      for (auto& r : calls)
        if (std::memcmp(&r.objectid, &in->objectid, sizeof in->objectid) == 0) r = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // Both the failure switch and the settings are read at the time of the call, so a test can
    // change them between two listings.
    server_->on<&ITelvo8::aktlmzentreinstinfo_get>([this](vs_aktlmzentreinstinfo_t** out) {
      if (fail_central) return com::E_FAIL;
      *out = task_copy(central);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    // The server must exist by now, since the registration takes its interface pointer.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // A test may call online() several times; without clearing, a folder could show records read
    // from the previous server.
    CurrentCallsContainer().Clear();
    CurrentProtectionContainer().Clear();
    CurrentForwardingContainer().Clear();
  }

  // The next batch of at most `n` of `all` (only the active records while "all" is off: an
  // active record is one whose first tri-state feature field is on).
  template <class R>
  std::vector<R> next_batch(const std::vector<R>& all, unsigned n) {
    // The filter runs anew for each batch and batch_ counts within its result, so the records must
    // not change during a search. With 45 records and n = 20 the batches have 20, 20, 5 and 0
    // elements; the empty one ends the search.
    std::vector<R> chosen;
    for (const R& r : all) {
      vs_tristate_t first;
      if constexpr (std::is_same_v<R, vs_aktlmanrufeinfo2_t>) first = r.rufzusch;
      else if constexpr (std::is_same_v<R, vs_aktlmschutzinfoX_t>) first = r.aktlmschutzinfo.anklopfschutz;
      else first = r.umltgsofort.zustand;
      // Needs a begin before it, as back() on an empty vector is undefined. An indeterminate field
      // does not count as active.
      if (all_asked.back() || first == VS_TRISTATE_ON) chosen.push_back(r);
    }
    std::vector<R> out;
    for (size_t i = batch_; i < chosen.size() && out.size() < n; ++i) out.push_back(chosen[i]);
    batch_ += out.size();
    return out;
  }

  // Each call makes a new root and gives it the empty list as its place, so what one test step
  // does to a root does not reach the next.
  ComPtr<shell::IShellFolder> root() {
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(CreateRootFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(kRootList));
    return folder;
  }
  // The sub-folder of root item `id` (1014 .. 1017).
  ComPtr<shell::IShellFolder> sub(uint32_t id) {
    // The item is freed right after the bind, so the folder must not depend on the caller's list.
    // The payload size 4 must match the id, because ItemPayload checks the exact length.
    shell::LPITEMIDLIST item = MakeItem(kRootTag, &id, 4);
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(root()->BindToObject(item, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    shell::free_list(item);
    return folder;
  }
  // Enumerates `folder`; keeps the items (freed with the test) and answers them.
  std::vector<shell::LPCITEMIDLIST> list(shell::IShellFolder* folder, uint32_t flags = kAll) {
    ComPtr<shell::IEnumIDList> items;
    EXPECT_EQ(folder->EnumObjects(0, flags, items.put()), S_OK);
    std::vector<shell::LPCITEMIDLIST> out;
    // After a failed enumeration there is nothing to walk; the expectation above has already
    // reported it.
    if (!items) return out;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      // Ownership goes to the fixture, so the pointers answered here stay valid until the test
      // ends, even after the folder has been listed again.
      owned_.emplace_back(item);
      out.push_back(item);
    }
    return out;
  }
  // The buffer starts zeroed, so a cell the folder does not write reads as an empty text.
  std::string cell(shell::IShellFolder* folder, shell::LPCITEMIDLIST item, int column) {
    ComPtr<Ferovan::IFrvShellFolder> f;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, f.put_void());
    char text[256] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &lv, 0), S_OK);
    return text;
  }
  // Only the image is asked for, so no text buffer is needed.
  int image(shell::IShellFolder* folder, shell::LPCITEMIDLIST item) {
    ComPtr<Ferovan::IFrvShellFolder> f;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, f.put_void());
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_IMAGE;
    EXPECT_EQ(f->GetListViewItem(item, &lv, 0), S_OK);
    return lv.iImage;
  }
  std::vector<std::string> titles(shell::IShellFolder* folder) {
    ComPtr<Ferovan::IFrvShellFolder> f;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, f.put_void());
    std::vector<std::string> out;
    // The columns have no count to ask for; the first index that is refused ends the loop, and the
    // number of titles is the number of columns.
    for (int i = 0;; ++i) {
      char text[256] = {};
      Ferovan::LVCOLUMNA column{};
      column.pszText = text;
      column.cchTextMax = sizeof text;
      if (f->GetListViewColumn(i, &column) != S_OK) break;
      out.push_back(text);
    }
    return out;
  }
  // Runs command `command` (an id of base 0x8000) of the menu of `items`, or of the folder's own
  // menu for none.
  HRESULT invoke(shell::IShellFolder* folder, std::vector<shell::LPCITEMIDLIST> items, unsigned command) {
    // The two menus come from different calls: CreateViewObject gives the folder's own,
    // GetUIObjectOf the one for the selected items. A failure to get the menu is answered just
    // like a failure of the command.
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = items.empty() ? folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void())
                               : folder->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(),
                                                       shell::IContextMenu::iid, nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info;
    // A menu takes its commands as offsets from its first id, hence the base 0x8000 is subtracted.
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(command - 0x8000));
    return menu->InvokeCommand(&info);
  }
  // Whether "all" is ticked in the folder's own menu.
  bool all_ticked(shell::IShellFolder* folder) {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    ui::Menu m;
    EXPECT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 0x7FFF, 0)));
    // The menu was filled with 1 as its first id, so "all" stands at 1 plus its offset from
    // 0x8000.
    for (size_t i = 0; i < m.count(); ++i)
      if (m.at(i).id == 1 + ID_ALL - 0x8000) return m.at(i).checked;
    ADD_FAILURE() << "no item \"all\"";
    return false;
  }
  // Opened for reading, so that looking does not create anything. No value means the switch was
  // never stored, which a test must be able to tell from a stored 0.
  std::optional<uint64_t> stored(const char* key) {
    FrvRegistryKey product;
    if (com::FAILED(FrvOpenRegistry(KEY_READ, &product))) return std::nullopt;
    auto v = platform::registry::store().get_value(product.hive, platform::registry::join(product.path, key), "ShowAll");
    if (!v) return std::nullopt;
    return v->number;
  }
  static std::vector<platform::eventlog::Event> events() {
    std::vector<platform::eventlog::Event> log;
    platform::eventlog::log().read_all(&log);
    return log;
  }

  // What the server holds. The handlers read these vectors at each call, so a test may fill them
  // before or after online().
  std::vector<vs_aktlmanrufeinfo2_t> calls;
  std::vector<vs_aktlmschutzinfoX_t> protection;
  std::vector<vs_aktlmumltginfo_t> forwarding;
  // In the order of the Central rows: trunk barring of groups 1 and 2, then the switching of
  // groups 1 and 2.
  vs_aktlmzentreinstinfo_t central{VS_ZTRGDWSP_SPERREN, VS_ZTRGDWSP_FREIGEBEN, VS_ZTRGSCHALT_HOCH, VS_ZTRGSCHALT_AUFTRAG_5};
  bool fail_central = false;
  // One entry for each search begun, so the last one is the flag of the search now running.
  std::vector<bool> all_asked;
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;

 private:
  // Frees one item list. The move leaves the source empty, so when the vector grows and moves its
  // elements no list is freed twice; copying is ruled out by the declared move constructor.
  struct Freed {
    explicit Freed(shell::LPITEMIDLIST p) : item(p) {}
    Freed(Freed&& o) noexcept : item(o.item) { o.item = nullptr; }
    ~Freed() { if (item) shell::free_list(item); }
    shell::LPITEMIDLIST item;
  };
  std::vector<Freed> owned_;
  size_t batch_ = 0;
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

// ---- root

TEST_F(ActiveTest, TheRootListsItsFourFoldersInOrderAndBindsThem) {
  online(10);
  auto r = root();
  // The four entries are folders, so a listing that asks for non-folders alone must stay empty.
  EXPECT_TRUE(list(r.get(), shell::SHCONTF_NONFOLDERS).empty()) << "no items without folders asked for";
  auto items = list(r.get(), shell::SHCONTF_FOLDERS);
  ASSERT_EQ(items.size(), 4u);
  std::vector<std::string> names;
  for (size_t i = 0; i < items.size(); ++i) {
    names.push_back(cell(r.get(), items[i], 0));
    // The image index follows the position, 0 for Calls to 3 for Central.
    EXPECT_EQ(image(r.get(), items[i]), static_cast<int>(i));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Calls", "Protection and special functions", "Forwarding", "Central"}));
  EXPECT_EQ(cell(r.get(), items[3], 1), "Contains a description of the central settings.");
  // The root's own menu offers nothing: opening it where it is shown would show nothing.
  ComPtr<shell::IContextMenu> own;
  ASSERT_EQ(r->CreateViewObject(0, shell::IContextMenu::iid, own.put_void()), S_OK);
  ui::Menu offered;
  EXPECT_TRUE(com::SUCCEEDED(own->QueryContextMenu(offered, 0, 1, 0x7FFF, 0)));
  EXPECT_EQ(offered.count(), 0u);

  // The mask goes both ways: it names the attributes asked for and comes back with those the item
  // has. The folder bit stays, the browsable bit is cleared.
  com::ULONG asked = shell::SFGAO_FOLDER;
  EXPECT_EQ(r->GetAttributesOf(1, &items[0], &asked), S_OK);
  EXPECT_EQ(asked, shell::SFGAO_FOLDER);
  asked = shell::SFGAO_BROWSABLE;
  EXPECT_EQ(r->GetAttributesOf(1, &items[0], &asked), S_OK);
  EXPECT_EQ(asked, 0u);

  // Equal single items are equal; a deeper list after its own first item.
  EXPECT_EQ(r->CompareIDs(0, items[1], items[1]), shell::make_compare_result(0));
  EXPECT_EQ(r->CompareIDs(0, items[2], items[0]), shell::make_compare_result(1)) << "by name: Forwarding after Calls";
  // Tag and length are those of a proper root item, so it is the id itself that must be refused.
  uint32_t unknown = 999;
  shell::LPITEMIDLIST odd = MakeItem(kRootTag, &unknown, 4);
  ComPtr<shell::IShellFolder> none;
  EXPECT_EQ(r->BindToObject(odd, nullptr, shell::IShellFolder::iid, none.put_void()), E_FAIL);
  shell::free_list(odd);
}

// ---- object folders: columns, rows and texts

TEST_F(ActiveTest, ColumnsFollowTheInterfaceVersion) {
  // The steps in the counts are the later fields: calls gain three columns with version 10,
  // protection gains one with version 15, and forwarding stays at seven.
  struct Case {
    int version;
    uint32_t folder;
    size_t count;
    const char* last;
  } cases[] = {
      {8, IDS_CALLS, 9, "Exclude specifically from a hunt group"},
      {10, IDS_CALLS, 12, "Use the number of the A-subscriber's terminal."},
      {12, IDS_PROTECTION, 12, "Sysservice without PW"},
      {15, IDS_PROTECTION, 13, "Automatic recording"},
      {8, IDS_FORWARDING, 7, "Immediately fixed"},
      {15, IDS_FORWARDING, 7, "Immediately fixed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << " folder " << c.folder);
    // Replaces the server and the system of the previous case, so each case sees its own version.
    online(c.version);
    auto t = titles(sub(c.folder).get());
    ASSERT_EQ(t.size(), c.count);
    EXPECT_EQ(t.back(), c.last);
    EXPECT_EQ(t.front(), "Call No.");
  }
}

TEST_F(ActiveTest, AllOnListsEveryObjectAndTheSwitchesAreIndependent) {
  // Every third record is active: the indexes 0, 3, up to 42, which makes 15 of 45.
  for (uint32_t i = 0; i < 45; ++i) calls.push_back(calls_record(i + 1, std::to_string(2000 + i).c_str(), VS_AKTLMTYP_VUDARE, i % 3 == 0));
  online(10);
  // ShowAll = 1 stored by the user: every object, read in batches of 20.
  FrvRegistryKey product;
  ASSERT_EQ(FrvOpenRegistry(KEY_ALL_ACCESS, &product), S_OK);
  // Must be stored before the first listing, because a switch reads the registry once and then
  // answers from memory.
  platform::registry::store().create_key(product.hive, platform::registry::join(product.path, "AktLMAnr"));
  platform::registry::store().set_value(product.hive, platform::registry::join(product.path, "AktLMAnr"), "ShowAll",
                                        platform::registry::Value::dword(1));
  auto folder = sub(IDS_CALLS);
  EXPECT_EQ(list(folder.get()).size(), calls.size());
  EXPECT_EQ(server_->count("aktlmanrufesearch_next2"), 4u) << "20 + 20 + 5, then an empty batch";
  EXPECT_TRUE(all_ticked(folder.get()));

  // "all" off: only the active ones, the value stored, the other folders' switches untouched.
  EXPECT_EQ(invoke(folder.get(), {}, ID_ALL), S_OK);
  EXPECT_FALSE(all_ticked(folder.get()));
  // The same 45 records are still on the server; the smaller list comes from the flag passed to
  // the search.
  EXPECT_EQ(list(folder.get()).size(), 15u);
  EXPECT_EQ(all_asked.back(), false);
  EXPECT_EQ(stored("AktLMAnr"), 0u);
  // Reading a switch creates its key but no value; only toggling stores one.
  EXPECT_EQ(stored("AktLMSchutz"), std::nullopt);
  EXPECT_TRUE(ProtectionShowAll().get());
  EXPECT_TRUE(ForwardingShowAll().get());
  // A new process reads the stored value.
  CallsShowAll().reset();
  // reset() puts the switch back to on, so off can only have come from the registry.
  EXPECT_FALSE(CallsShowAll().get());
}

TEST_F(ActiveTest, AnOlderServerGivesUnavailablePickUpCells) {
  calls = {calls_record(1, "2011", VS_AKTLMTYP_VUDARE)};
  // Version 9 is the last one without ITelvo10, so the calls come through the older search and are
  // widened.
  online(9);
  auto folder = sub(IDS_CALLS);
  auto items = list(folder.get());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(server_->count("aktlmanrufesearch_next2"), 0u);
  const ObjectKey key = KeyBytes(KeyOf(calls[0]));
  const vs_aktlmanrufeinfo2_t kept = CurrentCallsContainer().record(key);
  // The server's record has the pick-up display and ee_oad on. Indeterminate here shows that they
  // were not delivered and did not turn into "off".
  EXPECT_EQ(kept.pickupdisplay.state, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(kept.pickupakustik.state, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(kept.ee_oad, VS_TRISTATE_INDETERMINATE);
  // This field lies in the part both records share, so its value arrives unchanged.
  EXPECT_EQ(kept.rufzusch, VS_TRISTATE_ON);
  EXPECT_EQ(cell(folder.get(), items[0], 3), "on");
}

TEST_F(ActiveTest, CellTextsOfTheObjectFolders) {
  auto key = calls_record(1, "2011", VS_AKTLMTYP_TASTE);
  key.infostruct.tatyp = static_cast<vs_tatyp_t>(3);
  put(key.infostruct.infornr.tlnrnr, "2099");
  // The count is 5 but only three numbers are filled in: the cell must show those three and the
  // dots without looking for more.
  key.sasanz = 5;
  for (int i = 0; i < 3; ++i) put(key.saslist[i].sasrnr.tlnrnr, std::to_string(70 + i).c_str());
  // The info number is left empty, so its place in the type text is empty too and two blanks stand
  // before the brackets.
  auto plain = calls_record(2, "2012", VS_AKTLMTYP_TASTEINPAR);
  plain.infostruct.tatyp = static_cast<vs_tatyp_t>(13);  // "virtual": no blank, no key letters
  plain.vertretung = VS_TRISTATE_ON;
  put(plain.vertretungrnr.tlnrnr, "2050");
  calls = {key, plain};
  vs_aktlmschutzinfoX_t p{};
  p.aktlmschutzinfo.objectid = id_of(3);
  p.aktlmschutzinfo.type = VS_AKTLMTYP_TASTE;
  p.aktlmschutzinfo.anklopfschutz = VS_TRISTATE_ON;
  p.aktlmschutzinfo.anrufschutz = {VS_ANRUFSCHUTZTYP_EXTERN, VS_TRISTATE_OFF};
  // Type and target are set while the state stays off. The second record differs in this state
  // alone, so the pair shows that the state decides whether the hotline cell is filled.
  p.aktlmschutzinfo.hotline.hotlinetyp = VS_HOTLINE_SOFORT;
  put(p.aktlmschutzinfo.hotline.zielrnr.zielrnr, "0301234");
  p.mitschneiden = VS_TRISTATE_ON;
  put(p.mitschneidenrnr.zielrnr, "777");
  vs_aktlmschutzinfoX_t hot = p;
  hot.aktlmschutzinfo.objectid = id_of(4);
  hot.aktlmschutzinfo.hotline.state = VS_TRISTATE_ON;
  protection = {p, hot};
  vs_aktlmumltginfo_t f{};
  f.objectid = id_of(5);
  f.umltgsofort = {VS_TRISTATE_ON, VS_VERBINDUNGSART_EXTERN, {}};
  put(f.umltgsofort.zielrnr.zielrnr, "0891");
  // A target is stored although the forwarding is off; the cell must stay empty all the same.
  f.umltgbbesetzt = {VS_TRISTATE_OFF, VS_VERBINDUNGSART_INTERN, {}};
  put(f.umltgbbesetzt.zielrnr.zielrnr, "2000");
  forwarding = {f};
  // Version 15 is needed for the recording number: below it, the last protection column would not
  // exist.
  online(15);

  auto c = sub(IDS_CALLS);
  auto ci = list(c.get());
  ASSERT_EQ(ci.size(), 2u);
  EXPECT_EQ(cell(c.get(), ci[0], 1), "key auf 2099 (MI)");
  EXPECT_EQ(cell(c.get(), ci[1], 1), "key in parallel connection auf  ()") << "a key type without blank: empty brackets";
  EXPECT_EQ(cell(c.get(), ci[0], 8), "70,71,72,...");
  EXPECT_EQ(cell(c.get(), ci[0], 4), "") << "secretarial function off";
  EXPECT_EQ(cell(c.get(), ci[1], 4), "2050");
  EXPECT_EQ(image(c.get(), ci[0]), 6);
  EXPECT_EQ(image(c.get(), ci[1]), 11);
  // Off (empty) sorts before a number.
  EXPECT_EQ(c->CompareIDs(4, ci[0], ci[1]), shell::make_compare_result(-1));

  auto s = sub(IDS_PROTECTION);
  auto si = list(s.get());
  ASSERT_EQ(si.size(), 2u);
  EXPECT_EQ(cell(s.get(), si[0], 3), "extern") << "the protection type whatever its state";
  EXPECT_EQ(cell(s.get(), si[0], 8), "") << "a hotline switched off";
  // The hotline's type and target are joined without a blank.
  EXPECT_EQ(cell(s.get(), si[1], 8), "immediately0301234");
  EXPECT_EQ(cell(s.get(), si[0], 12), "777");
  EXPECT_EQ(image(s.get(), si[0]), 6);

  auto u = sub(IDS_FORWARDING);
  auto ui_ = list(u.get());
  ASSERT_EQ(ui_.size(), 1u);
  EXPECT_EQ(cell(u.get(), ui_[0], 3), "External 0891");
  EXPECT_EQ(cell(u.get(), ui_[0], 5), "") << "forwarding on busy is off";
  // The folder has seven columns, 0 to 6. A column beyond them is an error even when an item is
  // compared with itself.
  EXPECT_EQ(u->CompareIDs(9, ui_[0], ui_[0]), E_INVALIDARG);
}

TEST_F(ActiveTest, WithoutTheLaterInterfaceProtectionRecordsHaveNoRecording) {
  vs_aktlmschutzinfoX_t p{};
  p.aktlmschutzinfo.objectid = id_of(3);
  p.aktlmschutzinfo.anklopfschutz = VS_TRISTATE_ON;
  // Recording is switched on at the server, so the indeterminate state expected below cannot
  // simply be a copy of what was there.
  p.mitschneiden = VS_TRISTATE_ON;
  put(p.mitschneidenrnr.zielrnr, "777");
  protection = {p};
  // Version 12 lies above the chain but below 15, so asking for ITelvo15 gives nothing and the
  // version 8 search is used.
  online(12);
  auto s = sub(IDS_PROTECTION);
  ASSERT_EQ(list(s.get()).size(), 1u);
  EXPECT_EQ(server_->count("aktlmschutzsearch_nextX"), 0u);
  const auto kept = CurrentProtectionContainer().record(KeyBytes(KeyOf(p)));
  EXPECT_EQ(kept.mitschneiden, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(frvtools::record_text(kept.mitschneidenrnr.zielrnr), "");
}

// ---- Properties

TEST_F(ActiveTest, PropertiesHandTheSelectedKeysToTheDialogAndRefresh) {
  calls = {calls_record(1, "2011", VS_AKTLMTYP_VUDARE), calls_record(2, "2012", VS_AKTLMTYP_VUDARE)};
  online(10);
  auto folder = sub(IDS_CALLS);
  auto items = list(folder.get());
  ASSERT_EQ(items.size(), 2u);

  // No dialog class: one creation event, the failure, and the rows kept.
  EXPECT_EQ(invoke(folder.get(), {items[1]}, ID_PROPERTIES), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(events().size(), 1u);
  // A dialog that could not be created must not throw away the records already read.
  EXPECT_TRUE(CurrentCallsContainer().filled());

  auto dialog = make_fake<FakeActLmAnrufeDialog>();
  FakeClassRegistration registered(FakeActLmAnrufeDialog::clsid, dialog->unknown());
  std::vector<std::string> numbers;
  dialog->on<&Ferovan::IFrvactivecallsdlg::DoModalForObjects>(
      [&](Ferovan::HWND, uint32_t count, const vs_aktlmid_t* ids, int32_t flag) {
        for (uint32_t i = 0; i < count; ++i) numbers.push_back(frvtools::record_text(ids[i].rnr.tlnrnr));
        // Any flag but 0 would turn the cancel into a failure, so the S_FALSE expected below also
        // checks the flag.
        return flag == 0 ? S_FALSE : E_FAIL;
      });
  // Cancel still reads the rows again (one search).
  const size_t searches = server_->count("aktlmanrufesearch_begin");
  // The second row is named first: the keys must reach the dialog in the order of the selection,
  // not of the list.
  EXPECT_EQ(invoke(folder.get(), {items[1], items[0]}, ID_PROPERTIES), S_FALSE);
  EXPECT_EQ(numbers, (std::vector<std::string>{"2012", "2011"}));
  EXPECT_EQ(server_->count("aktlmanrufesearch_begin"), searches + 1);
  // A failed dialog reads nothing again.
  dialog->answer<&Ferovan::IFrvactivecallsdlg::DoModalForObjects>(E_FAIL);
  EXPECT_EQ(invoke(folder.get(), {items[0]}, ID_PROPERTIES), E_FAIL);
  EXPECT_EQ(server_->count("aktlmanrufesearch_begin"), searches + 1);
}

// The user's road of the browser flow over the fake: Calls with "all" on, two system telephones,
// Properties, "Message without ringer" ticked and OK, then unticked; the records and the rows
// follow, the dialog being the module's own class.
TEST_F(ActiveTest, TwoTelephonesGetAMessageWithoutRingerThroughTheCallsDialog) {
  // The record between the two telephones is not selected. It must stay off in both rounds, which
  // shows that only the selected keys are changed.
  calls = {calls_record(1, "2011", VS_AKTLMTYP_VUDARE), calls_record(2, "2012", VS_AKTLMTYP_ANALOG),
           calls_record(3, "2013", VS_AKTLMTYP_VUDARE)};
  online(10);
  com::ComPtr<com::IUnknown> dialog;
  ASSERT_EQ(frvactivecallsdlg::CActLmAnrufeDialog::create(nullptr, com::IUnknown::iid, dialog.put_void()), S_OK);
  // The dialog is the module's real class, registered in place of an installed one, so its reads
  // and writes go through the server above.
  FakeClassRegistration registered(Ferovan::CLSID_ActLmAnrufeDialog, dialog.get());
  auto folder = sub(IDS_CALLS);
  // The second round starts from the state the first one left, so the same click now takes the
  // tick away.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    auto items = list(folder.get());
    ASSERT_EQ(items.size(), 3u);
    // The script runs when the command below opens the sheet, so it must be registered first.
    host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(frvactivecallsdlg::IDC_NUMBERS), "2011, 2013");
      page.click(frvactivecallsdlg::IDC_NO_RINGER);
      EXPECT_EQ(page.check_state(frvactivecallsdlg::IDC_NO_RINGER), on ? 1 : 0);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(invoke(folder.get(), {items[0], items[2]}, ID_PROPERTIES), S_OK);
    EXPECT_EQ(calls[0].messageohneton, on ? VS_TRISTATE_ON : VS_TRISTATE_OFF);
    EXPECT_EQ(calls[2].messageohneton, on ? VS_TRISTATE_ON : VS_TRISTATE_OFF);
    EXPECT_EQ(calls[1].messageohneton, VS_TRISTATE_OFF);
    // Listed again so that the cells come from the records as they are after the change. A feature
    // that is off shows a single blank, not an empty text.
    items = list(folder.get());
    EXPECT_EQ(cell(folder.get(), items[0], 6), on ? "on" : " ");
    EXPECT_EQ(cell(folder.get(), items[2], 6), on ? "on" : " ");
  }
}

// ---- Central

TEST_F(ActiveTest, CentralShowsFourRowsAndOpensTheSettingsDialog) {
  online(10);
  auto folder = sub(IDS_CENTRAL);
  auto items = list(folder.get());
  ASSERT_EQ(items.size(), 4u);
  std::vector<std::string> rows;
  for (auto* item : items) rows.push_back(cell(folder.get(), item, 0) + "|" + cell(folder.get(), item, 1) + "|" + cell(folder.get(), item, 2));
  // The rows are the four fields of central in their order; the first two share one description,
  // the last two another.
  EXPECT_EQ(rows, (std::vector<std::string>{"Group 1|DDI barring|barred", "Group 2|DDI barring|released",
                                            "Group 1|changing of trunk line access permission|switched up",
                                            "Group 2|changing of trunk line access permission|time task 5 at variant changing"}));
  EXPECT_EQ(folder->CompareIDs(2, items[3], items[0]), shell::make_compare_result(1)) << "the row order, any column";
  // The rows count from 0 to 3, so 4 is the first number outside. The item is otherwise well
  // formed, and comparing it must fail rather than give an order.
  uint32_t four = 4;
  shell::LPITEMIDLIST bad = MakeItem(kCentralTag, &four, 4);
  EXPECT_EQ(folder->CompareIDs(0, bad, items[0]), E_FAIL);
  shell::free_list(bad);

  // The settings dialog is no part of this system: the creation event and a box that says so,
  // nothing refreshed.
  host.expect_message("The dialog for the central settings is not installed on this computer", ui::IDOK);
  EXPECT_EQ(invoke(folder.get(), {}, ID_PROPERTIES), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(events().size(), 1u);
  // The one read is that of the listing above; the failed command has not asked the server again.
  EXPECT_EQ(server_->count("aktlmzentreinstinfo_get"), 1u);

  auto dialog = make_fake<FakeActLmZentralDialog>();
  FakeClassRegistration registered(FakeActLmZentralDialog::clsid, dialog->unknown());
  // No row has this number, so the check below fails if the dialog is never called.
  uint32_t row = 99;
  dialog->on<&Ferovan::IFrvActLmZentralDialog::DoModalForItem>([&](Ferovan::HWND, uint32_t item) {
    row = item;
    return S_OK;
  });
  // Two rows are selected but the dialog takes a single one: row 2 is handed over, as it comes
  // first in the selection.
  EXPECT_EQ(invoke(folder.get(), {items[2], items[0]}, ID_PROPERTIES), S_OK);
  EXPECT_EQ(row, 2u) << "the first selected row";
  // This field is the source of row 2, the switching of group 1. The new listing must read it from
  // the server again instead of showing the earlier "switched up".
  central.schalt1 = VS_ZTRGSCHALT_RUNTER;
  items = list(folder.get());
  EXPECT_EQ(cell(folder.get(), items[2], 2), "switched down");
}

}  // namespace
}  // namespace active_test
