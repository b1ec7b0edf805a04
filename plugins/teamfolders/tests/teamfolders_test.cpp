// The team-kind folders over a fake server holding teams: the fill (batches of 20 with names on
// interface 11, the older batch call widened with empty names below it), the columns, and the
// commands New, Properties and Delete with the generated fake dialogs; every run ends with no
// session open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "boss/kind.h"
#include "broker/kind.h"
#include "head/kind.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "row/kind.h"
#include "ui/menu.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using frvteamfolders::IdOf;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;

// Asks for both kinds of item. With SHCONTF_FOLDERS alone the folder lists nothing and starts no
// search, so the tests need this wider mask to see teams.
constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

// Writes text into a fixed field of a record and pads the rest with zeros. A text of N or more
// characters is cut to N and then has no terminating zero.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Builds one record. `members` may exceed the eight slots that are filled: 10 stores the count 10
// but just the numbers 100 to 107, which is the state the member column marks with "...".
vs_teaminfoX_t team(uint32_t id, uint32_t nr, vs_teamtyp_t type, const std::string& name = "", unsigned members = 0) {
  vs_teaminfoX_t t{};
  t.teaminfo.teamid = IdOf(id);
  t.teaminfo.teamnr = nr;
  t.teaminfo.teamtyp = type;
  t.teaminfo.anzteamtln = members;
  for (unsigned i = 0; i < std::min(members, 8u); ++i) put(t.teaminfo.arrteamtln[i].tlnrnr, std::to_string(100 + i));
  put(t.name.teamname, name);
  return t;
}

