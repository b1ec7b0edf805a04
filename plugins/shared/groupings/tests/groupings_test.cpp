// The parallel-ringing group and pick-up group folders over a fake server: the fill, the columns
// and member texts, the commands New, Properties and Delete with the generated fake dialogs, and
// the change-notification registration; every run ends with no session open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "folder_calls.h"
#include "record_values.h"
#include "ferovan/dialog_classes.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/options.h"
#include "pickup.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "ringgroup.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using frvgroupings::IdOf;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;

constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

// Zeroes the whole field first, then copies at most N bytes. A text of exactly N characters fills
// the field and leaves no terminator: "4711" in a call number or the 16-letter name below. Readers
// of such a field must bound themselves by its size.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Fields not set here stay zero. `sasart` is fixed to VS_SASART_NORMMWA, which the folder shows as
// "with queuing function" in the fourth column, so the row tests rely on it.
vs_sasinfo2_t sas(uint32_t id, const std::string& number, vs_sastyp_t type, const std::string& name = "") {
  vs_sasinfo2_t r{};
  r.sasid = IdOf(id);
  put(r.sasrnr.tlnrnr, number);
  r.sastyp = type;
  put(r.sasname.sasname, name);
  r.sasart = VS_SASART_NORMMWA;
  return r;
}

vs_pikinfo2_t pik(uint32_t id, uint32_t nr, const std::string& name = "") {
  vs_pikinfo2_t r{};
  r.pikid = IdOf(id);
  r.piknr = nr;
  put(r.pikname.teamname, name);
  return r;
}

// The block comes from CoTaskMemAlloc because the receiver of a COM out parameter frees it with
// the matching call. An empty vector still gets room for one element, so the pointer is non-null
// while the length is 0. The raw memcpy requires T to be trivially copyable.
template <class T>
T* task_array(const std::vector<T>& v) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * (v.empty() ? 1 : v.size())));
  if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
  return p;
}

// Builds a counted list in two blocks, the list itself and its array. The structured binding fills
// the list by position, so one template serves id lists and member lists whose field names differ.
// It needs a List of exactly two members, the length before the pointer.
template <class List, class T>
List* task_list(const std::vector<T>& v) {
  auto* list = task_copy(List{});
  auto& [len, val] = *list;
  len = static_cast<u_int>(v.size());
  val = task_array(v);
  return list;
}

