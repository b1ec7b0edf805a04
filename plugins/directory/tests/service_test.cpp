// The telephone book through a fake server: the name and speed-dial searches five at a time with
// their end mark, the record that names an entry to clearing, the access codes, and the folder's
// rows, order and Delete command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core_fixture.h"
#include "directory.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "ferovan/tagged_item.h"
#include "folder.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/row_cells.h"
#include "frvtools/testing/sort_keys.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "platform/shell/notify.h"
#include "record_values.h"
#include "service.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvdirectory;
namespace shell = platform::shell;

vs_tbeinfo_t Named(unsigned n) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000F;
  std::memcpy(e.tbeid.id, &n, 4);
  const std::string name = "N" + std::to_string(n);
  std::memcpy(e.tbename.tbename, name.data(), name.size());
  return e;
}
template <class Record>
unsigned IdOf(const Record& e) {
  unsigned n;
  std::memcpy(&n, e.tbeid.id, 4);
  return n;
}

// The scripted host that also keeps the lines its progress windows showed and the texts of the
// message boxes shown while a progress window was open.
class ProgressAwareHost : public platform::ui::ScriptedHost {
 public:
  std::vector<std::string> lines, over_progress;
  int message_box(platform::ui::Handle owner, std::string_view text, std::string_view caption, unsigned mb) override {
    if (open_ > 0) over_progress.emplace_back(text);
    return ScriptedHost::message_box(owner, text, caption, mb);
  }
  std::unique_ptr<platform::ui::Progress> progress(std::string_view title, unsigned flags) override {
    struct Open : platform::ui::Progress {
      std::unique_ptr<platform::ui::Progress> shown;
      int* open = nullptr;
      std::vector<std::string>* lines = nullptr;
      ~Open() override { --*open; }
      void set_line(int line, std::string_view text) override {
        lines->push_back(std::to_string(line) + ": " + std::string(text));
        shown->set_line(line, text);
      }
      void set_progress(uint64_t done, uint64_t total) override { shown->set_progress(done, total); }
      bool cancelled() override { return shown->cancelled(); }
    };
    auto window = std::make_unique<Open>();
    window->shown = ScriptedHost::progress(title, flags);
    window->open = &open_;
    window->lines = &lines;
    ++open_;
    return window;
  }

 private:
  int open_ = 0;
};

class DirectoryServiceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    host_scope = std::make_unique<platform::ui::HostScope>(host);
    module = std::make_unique<platform::ui::ModuleScope>(module_resources());
    server = make_fake<FakeTelvo>();
    server->on<&ITelvo::OpenSession>([this](auto...) { return ++sessions, S_OK; });
    server->on<&ITelvo5::OpenSession2>([this](auto...) { return ++sessions, S_OK; });
    server->answer<&ITelvo::CloseSession>(S_OK);
    // The name search answers from `batches` in turn (none once they are used up).
    server->on<&ITelvo::tbesearchbyname>([this](vs_tbesearchbyname_arg_t* arg, vs_tbenamelist_t** out) {
      name_args.push_back(*arg);
      vs_tbenamelist_t list{};
      if (next < batches.size()) {
        const auto& batch = batches[next++];
        list.tbenamelistcount = static_cast<unsigned>(batch.size());
        std::copy(batch.begin(), batch.end(), list.tbeinfo);
      }
      *out = task_copy(list);
      return S_OK;
    });
    server->on<&ITelvo::tbesearchbykw>([this](vs_tbesearchbykw_arg_t* arg, vs_tbeinfolist_t** out) {
      kw_args.push_back(*arg);
      vs_tbeinfolist_t list{};
      if (kw_args.size() == 1) {
        list.tbeinfolistcount = 1;
        list.tbeinfo[0] = Named(100);
        std::memcpy(list.tbeinfo[0].tbekw.kw, "77", 2);
        list.tbeinfo[0].tbespecial = 1;
      }
      *out = task_copy(list);
      return S_OK;
    });
    system = make_online(6, 2);
    registration = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server->unknown());
    CurrentBookContainer().Clear();
  }
  void TearDown() override {
    CurrentBookContainer().Clear();
    registration.reset();
    server.reset();
    module.reset();
    host_scope.reset();
    CoreTest::TearDown();
  }
  std::vector<unsigned> Read() {
    std::vector<unsigned> ids;
    ReadBook([&](const vs_tbeinfo_t& e) { ids.push_back(IdOf(e)); });
    return ids;
  }
  // A book folder at the namespace's root.
  static ComPtr<shell::IShellFolder> BookFolder() {
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(CreateBookFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t root[2] = {0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(root)), S_OK);
    return folder;
  }
  // The items the folder lists with non-folders, in order; the caller frees them.
  static std::vector<shell::LPITEMIDLIST> Listed(shell::IShellFolder* folder) {
    ComPtr<shell::IEnumIDList> list;
    EXPECT_EQ(folder->EnumObjects(0, shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS, list.put()), S_OK);
    std::vector<shell::LPITEMIDLIST> items;
    shell::LPITEMIDLIST item = nullptr;
    platform::com::ULONG fetched = 0;
    while (list && list->Next(1, &item, &fetched) == S_OK && fetched == 1) items.push_back(item);
    return items;
  }
  std::vector<vs_tbeinfo_t> Batch(unsigned from, unsigned count, bool last) {
    std::vector<vs_tbeinfo_t> b;
    for (unsigned i = 0; i < count; ++i) b.push_back(Named(from + i));
    if (last) b.back().tbespecial = 1;
    return b;
  }

  ProgressAwareHost host;
  std::unique_ptr<platform::ui::HostScope> host_scope;
  std::unique_ptr<platform::ui::ModuleScope> module;
  ComPtr<FakeTelvo> server;
  ComPtr<FakeSystem> system;
  std::unique_ptr<FakeClassRegistration> registration;
  std::vector<std::vector<vs_tbeinfo_t>> batches;
  size_t next = 0;
  int sessions = 0;
  std::vector<vs_tbesearchbyname_arg_t> name_args;
  std::vector<vs_tbesearchbykw_arg_t> kw_args;
};