// Fixture with a scripted server in place of a real system. A test fills `teams`, calls online(),
// makes a folder with folder<K>() and reads it through list(), cell() and titles(). Boxes,
// questions and progress windows are announced to `host` before the command that raises them, and
// the handlers' records (`filters`, `asked`, `deleted`) are checked afterwards.
class TeamFoldersTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
  }
  void TearDown() override {
    // The registration was made from server_'s pointer, so it goes before server_. The base class
    // is torn down last, mirroring SetUp.
    owned_.clear();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  // An online system of interface version 11 (`named`) or 10, whose server answers the team
  // search over `teams` (the cursor's first byte counts the records handed out).
  void online(bool named) {
    FRVOZKRELEASEINFO release{};
    const int version = named ? 11 : 10;
    // The index is one less than the interface version: version 11 asks for entry 10, version 10
    // for entry 9.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = 10;
    // This decides which search the folder uses: with 11 it calls teamsearch_next2, with 0 it
    // falls back to teamsearch_next.
    a.later = named ? 11 : 0;
    server_ = make_fake<FakeTelvo>(a);
    // All three ways of opening are answered, so the tests do not depend on which one the folder
    // picks; open_sessions() adds them up for the same reason.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Notes the team type asked for, one entry per search, so a test can check both the kind and
    // the number of searches. The cursor starts at record 0.
    server_->on<&ITelvo::teamsearch_begin>([this](vs_teamsearchfilter_t* filter, vs_cookie_t** out) {
      filters.push_back(filter->teamtyp);
      *out = task_copy(cursor_value(0));
      return S_OK;
    });
    // Hands out the next records and a cursor moved on by the number actually returned. With 45
    // teams and batches of 20 the cursor runs 0, 20, 40, 45; the fourth call finds nothing left
    // and returns a batch of length 0, which ends the folder's loop.
    server_->on<&ITelvo11::teamsearch_next2>([this](vs_cookie_t* at, unsigned n, vs_teamsearchinfoXlistinfo_t** out) {
      asked.push_back(n);
      auto batch = take(at, n);
      auto* answer = task_copy(vs_teamsearchinfoXlistinfo_t{});
      answer->cookie = cursor_value(position(at) + batch.size());
      answer->teaminfoXlist.vs_teaminfoXlist_t_len = static_cast<u_int>(batch.size());
      answer->teaminfoXlist.vs_teaminfoXlist_t_val = task_array(batch);
      *out = answer;
      return S_OK;
    });
    // The older call carries its cursor and batch size in one argument. Copying just `teaminfo`
    // drops the names, so whatever name a test gave a team cannot reach the folder this way.
    server_->on<&ITelvo::teamsearch_next>([this](vs_teamsearch_next_arg_t* arg, vs_teamsearchinfolistinfo_t** out) {
      asked.push_back(arg->n);
      auto batch = take(&arg->cookie, arg->n);
      std::vector<vs_teaminfo_t> narrow;
      for (const auto& t : batch) narrow.push_back(t.teaminfo);
      auto* answer = task_copy(vs_teamsearchinfolistinfo_t{});
      answer->cookie = cursor_value(position(&arg->cookie) + batch.size());
      answer->teaminfolist.vs_teaminfolist_t_len = static_cast<u_int>(narrow.size());
      answer->teaminfolist.vs_teaminfolist_t_val = task_array(narrow);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo::teamsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // The id is recorded before the failure is decided, so `deleted` lists attempts, including the
    // refused one. fail_delete_at counts from 1: with 2 the second call returns E_FAIL and its
    // team stays in `teams`. The default 0 never matches, because the size is at least 1 here.
    server_->on<&ITelvo::team_delete>([this](vs_id_t id, vs_bool_t** out) {
      deleted.push_back(frvtools::id_value(id));
      if (static_cast<int>(deleted.size()) == fail_delete_at) return E_FAIL;
      std::erase_if(teams, [&](const vs_teaminfoX_t& t) { return frvtools::id_value(t.teaminfo.teamid) == frvtools::id_value(id); });
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // The class id is asked for after the system has been made, and the fake server is registered
    // under it, so folder code that creates that class reaches server_.
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // Every kind's cache starts empty.
    Ferovan::GetCurrentSystemContainer<frvrowteam::Kind::Cache>().Clear();
    Ferovan::GetCurrentSystemContainer<frvheadteam::Kind::Cache>().Clear();
    Ferovan::GetCurrentSystemContainer<frvbrokerteam::Kind::Cache>().Clear();
    Ferovan::GetCurrentSystemContainer<frvbossteam::Kind::Cache>().Clear();
  }

  // Creates the folder of kind K and initializes it through IPersistFolder with a small root item,
  // as a shell would before listing. Call online() first, since listing needs the server.
  template <class K>
  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(frvteamfolders::TeamFolder<K>::create(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    Ferovan::CPidl root;
    const uint8_t payload[] = {'T', 'e', 'a', 'm', 1, 0};
    root.Create(payload, sizeof payload);
    shell::LPITEMIDLIST made = root.Detach();  // Create hands the list to its caller
    EXPECT_EQ(persist->Initialize(made), S_OK);
    // The list stays the test's own after Initialize and is released here.
    shell::free_list(made);
    return f;
  }
  // Lists the folder and returns borrowed items: owned_ frees them in TearDown, so they stay
  // usable through the test even after the cache is cleared or the folder is listed again. If no
  // enumerator comes back, as after a failed search, the result is empty.
  std::vector<shell::LPCITEMIDLIST> list(shell::IShellFolder* f, uint32_t flags = kAll, HRESULT expected = S_OK) {
    ComPtr<shell::IEnumIDList> items;
    EXPECT_EQ(f->EnumObjects(0, flags, items.put()), expected);
    std::vector<shell::LPCITEMIDLIST> out;
    if (!items) return out;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG fetched = 0;
    // Next passes ownership of the item to the caller, so it goes into owned_ before anything else
    // can happen to it.
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      owned_.emplace_back(item);
      out.push_back(item);
    }
    return out;
  }
  // Reads one cell through the list-view interface. The buffer starts zeroed, so a call that
  // writes nothing yields an empty string.
  std::string cell(shell::IShellFolder* f, shell::LPCITEMIDLIST item, int column, HRESULT expected = S_OK) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    char text[256] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(frv->GetListViewItem(item, &lv, 0), expected);
    return text;
  }
  // Asks for columns from 0 upwards until one is refused. The folder has to refuse the index after
  // its last column, or this loop would not end.
  std::vector<std::string> titles(shell::IShellFolder* f) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
      char text[256] = {};
      Ferovan::LVCOLUMNA column{};
      column.pszText = text;
      column.cchTextMax = sizeof text;
      if (frv->GetListViewColumn(i, &column) != S_OK) break;
      out.push_back(text);
    }
    return out;
  }
  // Runs a command as the user's menu would. Without items it takes the folder's background menu
  // (New), otherwise the menu of the selected items. Menu commands are passed as offsets from
  // 0x8000, so resource command 32781 is sent as 13.
  HRESULT invoke(shell::IShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned command) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = items.empty() ? f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void())
                               : f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(),
                                                  shell::IContextMenu::iid, nullptr, menu.put_void());
    // Without a menu there is nothing to invoke; the caller sees the error of the lookup itself.
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(command - 0x8000));
    return menu->InvokeCommand(&info);
  }
  // The question deleting the two teams of kind K listed asks (answered No).
  template <class K>
  std::string question_deleting_two(vs_teamtyp_t type) {
    // The server's handlers read `teams` when they are called, so replacing it after online()
    // takes effect at the next search.
    teams = {team(1, 11, type), team(2, 12, type)};
    auto f = folder<K>();
    auto items = list(f.get());
    host.expect_message("", ui::IDNO);
    EXPECT_EQ(invoke(f.get(), items, K::kDelete), S_OK);
    // The text is taken from the host's transcript so the caller can compare the whole question.
    // If nothing was shown, the fallback string makes that comparison fail without touching an
    // empty list.
    const auto& shown = host.transcript();
    return !shown.empty() && shown.back().kind == "message" ? shown.back().text : "(none asked)";
  }
  // Decodes with the row-team kind, so it is meant for items of the row folder.
  std::vector<uint32_t> ids(const std::vector<shell::LPCITEMIDLIST>& items) {
    std::vector<uint32_t> out;
    for (auto item : items) out.push_back(frvteamfolders::TeamIdOf(frvrowteam::kKind, item));
    return out;
  }
  // Sessions opened and not closed.
  long open_sessions() const {
    // Both totals become signed before the subtraction, so one opening and two closings give -1
    // and not a huge unsigned number.
    return static_cast<long>(server_->count("OpenSession") + server_->count("OpenSession2") +
                             server_->count("OpenSession3")) -
           static_cast<long>(server_->count("CloseSession"));
  }
  size_t calls(const char* name) const { return server_->count(name); }

  // The server's whole stock. A successful team_delete removes from it; records returned by the
  // fake dialogs are never added to it.
  std::vector<vs_teaminfoX_t> teams;
  std::vector<vs_teamtyp_t> filters;
  std::vector<unsigned> asked;
  std::vector<uint32_t> deleted;
  int fail_delete_at = 0;
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;

 private:
  // A missing or empty cursor means the beginning. The cast to unsigned char keeps positions from
  // 128 up from turning negative where char is signed.
  static size_t position(const vs_cookie_t* c) {
    return c && c->cookie.cookie_len ? static_cast<unsigned char>(c->cookie.cookie_val[0]) : 0;
  }
  // Makes a cursor whose byte is allocated with CoTaskMemAlloc, because it leaves the server
  // inside an answer. One byte holds 0 to 255: at 256 teams it would wrap to 0 and the search
  // would start again, so tests must stay below that.
  static vs_cookie_t cursor_value(size_t at) {
    vs_cookie_t c{};
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = static_cast<char>(at);
    return c;
  }
  // Both ends are clamped, so a cursor at or past the end gives an empty batch. With 45 teams,
  // position 40 and n 20 give 5 records, position 45 gives none.
  std::vector<vs_teaminfoX_t> take(const vs_cookie_t* at, unsigned n) {
    const size_t from = std::min(position(at), teams.size());
    const size_t count = std::min<size_t>(n, teams.size() - from);
    return std::vector<vs_teaminfoX_t>(teams.begin() + static_cast<long>(from),
                                       teams.begin() + static_cast<long>(from + count));
  }
  // Copies records bytewise into task memory for an answer, so T must be a plain struct. An empty
  // vector still gets room for one element; the length sent beside it is what says there are none.
  template <class T>
  static T* task_array(const std::vector<T>& v) {
    auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * (v.empty() ? 1 : v.size())));
    if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
    return p;
  }

  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  // Owns one item list. Moving empties the source, so growth of the vector does not free a list
  // twice; the declared move constructor also rules out copies.
  struct Freed {
    explicit Freed(shell::LPITEMIDLIST p) : item(p) {}
    Freed(Freed&& o) noexcept : item(o.item) { o.item = nullptr; }
    ~Freed() {
      if (item) shell::free_list(item);
    }
    shell::LPITEMIDLIST item;
  };
  std::vector<Freed> owned_;
};