class GroupingsTest : public CoreTest {
 protected:
  // The in-memory registry goes in before a test can register a class or set options. `scope_`
  // comes last and refers to `host`, which is declared above it and so outlives it.
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
  }
  // Drops the items, the class registration, the server and the system before the scripted host
  // and the base fixture go. Resetting the notification client clears what a test registered with
  // the real client. The data members such as `pickups` and `deleted` are not cleared, so a test
  // that calls this by hand between rounds assigns its data again.
  void TearDown() override {
    lister_.clear();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    frvnfclient::testing::reset();
    CoreTest::TearDown();
  }

  // An online system of interface version `version` whose server holds `groups` and `pickups`.
  void online(int version = 11) {
    FRVOZKRELEASEINFO release{};
    // The release table is indexed from 0, so interface version 11 is looked up at index 10. The
    // release found also supplies the version numbers for make_online below.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    // Versions up to 10 go into `chain` alone; a higher one caps it at 10 and is named in `later`.
    // Version 11 gives chain 10 and later 11, version 10 gives chain 10 and later 0.
    a.chain = std::min(version, 10);
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    // The three ways to open a session are answered alike, since the one used may depend on the
    // interface version. open_sessions() adds up the same three, so an opener added here must be
    // added there too.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // The handlers capture `this` and read the fixture's members when they are called, so a test
    // may change its data after online(). Any parameter other than the ring-group maximum is
    // answered with `max_pik`.
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_SASANZ_VAL ? max_sas : max_pik);
      return S_OK;
    });
    // Returns the ids of one type, in the order of `groups`. A type the folder does not ask for,
    // such as VS_SASTYP_ALPHA, therefore stays out of the listing.
    server_->on<&ITelvo::sasidlist_get>([this](vs_sastyp_t type, vs_sasidlist_t** out) {
      std::vector<vs_id_t> ids;
      for (const auto& g : groups)
        if (g.sastyp == type) ids.push_back(g.sasid);
      *out = task_list<vs_sasidlist_t>(ids);
      return S_OK;
    });
    // The ids are compared through id_value. On a match the comma expression stores the copy and
    // returns S_OK; an unknown id is E_FAIL and leaves `*out` untouched.
    server_->on<&ITelvo5::sasinfo2_get>([this](vs_id_t id, vs_sasinfo2_t** out) {
      for (const auto& g : groups)
        if (frvtools::id_value(g.sasid) == frvtools::id_value(id)) return *out = task_copy(g), S_OK;
      return E_FAIL;
    });
    // operator[] on the map creates an empty entry for an id without members, so such a ring group
    // gets a valid list of length 0 and its cell reads "". The pick-up counterpart below answers
    // this case differently.
    server_->on<&ITelvo::sastlninfolist_get>([this](vs_id_t id, vs_sastlninfolist_t** out) {
      std::vector<vs_sastlninfo_t> list;
      for (const std::string& n : members[frvtools::id_value(id)]) {
        vs_sastlninfo_t m{};
        m.sasid = id;
        put(m.tlnrnr.tlnrnr, n);
        list.push_back(m);
      }
      *out = task_list<vs_sastlninfolist_t>(list);
      return S_OK;
    });
    // The id is recorded before the failure is decided, so `deleted` holds the attempts, including
    // the one that failed. `fail_delete_at` counts from 1; its default of 0 matches no call,
    // because the vector has at least one entry by then.
    server_->on<&ITelvo::sas_delete>([this](vs_id_t id, vs_bool_t** out) {
      deleted.push_back(frvtools::id_value(id));
      if (static_cast<int>(deleted.size()) == fail_delete_at) return E_FAIL;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo2::pikidlist_get>([this](vs_pikidlist_t** out) {
      std::vector<vs_id_t> ids;
      for (const auto& p : pickups) ids.push_back(p.pikid);
      *out = task_list<vs_pikidlist_t>(ids);
      return S_OK;
    });
    // The record with the name, from interface 11. The older pikinfo_get below carries the id, the
    // number and `pikinfoex` but no name, which is why the name column depends on the version.
    server_->on<&ITelvo11::pikinfo2_get>([this](vs_id_t id, vs_pikinfo2_t** out) {
      for (const auto& p : pickups)
        if (frvtools::id_value(p.pikid) == frvtools::id_value(id)) return *out = task_copy(p), S_OK;
      return E_FAIL;
    });
    server_->on<&ITelvo2::pikinfo_get>([this](vs_id_t id, vs_pikinfo_t** out) {
      for (const auto& p : pickups)
        if (frvtools::id_value(p.pikid) == frvtools::id_value(id)) return *out = task_copy(vs_pikinfo_t{p.pikid, p.piknr, p.pikinfoex}), S_OK;
      return E_FAIL;
    });
    // Uses count() before operator[], so that an id absent from `members` is told apart from one
    // with an empty list. The missing list still comes with S_OK; turning it into an error is the
    // folder's part.
    server_->on<&ITelvo2::piktlninfolist_get>([this](vs_id_t id, vs_piktlninfolist_t** out) {
      if (!members.count(frvtools::id_value(id))) return *out = nullptr, S_OK;  // the server gives no list
      std::vector<vs_piktlninfo_t> list;
      for (const std::string& n : members[frvtools::id_value(id)]) {
        vs_piktlninfo_t m{};
        m.pikid = id;
        put(m.tlnrnr.tlnrnr, n);
        list.push_back(m);
      }
      *out = task_list<vs_piktlninfolist_t>(list);
      return S_OK;
    });
    // Shares `deleted` and `fail_delete_at` with sas_delete, so the failure position counts the
    // deletions of both kinds together.
    server_->on<&ITelvo2::pik_delete>([this](vs_id_t id, vs_bool_t** out) {
      deleted.push_back(frvtools::id_value(id));
      if (static_cast<int>(deleted.size()) == fail_delete_at) return E_FAIL;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    // Puts `server_` behind the class id the code under test asks for. The registration is kept in
    // a member so that it lasts for the whole test.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // The caches belong to the current system rather than to a folder object, so this has to
    // follow make_online. Clearing drops the entries of an earlier test or round, and marking
    // stale makes the next listing read from this server.
    Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>().Clear();
    Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>().MarkStale();
    Ferovan::GetCurrentSystemContainer<frvpickup::Folder::Cache>().Clear();
    Ferovan::GetCurrentSystemContainer<frvpickup::Folder::Cache>().MarkStale();
  }

  template <class F>
  ComPtr<shell::IShellFolder> folder() {
    return groupings_test::bound_folder(&F::create);
  }
  // The items are owned by `lister_` and stay valid until TearDown, so the tests do not free them.
  // Only items a test makes with MakeTaggedItem are freed by the test. `expected` is the result
  // the enumeration must give.
  std::vector<shell::LPCITEMIDLIST> list(shell::IShellFolder* f, uint32_t flags = kAll, HRESULT expected = S_OK) {
    return lister_(f, flags, expected);
  }
  std::string cell(shell::IShellFolder* f, shell::LPCITEMIDLIST item, int column, HRESULT expected = S_OK) {
    return groupings_test::cell_of(f, item, column, expected);
  }
  // The number of columns is taken from the folder itself, so the row follows the interface
  // version. Each cell must be read with S_OK; a cell expected to fail has to be asked for through
  // cell().
  std::vector<std::string> row(shell::IShellFolder* f, shell::LPCITEMIDLIST item) {
    std::vector<std::string> out;
    for (size_t i = 0; i < titles(f).size(); ++i) out.push_back(cell(f, item, static_cast<int>(i)));
    return out;
  }
  // Finds the column count by asking for index 0, 1, 2 and so on until the folder answers
  // something other than S_OK. The loop has no other end, so a folder must refuse an index past
  // its last column.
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
  // An empty `items` runs the command on the folder's background, as kNew is run; otherwise it
  // runs on the selection.
  HRESULT invoke(shell::IShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned command) {
    return groupings_test::invoke_on(f, std::move(items), command);
  }
  // Opened minus closed sessions over the life of `server_`. The counts are converted to long
  // before the subtraction, so one close too many shows as -1 instead of wrapping to a huge
  // unsigned value.
  long open_sessions() const {
    return static_cast<long>(server_->count("OpenSession") + server_->count("OpenSession2") +
                             server_->count("OpenSession3")) -
           static_cast<long>(server_->count("CloseSession"));
  }
  size_t calls(const char* name) const { return server_->count(name); }

  std::vector<vs_sasinfo2_t> groups;
  std::vector<vs_pikinfo2_t> pickups;
  // Call numbers by group id, shared by ring groups and pick-up groups. A ring group and a pick-up
  // group with the same id, as in the dialog test, have the same members.
  std::map<uint32_t, std::vector<std::string>> members;
  std::vector<uint32_t> deleted;
  int fail_delete_at = 0;
  unsigned max_sas = 20, max_pik = 20;
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  groupings_test::Lister lister_;
};

using Ring = frvringgroup::Folder;
using Pickup = frvpickup::Folder;
constexpr unsigned kDelete = frvgroupings::kDelete, kNew = frvgroupings::kNew,
                   kProperties = frvgroupings::kProperties;

// Ring groups: "parallel, free" before "parallel, busy", each in id-list order; a listing of
// folders only reads nothing; full 4- and 16-character fields are shown without the next
// field's bytes; members each followed by a blank; sorting by number, name and type.
TEST_F(GroupingsTest, RingGroupsAreListedByTypeWithTheirColumns) {
  // The order is mixed on purpose: id 5 is busy, 2 and 3 are free and 9 has a type the folder does
  // not list. The items come out as ids 2, 3, 5, so items[0] is 21, items[1] is 22 and items[2] is
  // 4711.
  groups = {sas(5, "4711", VS_SASTYP_MBESETZT, "ABCDEFGHIJKLMNOP"), sas(2, "21", VS_SASTYP_MFREI, "Sales"),
            sas(9, "30", VS_SASTYP_ALPHA), sas(3, "22", VS_SASTYP_MFREI)};
  members = {{2, {"100", "1011"}}};
  online();
  auto f = folder<Ring>();
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(calls("sasidlist_get"), 0u);
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(titles(f.get()),
            (std::vector<std::string>{"Call No.", "Name", "Ring group type", "Queuing function", "Members"}));
  EXPECT_EQ(row(f.get(), items[0]),
            (std::vector<std::string>{"Ring group 21", "Sales", "Ring group with idle", "with queuing function", "100 1011 "}));
  EXPECT_EQ(row(f.get(), items[2]),
            (std::vector<std::string>{"Ring group 4711", "ABCDEFGHIJKLMNOP", "Ring group with busy", "with queuing function", ""}));
  // `a` and `b` index `items`. In column 2 the idle group comes before the busy one although its
  // text sorts after it, so the type decides and not the shown text. Column 4 compares "100 1011 "
  // and "" as equal: the members give no order.
  struct Case {
    int column, a, b;
    short order;
  } cases[] = {{0, 0, 1, -1}, {0, 2, 1, 1}, {1, 0, 2, 1}, {2, 0, 2, -1}, {4, 0, 2, 0}};
  for (const Case& c : cases) {
    const HRESULT hr = f->CompareIDs(c.column, items[static_cast<size_t>(c.a)], items[static_cast<size_t>(c.b)]);
    // CompareIDs returns its order in the low 16 bits of the HRESULT. The cast to short restores
    // the sign, so 0xFFFF reads as -1.
    EXPECT_EQ(static_cast<short>(hr & 0xFFFF), c.order) << c.column << " " << c.a << " " << c.b;
  }
  // The columns run from 0 to 4, so 5 is the first index out of range.
  EXPECT_EQ(f->CompareIDs(5, items[0], items[1]), com::E_INVALIDARG);
  // A well-formed item whose id 77 the cache does not hold: its cell fails instead of showing an
  // empty text.
  shell::LPITEMIDLIST unknown = Ferovan::MakeTaggedItem("sas", uint32_t{77});
  cell(f.get(), unknown, 0, E_FAIL);
  shell::free_list(unknown);
  EXPECT_EQ(open_sessions(), 0);
}

// Pick-up groups: names on interface 11 (three columns), none below it (two columns); a group
// whose member list the server does not give is E_FAIL in its row.
TEST_F(GroupingsTest, PickupColumnsFollowTheInterfaceVersion) {
  struct Case {
    int version;
    std::vector<std::string> titles, first;
  } cases[] = {
      {11, {"No.", "Name", "Subscriber"}, {"7", "Night", "200 201 "}},
      {10, {"No.", "Subscriber"}, {"7", "200 201 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    pickups = {pik(1, 7, "Night"), pik(2, 8)};
    members = {{1, {"200", "201"}}};
    online(c.version);
    auto f = folder<Pickup>();
    auto items = list(f.get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(titles(f.get()), c.titles);
    EXPECT_EQ(row(f.get(), items[0]), c.first);
    // Pick-up group 2 has no entry in `members`, so its member list comes back null. The member
    // column is the last one in both versions: index 2 with three titles, index 1 with two.
    cell(f.get(), items[1], static_cast<int>(c.titles.size()) - 1, E_FAIL);
    EXPECT_EQ(calls("pikinfo2_get") > 0, c.version >= 11);
    EXPECT_EQ(open_sessions(), 0);
    // Each round needs a new system and server, so the fixture is taken down and set up by hand.
    // The closing SetUp also leaves a complete fixture for the TearDown that gtest runs itself.
    TearDown();
    SetUp();
  }
}

// A failing read ends the session (the error is shown and answered).
TEST_F(GroupingsTest, FailedReadsAreShownAndEndTheirSession) {
  pickups = {pik(1, 7)};
  online();
  // Replaces the handler installed by online(), so it has to come after that call. The id list is
  // still read normally; the failure comes at the first record.
  server_->answer<&ITelvo11::pikinfo2_get>(E_FAIL);
  host.expect_message("", ui::IDOK);
  auto f = folder<Pickup>();
  EXPECT_TRUE(list(f.get(), kAll, E_FAIL).empty());
  EXPECT_EQ(open_sessions(), 0);
}

// Delete of three ring groups whose second fails: one question naming 3, one error box; the
// first is gone, the session is ended. No to a single group deletes nothing.
TEST_F(GroupingsTest, DeleteAsksOnceAndStopsAtAFailure) {
  groups = {sas(1, "11", VS_SASTYP_MFREI), sas(2, "12", VS_SASTYP_MFREI), sas(3, "13", VS_SASTYP_MFREI)};
  online();
  auto f = folder<Ring>();
  auto items = list(f.get());
  host.expect_message("Are you sure you want to delete hunt group 11?", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items[0]}, kDelete), S_OK);
  EXPECT_TRUE(deleted.empty());
  // The No above made no delete call, so `deleted` is still empty and 2 means the second group of
  // the next command.
  fail_delete_at = 2;
  host.expect_message("Are you sure you want to delete the 3 hunt groups?", ui::IDYES);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), items, kDelete), E_FAIL);
  // Id 2 is listed because the attempt is recorded; id 3 is missing because the command stopped
  // there. The cache loses just the group that was really deleted, going from 3 entries to 2.
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Ferovan::GetCurrentSystemContainer<Ring::Cache>().size(), 2u);
  EXPECT_EQ(open_sessions(), 0);
}