TEST_F(DirectoryServiceTest, SearchesFiveAtATimeToTheEndMark) {
  batches = {Batch(1, 5, false), Batch(6, 5, false), Batch(11, 2, true)};
  EXPECT_EQ(Read(), (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100}));
  ASSERT_EQ(name_args.size(), 3u);
  EXPECT_EQ(name_args[0].tberetmask, 0x16FFu);
  EXPECT_EQ(name_args[0].tbecount, 5u);
  EXPECT_EQ(name_args[0].tbemask, 0x004Fu);
  EXPECT_EQ(name_args[0].tbetype, VS_TBETYPE_ALL);
  EXPECT_EQ(IdOf(name_args[0]), 0u);
  EXPECT_EQ(IdOf(name_args[2]), 10u);  // on from the last entry received
  EXPECT_STREQ(name_args[2].tbename.tbename, "N10");
  ASSERT_EQ(kw_args.size(), 1u);
  EXPECT_EQ(kw_args[0].tbemask, 0u);
  EXPECT_EQ(sessions, 1);  // both searches in one session

  // Without the mark the search goes on until an answer is empty.
  batches = {Batch(1, 5, false), Batch(6, 5, false), Batch(11, 2, false)};
  next = 0;
  name_args.clear();
  kw_args.clear();
  EXPECT_EQ(Read().size(), 13u);
  EXPECT_EQ(name_args.size(), 4u);
}

TEST_F(DirectoryServiceTest, AServerAnsweringTheSameEntriesAgainEndsTheSearch) {
  batches.assign(50, Batch(1, 5, false));
  EXPECT_EQ(Read().size(), 11u);  // the first batch, its repetition, and the speed-dial entry
  EXPECT_EQ(name_args.size(), 2u);
}

TEST_F(DirectoryServiceTest, AFailedSearchIsThrown) {
  server->answer<&ITelvo::tbesearchbyname>(E_FAIL);
  EXPECT_THROW(Read(), platform::com::ComError);
}