using Cache = frvrowteam::Kind::Cache;
using RowFolder = frvrowteam::Kind;
// Looks the cache up afresh at each use. Call it after online(), which makes the system and clears
// the caches.
Cache& row_cache() { return Ferovan::GetCurrentSystemContainer<Cache>(); }

// Interface 11: batches of 20 with names, listed in the search's order; a listing of folders
// only asks nothing; the session is closed.
TEST_F(TeamFoldersTest, NamedSearchPagesTwentyAtATime) {
  // Ids run from 101 to 145 and numbers from 1 to 45, so a mix-up of the two would show: the last
  // item must have id 145 but read "Parallel team 45".
  for (uint32_t i = 1; i <= 45; ++i) teams.push_back(team(100 + i, i, VS_TEAMTYP_REIHE, "Team " + std::to_string(i)));
  online(true);
  auto f = folder<RowFolder>();
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(calls("teamsearch_begin"), 0u);
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 45u);
  EXPECT_EQ(ids(items).front(), 101u);
  EXPECT_EQ(ids(items).back(), 145u);
  EXPECT_EQ(asked, (std::vector<unsigned>{20, 20, 20, 20}));  // 20, 20, 5, then the empty batch
  EXPECT_EQ(filters, (std::vector<vs_teamtyp_t>{VS_TEAMTYP_REIHE}));
  EXPECT_EQ(calls("teamsearch_next"), 0u);
  EXPECT_EQ(calls("teamsearch_end"), 1u);
  EXPECT_EQ(titles(f.get()), (std::vector<std::string>{"Number", "Name", "Team call number", "Team members"}));
  EXPECT_EQ(cell(f.get(), items[44], 1), "Team 45");
  EXPECT_EQ(cell(f.get(), items[44], 0), "Parallel team 45");
  EXPECT_EQ(open_sessions(), 0);
}