// A pick-up selection that the cache no longer holds is skipped; a selection of only stale
// items does nothing, not even ask. Several are asked about once, the count in the question, in
// the window's language.
TEST_F(GroupingsTest, PickupDeleteSkipsStaleItems) {
  pickups = {pik(1, 7), pik(2, 8)};
  online();
  auto f = folder<Pickup>();
  auto items = list(f.get());
  shell::LPITEMIDLIST stale = Ferovan::MakeTaggedItem("pik", uint32_t{99});
  // No message is queued for this call, so a question would not be expected here. The command
  // still ends with S_OK.
  EXPECT_EQ(invoke(f.get(), {stale}, kDelete), S_OK);
  EXPECT_TRUE(deleted.empty());
  {
    // Returns the language to its unset state when the block is left, also by an exception. The
    // English question expected after the block depends on it.
    struct Restore {
      ~Restore() { ui::set_language(std::nullopt); }
    } restore;
    const std::pair<ui::Lang, const char*> questions[] = {
        {ui::Lang::En, "Are you sure you want to delete the 2 pick-up groups ?"},
        {ui::Lang::De, "Sollen die 2 Pickup-Gruppen wirklich gelöscht werden?"},
        {ui::Lang::Fr, "Êtes-vous sûr de vouloir effacer les 2 groupes pickup ?"}};
    for (const auto& [lang, question] : questions) {
      ui::set_language(lang);
      host.expect_message(question, ui::IDNO);
      EXPECT_EQ(invoke(f.get(), items, kDelete), S_OK);
      // Checked inside the loop so that a question that did not appear is reported with its own
      // language and cannot be mistaken for the next one.
      EXPECT_EQ(host.pending(), 0u) << "the question did not read: " << question;
    }
  }
  EXPECT_TRUE(deleted.empty()) << "deleted though the person answered No";
  // The question counts the selection as it stands, so it says 2 although one of the items is
  // stale; the deletion then reaches id 2 alone.
  host.expect_message("delete the 2 pick-up groups", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {stale, items[1]}, kDelete), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{2}));
  shell::free_list(stale);
  EXPECT_EQ(open_sessions(), 0);
}