TEST_F(DirectoryServiceTest, AccessCodesOfDialingSeizureCodes) {
  server->on<&ITelvo::bndlidlist_get>([](vs_xltgtyp_t, vs_bndlidlist_t** out) {
    auto* list = task_copy(vs_bndlidlist_t{});
    list->vs_bndlidlist_t_len = 1;
    list->vs_bndlidlist_t_val = static_cast<vs_id_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_id_t)));
    list->vs_bndlidlist_t_val[0] = Named(7).tbeid;
    *out = list;
    return S_OK;
  });
  server->on<&ITelvo::bndlinfo_get>([](vs_id_t, vs_bndlinfo_t** out) { return *out = task_copy(vs_bndlinfo_t{}), S_OK; });
  server->on<&ITelvo::belkzinfolist_get>([](vs_id_t id, vs_belkzinfolist_t** out) {
    auto* list = task_copy(vs_belkzinfolist_t{});
    list->vs_belkzinfolist_t_len = 3;
    auto* codes = static_cast<vs_belkzinfo_t*>(platform::com::CoTaskMemAlloc(3 * sizeof(vs_belkzinfo_t)));
    std::memset(static_cast<void*>(codes), 0, 3 * sizeof(vs_belkzinfo_t));
    codes[0].bndlid = id;
    std::memcpy(codes[0].belkz.tlnrnr, "0", 1);
    codes[0].wahlbewmask = 1;
    codes[1].bndlid = id;
    std::memcpy(codes[1].belkz.tlnrnr, "81", 2);  // does not dial out
    codes[1].wahlbewmask = 2;
    std::memcpy(codes[2].belkz.tlnrnr, "82", 2);  // another trunk group's
    codes[2].wahlbewmask = 1;
    list->vs_belkzinfolist_t_val = codes;
    *out = list;
    return S_OK;
  });
  server->on<&ITelvo::bndlinfo_default>([](vs_xltgtyp_t type, vs_bndlinfo_t** out) {
    vs_bndlinfo_t d{};
    if (type == VS_XLTGTYP_S2MAS) {
      d.anzbelkz = 1;
      std::memcpy(d.arrbelkz[0].tlnrnr, "0000", 4);  // four characters, no terminator
    }
    return *out = task_copy(d), S_OK;
  });
  const AccessCodes codes = ReadAccessCodes();
  EXPECT_EQ(codes.codes, std::vector<std::string>{"0"});
  EXPECT_EQ(codes.default_code, "0000");
}

TEST(DirectoryDeleteKey, NamesTheEntryByItsKind) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x16FF;
  std::memcpy(e.tbedialnr.tbedialnr, "123", 3);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  std::memcpy(e.tbename.tbename, "Name", 4);
  struct Case {
    vs_tbetype_t type;
    const char* kw;
    unsigned mask;
  } cases[] = {{VS_TBETYPE_INTERN, "5", 0x000A}, {VS_TBETYPE_TEXT, "", 0x000A}, {VS_TBETYPE_EXTERN, "5", 0x0022},
               {VS_TBETYPE_EXTERN, "", 0x008A},  {VS_TBETYPE_OTHER, "", 0x008A}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    e.tbetype = c.type;
    std::memset(e.tbekw.kw, 0, 7);
    std::memcpy(e.tbekw.kw, c.kw, std::strlen(c.kw));
    const vs_tbeinfo_t key = DeleteKeyOf(e);
    EXPECT_EQ(key.tbemask, c.mask);
    EXPECT_EQ(key.tbetype, c.type);
    EXPECT_EQ(key.tbename.tbename[0], 0);  // only the named fields
    EXPECT_EQ(std::string(key.tbedialnr.tbedialnr), (c.mask & 0x0008) ? "123" : "");
    EXPECT_EQ(std::string(key.tbebelkz.tlnrnr, strnlen(key.tbebelkz.tlnrnr, 4)), c.mask == 0x008A ? "0" : "");
  }
}


vs_tbeinfo_t Row(vs_tbetype_t type, const char* number, unsigned mask, unsigned group = 0) {
  vs_tbeinfo_t e{};
  e.tbemask = mask;
  e.tbetype = type;
  std::memcpy(e.tbedialnr.tbedialnr, number, std::strlen(number));
  e.tbekwgrp = static_cast<vs_kwgrp_t>(group);
  return e;
}

// An external entry with a name filling its field (no terminator), an access code, barring and
// private calls; fields of `mask` shown.
vs_tbeinfo_t FullExternal(uint32_t mask) {
  vs_tbeinfo_t external = Row(VS_TBETYPE_EXTERN, "0301", mask, 254);
  std::memcpy(external.tbename.tbename, "ABCDEFGHIJKLMNOPQ", 17);
  std::memcpy(external.tbebelkz.tlnrnr, "0000", 4);
  external.tbemask |= 0x0600;
  external.tbeprot = VS_TBEPROT_GRUNDBER;
  external.tbetalk = VS_TBETALK_PRIVAT;
  return external;
}