// Below interface 11: the older batch call with the kind's batch size, records widened with empty
// names, no Name column; exactly 5 teams take two calls.
TEST_F(TeamFoldersTest, OlderInterfaceFallsBackToTheBatchCall) {
  // The names are set on purpose: the cached record must still have an empty one, which shows that
  // they were lost on the older call.
  for (uint32_t i = 1; i <= 5; ++i) teams.push_back(team(i, i, VS_TEAMTYP_REIHE, "ignored"));
  online(false);
  auto f = folder<RowFolder>();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 5u);
  // A full batch does not say whether more follows, so after the 5 teams a second call is needed,
  // and it returns none.
  EXPECT_EQ(asked, (std::vector<unsigned>{5, 5}));
  EXPECT_EQ(calls("teamsearch_next2"), 0u);
  EXPECT_EQ(row_cache().Find(items[0]).name.teamname[0], '\0');
  EXPECT_EQ(titles(f.get()), (std::vector<std::string>{"Number", "Team call number", "Team members"}));
  // Three columns have the indexes 0 to 2, so 3 is out of range here. With the Name column present
  // the same index is the member column and can be compared.
  EXPECT_EQ(f->CompareIDs(3, items[0], items[1]), com::E_INVALIDARG);
  EXPECT_EQ(open_sessions(), 0);
}

// A failed batch: one error box, the error answered, an empty list, the search ended and the
// session closed.
TEST_F(TeamFoldersTest, FailedSearchIsShownAndLeavesNoSessionOpen) {
  teams.push_back(team(1, 1, VS_TEAMTYP_REIHE));
  online(true);
  // Replaces the handler that online() installed, so it has to come after it. teamsearch_begin
  // still succeeds, which is why the folder owes a teamsearch_end although no batch arrived.
  server_->answer<&ITelvo11::teamsearch_next2>(E_FAIL);
  host.expect_message("", ui::IDOK);
  auto f = folder<RowFolder>();
  EXPECT_TRUE(list(f.get(), kAll, E_FAIL).empty());
  EXPECT_EQ(calls("teamsearch_end"), 1u);
  EXPECT_EQ(row_cache().size(), 0u);
  EXPECT_EQ(open_sessions(), 0);
}