// New: at the maximum the limit message and no dialog; below it the dialog's record is added.
// Properties: the ring-group dialog's record is taken after Cancel too (it may have written),
// the pick-up dialog's only after OK; the member list is read again.
TEST_F(GroupingsTest, NewAndPropertiesThroughTheDialogs) {
  groups = {sas(1, "11", VS_SASTYP_MFREI, "Old")};
  pickups = {pik(1, 7, "Old")};
  members = {{1, {"100"}}};
  // One ring group exists and one is allowed, so New is already at the limit. `max_pik` stays at
  // 20, which lets the pick-up New further down reach its dialog.
  max_sas = 1;
  online();
  auto ring = make_fake<FakeFrvSasParallelDialog>();
  FakeClassRegistration ring_class(FakeFrvSasParallelDialog::clsid, ring->unknown());
  auto pick = make_fake<FakePickupGroupDialog>();
  FakeClassRegistration pick_class(FakePickupGroupDialog::clsid, pick->unknown());
  // What both dialogs return from DoModal: S_FALSE stands for Cancel, S_OK for OK. The lambdas
  // capture it by reference, so the assignment further down changes the answer of dialogs already
  // set up.
  HRESULT modal = S_FALSE;
  std::vector<uint32_t> selected;
  ring->on<&Ferovan::IFrvDialog::DoModal>([&](Ferovan::HWND) { return modal; });
  ring->on<&Ferovan::IFrvSasParallelDialog::SetSasId>([&](vs_id_t id) { return selected.push_back(frvtools::id_value(id)), S_OK; });
  ring->on<&Ferovan::IFrvSasParallelDialog::GetSasInfo>([](vs_sasinfo2_t** out) {
    *out = task_copy(sas(1, "11", VS_SASTYP_MFREI, "Renamed"));
    return S_OK;
  });
  pick->on<&Ferovan::IFrvDialog::DoModal>([&](Ferovan::HWND) { return modal; });
  pick->on<&Ferovan::IFrvPickupGroupDialog::SetPikId>([&](uint32_t id) { return selected.push_back(id), S_OK; });
  pick->on<&Ferovan::IFrvPickupGroupDialog::GetPikInfo>([](vs_pikinfo2_t** out) {
    *out = task_copy(pik(1, 7, "Renamed"));
    return S_OK;
  });

  auto rf = folder<Ring>();
  auto rings = list(rf.get());
  host.expect_message("No more than 1 ring groups can be set up!", ui::IDOK);
  EXPECT_EQ(invoke(rf.get(), {}, kNew), E_FAIL);
  EXPECT_EQ(ring->count("DoModal"), 0u);
  EXPECT_EQ(cell(rf.get(), rings[0], 4), "100 ");
  // The cell was read just before this change, so "100 101 " after Properties shows that the
  // command dropped the old member list and did not reuse it.
  members[1] = {"100", "101"};
  EXPECT_EQ(invoke(rf.get(), {rings[0]}, kProperties), S_OK);
  EXPECT_EQ(cell(rf.get(), rings[0], 1), "Renamed");
  EXPECT_EQ(cell(rf.get(), rings[0], 4), "100 101 ");

  auto pf = folder<Pickup>();
  auto picks = list(pf.get());
  // The dialog offers "Renamed" here too, but with Cancel the name stays "Old" and S_FALSE is
  // passed on to the caller.
  EXPECT_EQ(invoke(pf.get(), {picks[0]}, kProperties), S_FALSE);
  EXPECT_EQ(cell(pf.get(), picks[0], 1), "Old");
  modal = S_OK;
  EXPECT_EQ(invoke(pf.get(), {picks[0]}, kProperties), S_OK);
  EXPECT_EQ(cell(pf.get(), picks[0], 1), "Renamed");
  // One id from the ring-group Properties and two from the pick-up Properties, the cancelled one
  // included. It is checked before New, which has no existing group to select.
  EXPECT_EQ(selected, (std::vector<uint32_t>{1, 1, 1}));
  // New must return a record with an id not yet in the cache; id 5 beside the existing id 1 makes
  // the size 2.
  pick->on<&Ferovan::IFrvPickupGroupDialog::GetPikInfo>([](vs_pikinfo2_t** out) {
    *out = task_copy(pik(5, 9, "Made"));
    return S_OK;
  });
  EXPECT_EQ(invoke(pf.get(), {}, kNew), S_OK);
  EXPECT_EQ(Ferovan::GetCurrentSystemContainer<Pickup::Cache>().size(), 2u);
  EXPECT_EQ(open_sessions(), 0);
}