// An internal entry with its terminal's type.
vs_tbeinfo_t InternalWithTerminal() {
  vs_tbeinfo_t internal = Row(VS_TBETYPE_INTERN, "12", 0x004E, 7);
  internal.tbeegtypsw = static_cast<vs_egtyp_t>(1);
  return internal;
}

TEST_F(DirectoryServiceTest, RowTextsAndTheirOrder) {
  const vs_tbeinfo_t external = FullExternal(0x00CE), internal = InternalWithTerminal();
  const vs_tbeinfo_t text = Row(VS_TBETYPE_TEXT, "13", 0x004E, 255);
  const vs_tbeinfo_t vpn = Row(VS_TBETYPE_OTHER, "14", 0x004E, 255);
  struct Case {
    const vs_tbeinfo_t* entry;
    std::string name, access, group, options;
  } cases[] = {
      {&external, "ABCDEFGHIJKLMNOPQ", "0000", "FIXME", "Barring, Private"},
      {&internal, "", "Internal", "-", ""},  // an internal entry shows no group
      {&text, "", "Internal", "-", "no dial by name"},
      {&vpn, "", "", "-", "networked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access + c.options);
    EXPECT_EQ(ColumnText(*c.entry, 0), c.name);
    EXPECT_EQ(ColumnText(*c.entry, 1), c.access);
    EXPECT_EQ(ColumnText(*c.entry, 3), c.group);
    EXPECT_EQ(ColumnText(*c.entry, 5), c.options);
  }
  EXPECT_EQ(ColumnText(internal, 2).rfind("12 (", 0), 0u) << "the number with its terminal type";
  EXPECT_EQ(ColumnText(external, 2), "0301");
  // Internal entries sort after all others by access; the order is strict both ways.
  EXPECT_EQ(CompareEntries(internal, external, 1), 1);
  EXPECT_EQ(CompareEntries(external, internal, 1), -1);
  EXPECT_EQ(CompareEntries(vpn, external, 1), -1);
  EXPECT_EQ(CompareEntries(internal, text, 2), -1);
  // Names, numbers and speed-dial numbers compare as their texts up to the field's end: a
  // prefix first, bytes unsigned, the whole field when it has no terminator.
  auto named = [](const char* name, const char* number, const char* kw) {
    vs_tbeinfo_t e = Row(VS_TBETYPE_EXTERN, number, 0x006E);
    std::memcpy(e.tbename.tbename, name, std::min(std::strlen(name), sizeof e.tbename.tbename));
    std::memcpy(e.tbekw.kw, kw, std::min(std::strlen(kw), sizeof e.tbekw.kw));
    return e;
  };
  const struct {
    vs_tbeinfo_t a, b;
    int column, order;
  } orders[] = {
      {named("Abel", "1", ""), named("Abelx", "1", ""), 0, -1},
      {named("Abel", "1", ""), named("Abel", "2", ""), 0, 0},
      {named("\xC4rger", "1", ""), named("Zoll", "1", ""), 0, 1},
      {named("ABCDEFGHIJKLMNOPQ", "1", ""), named("ABCDEFGHIJKLMNOP", "1", ""), 0, 1},
      {named("A", "0301", ""), named("A", "03012", ""), 2, -1},
      {named("A", "9", ""), named("A", "10", ""), 2, 1},
      {named("A", "1", "12"), named("A", "1", "12"), 4, 0},
      {named("A", "1", "2"), named("A", "1", "12"), 4, 1},
  };
  for (const auto& o : orders) {
    EXPECT_EQ(CompareEntries(o.a, o.b, o.column), o.order) << o.a.tbename.tbename << " " << o.column;
    EXPECT_EQ(CompareEntries(o.b, o.a, o.column), -o.order) << o.a.tbename.tbename << " " << o.column;
  }
}

TEST_F(DirectoryServiceTest, TheFolderListsBothSearchesAndDeletesUntilTheFirstFailure) {
  batches = {{Row(VS_TBETYPE_EXTERN, "1", 0x000E), Row(VS_TBETYPE_INTERN, "2", 0x000E),
              Row(VS_TBETYPE_EXTERN, "3", 0x000E)}};
  batches[0].back().tbespecial = 1;
  const ComPtr<shell::IShellFolder> folder = BookFolder();

  ComPtr<shell::IEnumIDList> none;
  EXPECT_EQ(folder->EnumObjects(0, shell::SHCONTF_FOLDERS, none.put()), S_OK);
  EXPECT_TRUE(name_args.empty()) << "no rows without non-folder items";

  const std::vector<shell::LPITEMIDLIST> items = Listed(folder.get());
  ASSERT_EQ(items.size(), 4u);  // three by name, one by speed-dial
  EXPECT_EQ(ItemKey(items[3]), std::optional<uint16_t>(3));
  EXPECT_EQ(folder->CompareIDs(1, items[1], items[0]), shell::make_compare_result(1));
  EXPECT_EQ(folder->CompareIDs(6, items[1], items[0]), platform::com::E_INVALIDARG);
  shell::LPITEMIDLIST foreign = Ferovan::MakeTaggedItem("xyz", uint16_t{1});
  EXPECT_EQ(folder->CompareIDs(0, foreign, items[0]), E_FAIL);

  // Three selected, the second refused: the first is cleared, the error shown, the third kept.
  std::vector<vs_tbeinfo_t> cleared;
  server->on<&ITelvo::tbeinfo_clear>([&](vs_tbeinfo_t* key, vs_bool_t** out) {
    if (cleared.size() == 1) return E_FAIL;
    cleared.push_back(*key);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  host.expect_message("marked entries", platform::ui::IDYES);
  host.expect_message("", platform::ui::IDOK);
  ComPtr<shell::IContextMenu> menu;
  shell::LPCITEMIDLIST selected[] = {items[0], items[1], items[2]};
  ASSERT_EQ(folder->GetUIObjectOf(0, 3, selected, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(ID_DELETE - Ferovan::kMenuCommandBase));
  EXPECT_EQ(menu->InvokeCommand(&info), E_FAIL);
  for (const auto& [verb, answer] : {std::pair{"table_print", S_OK}, std::pair{"namelist_print", S_OK},
                                     std::pair{"new", platform::com::E_INVALIDARG}}) {
    shell::CMINVOKECOMMANDINFO by_name{};
    by_name.cbSize = sizeof by_name;
    by_name.lpVerb = verb;
    EXPECT_EQ(menu->InvokeCommand(&by_name), answer) << verb;
  }
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_TRUE(host.over_progress.empty()) << "said over the progress window: " << host.over_progress[0];
  EXPECT_EQ(host.lines, (std::vector<std::string>{"1: 0 of 3 entries deleted"}));
  EXPECT_EQ(cleared[0].tbemask, 0x008Au);  // external without speed-dial: type, number, access code
  EXPECT_STREQ(cleared[0].tbedialnr.tbedialnr, "1");
  EXPECT_EQ(host.pending(), 0u);
  for (auto* p : items) shell::free_list(p);
  shell::free_list(foreign);
}

// The Delete command over the listed items; its answer.
HRESULT InvokeDelete(shell::IShellFolder* folder, std::vector<shell::LPCITEMIDLIST> selected) {
  ComPtr<shell::IContextMenu> menu;
  EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<unsigned>(selected.size()), selected.data(), shell::IContextMenu::iid,
                                  nullptr, menu.put_void()),
            S_OK);
  if (!menu) return E_FAIL;
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(ID_DELETE - Ferovan::kMenuCommandBase));
  return menu->InvokeCommand(&info);
}

// Several entries go under a progress window of the book's delete caption, in one session: a
// session that does not open, or whose end fails after the clears, is said and answered; the
// list is read again exactly where entries went.
TEST_F(DirectoryServiceTest, ASessionFailureOfSeveralDeletesIsSaid) {
  batches = {{Row(VS_TBETYPE_EXTERN, "1", 0x000E), Row(VS_TBETYPE_EXTERN, "2", 0x000E)}};
  const ComPtr<shell::IShellFolder> folder = BookFolder();
  const std::vector<shell::LPITEMIDLIST> items = Listed(folder.get());
  ASSERT_EQ(items.size(), 3u);  // two by name, one by speed-dial
  size_t cleared = 0;
  server->on<&ITelvo::tbeinfo_clear>([&](vs_tbeinfo_t*, vs_bool_t** out) {
    ++cleared;
    return *out = task_copy(vs_bool_true), S_OK;
  });
  std::vector<int32_t> events;
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  const struct {
    const char* what;
    bool open_fails;  // else the end fails
    size_t cleared;
  } cases[] = {
      {"the session does not open", true, 0},
      {"the session's end fails", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cleared = 0;
    events.clear();
    const auto opens = [this, &c](auto...) { return c.open_fails ? frvtools_test::E_ACCESSDENIED : (++sessions, S_OK); };
    server->on<&ITelvo::OpenSession>(opens);
    server->on<&ITelvo5::OpenSession2>(opens);
    server->on<&ITelvo::CloseSession>([&c]() { return c.open_fails ? S_OK : frvtools_test::E_ACCESSDENIED; });
    host.expect_message("marked entries", platform::ui::IDYES);
    host.expect_progress("Deleting telephone book entries");
    host.expect_message("Access is denied.", platform::ui::IDOK);
    EXPECT_EQ(InvokeDelete(folder.get(), {items[0], items[1]}), frvtools_test::E_ACCESSDENIED);
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(events, c.cleared ? std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)}
                                : std::vector<int32_t>{});
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_TRUE(host.over_progress.empty()) << "said over the progress window: " << host.over_progress[0];
  }
  shell::remove_change_listener(cookie);
  for (auto* p : items) shell::free_list(p);
}