// Member and call-number columns: up to 8 numbers each with a blank, "..." beyond 8; names
// compare as bytes, numbers as unsigned values.
TEST_F(TeamFoldersTest, ColumnsAndComparison) {
  teams = {team(1, 5, VS_TEAMTYP_REIHE, "beta", 10), team(2, 7, VS_TEAMTYP_REIHE, "Beta", 8),
           team(3, 0xFFFFFFF0u, VS_TEAMTYP_REIHE, "beta", 0)};
  online(true);
  auto f = folder<RowFolder>();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(cell(f.get(), items[0], 3), "100 101 102 103 104 105 106 107 ...");
  EXPECT_EQ(cell(f.get(), items[1], 3), "100 101 102 103 104 105 106 107 ");
  EXPECT_EQ(cell(f.get(), items[2], 3), "");
  // `a` and `b` are positions in `items`. "Beta" sorts before "beta" because 'B' has the smaller
  // byte; equal names compare as 0 although the teams differ. Number 0xFFFFFFF0 must sort after 5,
  // where a signed comparison would see -16 and put it first. The member column answers 0 even for
  // different texts.
  struct Case {
    int column, a, b;
    short order;
  } cases[] = {{1, 0, 2, 0}, {1, 1, 0, -1}, {0, 0, 1, -1}, {0, 2, 0, 1}, {3, 0, 1, 0}};
  for (const Case& c : cases) {
    const HRESULT hr = f->CompareIDs(c.column, items[static_cast<size_t>(c.a)], items[static_cast<size_t>(c.b)]);
    // CompareIDs returns its order in the low 16 bits of the HRESULT. The cast to short restores
    // the sign: 0xFFFF becomes -1.
    EXPECT_EQ(static_cast<short>(hr & 0xFFFF), c.order) << c.column << " " << c.a << " " << c.b;
  }
  // An item of a team the cache never held.
  shell::LPITEMIDLIST unknown = frvteamfolders::MakeTeamItem(frvrowteam::kKind, 77);
  cell(f.get(), unknown, 0, E_FAIL);
  EXPECT_EQ(f->CompareIDs(0, items[0], unknown), E_FAIL);
  // This item came from MakeTeamItem and not from list(), so owned_ does not free it.
  shell::free_list(unknown);
}

// Delete of three teams whose second fails: one confirmation naming 3, one error box; the first
// is gone, the others stay cached; the session is closed.
TEST_F(TeamFoldersTest, PartialDeleteStopsAtTheFailure) {
  teams = {team(1, 11, VS_TEAMTYP_REIHE), team(2, 12, VS_TEAMTYP_REIHE), team(3, 13, VS_TEAMTYP_REIHE)};
  online(true);
  fail_delete_at = 2;
  // The expectations follow the order in which the command raises them: the question, the progress
  // window, then the error box for the second team.
  host.expect_message("delete the 3 teams", ui::IDYES);
  host.expect_progress("Team settings");
  host.expect_message("", ui::IDOK);
  auto f = folder<RowFolder>();
  auto items = list(f.get());
  EXPECT_EQ(invoke(f.get(), items, RowFolder::kDelete), E_FAIL);
  // Id 2 is here because the server notes the attempt before refusing it. Id 3 is absent: the
  // command stopped and never sent it.
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));
  auto left = row_cache().ids();
  // Sorted so that the check does not depend on the order in which the cache returns its ids.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(open_sessions(), 0);
}

// One team: the question names its number; No deletes nothing and opens no progress window.
TEST_F(TeamFoldersTest, DeleteOneAskedNoDeletesNothing) {
  // Id 1 and number 12 differ, so the question has to show the number the user knows and not the
  // id.
  teams = {team(1, 12, VS_TEAMTYP_REIHE)};
  online(true);
  host.expect_message("Are you sure you want to delete team 12?", ui::IDNO);
  auto f = folder<RowFolder>();
  auto items = list(f.get());
  // Declining is a normal outcome, so the command answers S_OK and not an error.
  EXPECT_EQ(invoke(f.get(), items, RowFolder::kDelete), S_OK);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(row_cache().size(), 1u);
}