// Without a module that provides the kind's dialog class, Properties is greyed in the menu and
// New stays offered: either, when run, says in a box that the dialog is not installed.
TEST_F(GroupingsTest, AMissingDialogClassGreysPropertiesAndNewSaysWhyInABox) {
  pickups = {pik(1, 7, "Old")};
  online();
  auto pf = folder<Pickup>();
  auto picks = list(pf.get());
  // Builds a fresh menu on each call, from the background for an empty selection and from the
  // items otherwise, so it shows the state at that moment.
  auto grayed = [&](std::vector<shell::LPCITEMIDLIST> items, unsigned command) {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(items.empty() ? pf->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void())
                            : pf->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()), items.data(),
                                                shell::IContextMenu::iid, nullptr, menu.put_void()),
              S_OK);
    ui::Menu m;
    // On success QueryContextMenu returns the number of ids used in the HRESULT's code, so the
    // result is tested with SUCCEEDED and not compared with S_OK.
    EXPECT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 0x7FFF, 0)));
    // Menu ids start at 1, the first id passed above, and folder commands at 0x8000: command
    // 0x8000 has menu id 1, 0x8001 has 2.
    const ui::MenuItem* item = m.find(1 + command - 0x8000);
    EXPECT_NE(item, nullptr) << command;
    return item && item->grayed;
  };
  EXPECT_FALSE(grayed({}, kNew));
  EXPECT_TRUE(grayed({picks[0]}, kProperties));
  host.expect_message("The dialog for pick-up groups is not installed", ui::IDOK);
  EXPECT_TRUE(platform::com::FAILED(invoke(pf.get(), {picks[0]}, kProperties)));
  host.expect_message("pick-up groups cannot be made or changed here", ui::IDOK);
  EXPECT_TRUE(platform::com::FAILED(invoke(pf.get(), {}, kNew)));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(Ferovan::GetCurrentSystemContainer<Pickup::Cache>().size(), 1u);

  // Registers the class while the same folder object lives on. Properties becomes available
  // without a new folder, so the check is made when the menu is built.
  auto pick = make_fake<FakePickupGroupDialog>();
  FakeClassRegistration pick_class(FakePickupGroupDialog::clsid, pick->unknown());
  EXPECT_FALSE(grayed({}, kNew));
  EXPECT_FALSE(grayed({picks[0]}, kProperties));
}