// One entry is asked about by its number and name: No keeps it, a refused clear is said and
// answered, Yes takes it and the list is read again; an entry the folder no longer holds is
// neither asked about nor deleted.
TEST_F(DirectoryServiceTest, OneEntryIsAskedAboutByItsNumberAndName) {
  vs_tbeinfo_t abel = Row(VS_TBETYPE_EXTERN, "0301", 0x000E);
  std::memcpy(abel.tbename.tbename, "Abel", 4);
  batches = {{abel}};
  const ComPtr<shell::IShellFolder> folder = BookFolder();
  const std::vector<shell::LPITEMIDLIST> items = Listed(folder.get());
  ASSERT_EQ(items.size(), 2u);  // one by name, one by speed-dial
  HRESULT refuse = S_OK;
  size_t cleared = 0;
  server->on<&ITelvo::tbeinfo_clear>([&](vs_tbeinfo_t* key, vs_bool_t** out) {
    EXPECT_STREQ(key->tbedialnr.tbedialnr, "0301");
    if (FAILED(refuse)) return refuse;
    ++cleared;
    return *out = task_copy(vs_bool_true), S_OK;
  });
  std::vector<int32_t> events;
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  const std::string asked = "Do you really want to delete the telephone book entry for 0301 (Abel)?";
  const struct {
    const char* what;
    int answer;
    HRESULT refused, result;
    size_t cleared;
  } cases[] = {
      {"No", platform::ui::IDNO, S_OK, S_FALSE, 0},
      {"Yes, refused", platform::ui::IDYES, E_FAIL, E_FAIL, 0},
      {"Yes", platform::ui::IDYES, S_OK, S_OK, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    refuse = c.refused;
    cleared = 0;
    events.clear();
    host.expect_message(asked, c.answer);
    if (FAILED(c.refused)) host.expect_message("", platform::ui::IDOK);
    EXPECT_EQ(InvokeDelete(folder.get(), {items[0]}), c.result);
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(events, c.cleared ? std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)}
                                : std::vector<int32_t>{});
    EXPECT_EQ(host.pending(), 0u);
  }
  const auto question = std::find_if(host.transcript().begin(), host.transcript().end(),
                                     [](const platform::ui::ScriptedHost::Shown& s) { return s.kind == "message"; });
  ASSERT_NE(question, host.transcript().end());
  EXPECT_EQ(question->caption, "Deleting telephone book entries");

  CurrentBookContainer().Clear();
  cleared = 0;
  const size_t shown = host.transcript().size();
  EXPECT_EQ(InvokeDelete(folder.get(), {items[0]}), S_OK);
  EXPECT_EQ(cleared, 0u);
  EXPECT_EQ(host.transcript().size(), shown) << "asked about an entry no longer held";
  shell::remove_change_listener(cookie);
  for (auto* p : items) shell::free_list(p);
}