// Several teams of each kind are asked about once, with their count, in the window's language;
// No deletes none.
TEST_F(TeamFoldersTest, DeletingSeveralTeamsAsksWithTheirCountInTheWindowsLanguage) {
  online(true);
  // Puts the language back when the test is left by any route, so that later tests do not inherit
  // the last one of the loop.
  struct Restore {
    ~Restore() { ui::set_language(std::nullopt); }
  } restore;
  const std::pair<ui::Lang, const char*> questions[] = {
      {ui::Lang::En, "Are you sure you want to delete the 2 teams?"},
      {ui::Lang::De, "Sollen die 2 Teams wirklich gelöscht werden?"},
      {ui::Lang::Fr, "Êtes-vous sûr de vouloir effacer les 2 teams ?"}};
  for (const auto& [lang, question] : questions) {
    ui::set_language(lang);
    // All four kinds run in each language, because each has its own folder instance and delete
    // command while the wording must be the same.
    EXPECT_EQ(question_deleting_two<RowFolder>(VS_TEAMTYP_REIHE), question) << "row teams";
    EXPECT_EQ(question_deleting_two<frvheadteam::Kind>(VS_TEAMTYP_TOP), question) << "top teams";
    EXPECT_EQ(question_deleting_two<frvbrokerteam::Kind>(VS_TEAMTYP_MAKLER), question) << "broker teams";
    EXPECT_EQ(question_deleting_two<frvbossteam::Kind>(VS_TEAMTYP_CHEFSEK), question) << "manager teams";
  }
  EXPECT_TRUE(deleted.empty()) << "deleted though the person answered No";
  EXPECT_EQ(open_sessions(), 0);
}

// A team deleted elsewhere and the list read again between the selection and the command: the
// stale item is skipped, never sent as team 0.
TEST_F(TeamFoldersTest, DeleteSkipsItemsNoLongerCached) {
  teams = {team(1, 11, VS_TEAMTYP_REIHE), team(2, 12, VS_TEAMTYP_REIHE)};
  online(true);
  auto f = folder<RowFolder>();
  auto items = list(f.get());
  ComPtr<shell::IContextMenu> menu;
  // The menu is made while both teams are still known, so it keeps a selection of two that the
  // following lines make partly stale.
  ASSERT_EQ(f->GetUIObjectOf(0, 2, items.data(), shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  teams.erase(teams.begin());
  // Clearing the cache makes the next listing ask the server again; it then holds team 2 alone.
  row_cache().Clear();
  list(f.get());
  // The question still counts the two selected items; the stale one drops out later, when the ids
  // are sent.
  host.expect_message("delete the 2 teams", ui::IDYES);
  host.expect_progress("Team settings");
  shell::CMINVOKECOMMANDINFO info;
  // Gives the command by its verb string, where invoke() gives it as a number.
  info.lpVerb = "delete";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{2}));
  EXPECT_EQ(open_sessions(), 0);
}