// Online with notifications on: each folder switches its profiles on after its first listing
// and forgets its content on them; another code is refused.
TEST_F(GroupingsTest, FoldersRegisterForTheirProfiles) {
  groups = {sas(1, "11", VS_SASTYP_MFREI)};
  online();
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  CFrvOptions options;
  // Has to be switched on before the first listing, because that is when the folder registers.
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = folder<Ring>();
  list(f.get());
  EXPECT_EQ(client->profiles,
            (std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_SAS_CHG, VS_NOTIFICATIONPROFILE_SAS_TLN}));
  // The refused code must leave the cache as it is, hence the check that it is still filled before
  // a valid profile empties it.
  EXPECT_EQ(client->Fire(2), com::E_INVALIDARG);
  EXPECT_TRUE(Ferovan::GetCurrentSystemContainer<Ring::Cache>().filled());
  EXPECT_EQ(client->Fire(VS_NOTIFICATIONPROFILE_SAS_TLN), S_OK);
  EXPECT_FALSE(Ferovan::GetCurrentSystemContainer<Ring::Cache>().filled());
  list(f.get());
  // The second listing refills the cache but must not register the folder again.
  EXPECT_EQ(client->count("FrvRegisterClient"), 1u);
}

// The real client: two deliveries of the pick-up profile refresh the folder twice; once the
// folder is gone nothing is delivered.
TEST_F(GroupingsTest, DeliveredPickupChangesRefreshUntilTheFolderGoes) {
  frvnfclient::RegisterNfClientClass();
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  pickups = {pik(1, 7)};
  online();
  // online() gives no answer for notification_set, which the real client needs on the server to
  // switch a profile on.
  server_->answer<&ITelvo::notification_set>(S_OK);
  auto f = folder<Pickup>();
  list(f.get());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(frvnfclient::Deliver(test_id(2), VS_NOTIFICATIONPROFILE_PIK_CHG), 1u);
    EXPECT_FALSE(Ferovan::GetCurrentSystemContainer<Pickup::Cache>().filled());
    // Fills the cache again, without which the second round's check for an emptied cache would
    // prove nothing. The first listing and these two make the three pikidlist_get calls expected
    // below.
    list(f.get());
  }
  EXPECT_EQ(calls("pikidlist_get"), 3u);
  // Releases the test's reference to the folder. Deliver returns the number of receivers, so 0
  // shows that the registration did not keep the folder alive.
  f.reset();
  EXPECT_EQ(frvnfclient::Deliver(test_id(2), VS_NOTIFICATIONPROFILE_PIK_CHG), 0u);
}

}  // namespace