// One open reads the book once: the tree's folder-only listing between two listings of the rows
// reads nothing and leaves the rows' records held; after a refresh the book is read again.
TEST_F(DirectoryServiceTest, OneOpenReadsTheBookOnceUntilARefresh) {
  batches = {Batch(1, 5, false), Batch(6, 3, true), Batch(1, 5, false), Batch(6, 2, true)};
  ComPtr<Ferovan::IFrvShellFolder> folder;
  ASSERT_EQ(BookFolder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
  const auto rows = [&](platform::com::DWORD flags) {
    ComPtr<shell::IEnumIDList> list;
    EXPECT_EQ(folder->EnumObjects(0, flags, list.put()), S_OK);
    size_t count = 0;
    shell::LPITEMIDLIST item = nullptr;
    platform::com::ULONG fetched = 0;
    while (list && list->Next(1, &item, &fetched) == S_OK && fetched == 1) ++count, shell::free_list(item);
    return count;
  };
  const auto all = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;
  EXPECT_EQ(rows(all), 9u);                     // the list: eight by name, one by speed-dial
  EXPECT_EQ(rows(shell::SHCONTF_FOLDERS), 0u);  // the tree: an entry is no sub-folder
  EXPECT_EQ(rows(all), 9u);
  EXPECT_EQ(name_args.size(), 2u);
  EXPECT_EQ(kw_args.size(), 1u);
  EXPECT_EQ(ColumnText(CurrentBookContainer().record(7), 0), "N8");

  ASSERT_EQ(folder->InvalidateContent(), S_OK);
  EXPECT_EQ(rows(all), 7u);  // the book as it is now (the speed-dial search answers no more)
  EXPECT_EQ(name_args.size(), 4u);
  EXPECT_EQ(kw_args.size(), 2u);
}

// The cells of many rows in one call read as each cell asked alone, the image with the first;
// another folder's item gets none.
TEST_F(DirectoryServiceTest, RowCellsInOneCallReadAsTheCellsOneByOne) {
  vs_tbeinfo_t external = FullExternal(0x00EE);
  std::memcpy(external.tbekw.kw, "1234567", 7);
  const vs_tbeinfo_t internal = InternalWithTerminal();
  vs_tbeinfo_t bare = Row(VS_TBETYPE_EXTERN, "15", 0x0002);  // no name, number or code shown
  std::memcpy(bare.tbename.tbename, "hidden", 6);
  batches = {{external, internal, Row(VS_TBETYPE_TEXT, "13", 0x004E, 255), Row(VS_TBETYPE_OTHER, "14", 0x004E, 3),
              Row(VS_TBETYPE_ALPHA, "16", 0x000E)},
             {bare}};
  batches[1].back().tbespecial = 1;
  const ComPtr<shell::IShellFolder> folder = BookFolder();
  std::vector<shell::LPITEMIDLIST> items = Listed(folder.get());
  ASSERT_EQ(items.size(), 7u);  // six by name, one by speed-dial
  items.insert(items.begin() + 2, Ferovan::MakeTaggedItem("xyz", uint16_t{1}));
  const std::vector<shell::LPCITEMIDLIST> rows(items.begin(), items.end());
  // Six columns and one past them, with room for every text and for a few characters only.
  for (const uint32_t room : {128u, 4u})
    EXPECT_EQ(frvtools::testing::RowCellsDiffer(folder.get(), rows, 7, room), std::vector<std::string>()) << room;
  // One key per row orders the rows as the pairwise comparison does, in each of the six columns
  // (the options as the cells above left them); another folder's item makes no keys.
  const std::vector<shell::LPCITEMIDLIST> mine = {rows[0], rows[1], rows[3], rows[4], rows[5], rows[6], rows[7]};
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(frvtools::testing::SortKeysDiffer(folder.get(), mine, column), std::vector<std::string>()) << column;
  EXPECT_EQ(frvtools::testing::SortKeysDiffer(folder.get(), mine, 6), std::vector<std::string>{"no keys"});
  EXPECT_EQ(frvtools::testing::SortKeysDiffer(folder.get(), rows, 0), std::vector<std::string>{"no keys"});
  for (auto* p : items) shell::free_list(p);
}

}  // namespace