// New: the dialog's record is added; Cancel changes nothing but reads the folder again.
// Properties: a record of another team answers S_FALSE and keeps the cache; the same team
// replaces the record.
TEST_F(TeamFoldersTest, NewAndPropertiesTakeTheRecordOnlyAfterOk) {
  teams = {team(1, 11, VS_TEAMTYP_REIHE, "Sales")};
  online(true);
  auto f = folder<RowFolder>();
  auto items = list(f.get());
  // No dialog class yet.
  EXPECT_EQ(invoke(f.get(), {}, RowFolder::kNew), com::REGDB_E_CLASSNOTREG);

  auto dialog = make_fake<FakeFrvReihenTmDialog>();
  FakeClassRegistration registered(FakeFrvReihenTmDialog::clsid, dialog->unknown());
  // The handlers below capture `back`, `modal` and `set_ids` by reference, so assigning to them
  // later changes what the same dialog answers in the next step.
  vs_teaminfoX_t back = team(9, 19, VS_TEAMTYP_REIHE, "Made");
  HRESULT modal = S_OK;
  std::vector<uint32_t> set_ids;
  dialog->on<&Ferovan::IFrvDialog::DoModal>([&](Ferovan::HWND) { return modal; });
  // The comma expression records the id and then yields S_OK as the result.
  dialog->on<&Ferovan::IFrvReihenTmDialog::SetTeamId>([&](uint32_t id) { return set_ids.push_back(id), S_OK; });
  dialog->on<&Ferovan::IFrvReihenTmDialog2::GetTeamInfoX>([&](vs_teaminfoX_t** out) {
    *out = task_copy(back);
    return S_OK;
  });

  EXPECT_EQ(invoke(f.get(), {}, RowFolder::kNew), S_OK);
  // Team 9 came from the dialog and went straight into the cache; `teams` on the server does not
  // contain it. New also never calls SetTeamId, since there is no existing team to open.
  EXPECT_EQ(row_cache().ids(), (std::vector<uint32_t>{1, 9}));
  EXPECT_TRUE(set_ids.empty());

  modal = S_FALSE;
  EXPECT_EQ(invoke(f.get(), {}, RowFolder::kNew), S_FALSE);
  EXPECT_FALSE(row_cache().filled());  // read again
  // This listing comes from the server again, so team 9 is gone and one item is left.
  items = list(f.get());
  ASSERT_EQ(items.size(), 1u);

  modal = S_OK;
  // The dialog now returns team 9 although it was opened for team 1. Accepting that would put a
  // foreign record in place of the selected one, so the old name has to survive.
  back = team(9, 19, VS_TEAMTYP_REIHE, "Other");
  EXPECT_EQ(invoke(f.get(), {items[0]}, RowFolder::kProperties), S_FALSE);
  EXPECT_EQ(set_ids, (std::vector<uint32_t>{1}));
  EXPECT_EQ(cell(f.get(), items[0], 1), "Sales");

  back = team(1, 11, VS_TEAMTYP_REIHE, "Renamed");
  EXPECT_EQ(invoke(f.get(), {items[0]}, RowFolder::kProperties), S_OK);
  EXPECT_EQ(cell(f.get(), items[0], 1), "Renamed");
  // The row menu's verb "properties" (Alt+Enter, the toolbar's Properties) opens the same sheet.
  back = team(1, 11, VS_TEAMTYP_REIHE, "By verb");
  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->GetUIObjectOf(0, 1, items.data(), shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "properties";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  // One entry for each of the three Properties runs, including the one whose record was turned
  // down.
  EXPECT_EQ(set_ids, (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(cell(f.get(), items[0], 1), "By verb");
  EXPECT_EQ(open_sessions(), 0);
}

// The top-team folder reads its own kind and takes the record through GetTeamInfo2.
TEST_F(TeamFoldersTest, TopTeamsUseTheirKindAndDialog) {
  teams = {team(4, 3, VS_TEAMTYP_TOP, "Board")};
  online(true);
  auto f = folder<frvheadteam::Kind>();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(filters, (std::vector<vs_teamtyp_t>{VS_TEAMTYP_TOP}));
  // Top teams have no call-number column, so the members are at index 2 here and not at 3 as in
  // the row folder.
  EXPECT_EQ(titles(f.get()), (std::vector<std::string>{"Number", "Name", "Team members"}));
  auto dialog = make_fake<FakeFrvTopTeamDialog>();
  FakeClassRegistration registered(FakeFrvTopTeamDialog::clsid, dialog->unknown());
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  dialog->answer<&Ferovan::IFrvTopTmDialog::SetTeamId>(S_OK);
  dialog->on<&Ferovan::IFrvTopTmDialog2::GetTeamInfo2>([](vs_teaminfoX_t** out) {
    *out = task_copy(team(4, 3, VS_TEAMTYP_TOP, "Board 2"));
    return S_OK;
  });
  // The dialog returns the same id 4 that was opened, so the record is accepted and the cell shows
  // the new name without another listing.
  EXPECT_EQ(invoke(f.get(), {items[0]}, frvheadteam::Kind::kProperties), S_OK);
  EXPECT_EQ(cell(f.get(), items[0], 1), "Board 2");
}

}  // namespace
