// The DECT plug-in over fakes: the root's children by interface version and state, the three
// sub-folders' reading, columns, order and commands, the central DECT data sheet, the handset
// wizard and the initialisation-file wizard over the file-system fake.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/fake_dialogs.h"
#include "hardware_fixture.h"
#include "frvtools/enumtexts.h"
#include "frvtools/transfer.h"
#include "platform/bytes.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/context_menu.h"
#include "radio.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvradio {
// Declared by hand so that the test of bracketed versions can call the function directly.
// Namespace and parameter type have to match the definition, or the test program does not link.
std::string SplitDoaVersions(const std::string& text);
}


namespace {

using namespace hardware_test;
namespace com = platform::com;
namespace shell = platform::shell;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using frvtools::testing::EfsFake;
using shell::LPCITEMIDLIST;

// The folder's own events: what the wizard or a menu told it.
class FakeNotifiedFolder final : public com::ComObject<FakeNotifiedFolder, Ferovan::IFrvShellChangeNotify> {
 public:
  // The lookup table has a single entry, so the folder can be reached through the
  // change-notification interface and none of the other folder interfaces.
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvShellChangeNotify>(this)}, riid, ppv);
  }
  // Every event is recorded, but a key only when an item comes with it, so the two vectors may
  // differ in length and an index into one need not fit the other. The second item list is
  // ignored.
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item, LPCITEMIDLIST) override {
    events.push_back(event);
    if (item) keys.push_back(frvradio::KeyOf(item));
    return S_OK;
  }
  std::vector<int32_t> events;
  std::vector<frvradio::Key> keys;
};

// Id and number are set apart on purpose: fixed_part(1, 7) and fixed_part(2, 7) are two parts with
// the same number, name and location, which the order test needs. The number is also the last
// component of rea, so number 7 is shown as "1/3/7". The name is copied without a terminator; the
// zeroed record supplies what follows it.
vs_fpinfo_t fixed_part(uint32_t id, unsigned number, vs_tristate_t enrolment = VS_TRISTATE_OFF) {
  vs_fpinfo_t r{};
  r.fpid = id_of(id);
  r.fpnr = number;
  r.rea = {1, 3, number};
  std::memcpy(r.standort.standort, "Hall", 4);
  r.enrolment = enrolment;
  return r;
}

// At most four characters of the number are taken, and no terminator is written: "31" copies two
// bytes and leaves the rest of the field zero from the initialisation. A longer number is cut, so
// tests keep to short ones.
vs_eginfo2_t handset(uint32_t id, const char* number) {
  vs_eginfo2_t r{};
  r.egid = id_of(id);
  std::memcpy(r.rnr.tlnrnr, number, std::min<size_t>(4, std::strlen(number)));
  r.egtyp = VS_EGTYP_PP_GAP;
  r.eginfodect2.flags = 0x3E7;  // the download-manager bits set, as a server might send them
  return r;
}

class RadioTest : public HardwareTest {
 protected:
  // The base comes first because it sets up the fakes this fixture works on; the module scope goes
  // on top and is taken down again in the reverse order.
  void SetUp() override {
    HardwareTest::SetUp();
    module_ = std::make_unique<ui::ModuleScope>(frvradio::module_resources());
  }
  // The folders go first: they hold their system current while they live and belong to the module
  // whose scope ends next. Releasing them after the scope or after the base's teardown would let
  // them run their release code against things already gone.
  void TearDown() override {
    folders_.clear();
    module_.reset();
    HardwareTest::TearDown();
  }

  // The system of interface `version`, online or offline, served by the fake.
  void system(int version, bool is_offline) {
    online(version);
    // Each system of a test has an id of its own (containers and captured systems go by it).
    FRVOZKRELEASEINFO release{};
    // Versions count from 1 and the release table from 0, so version 11 reads entry 10. The ASSERT
    // leaves only this helper when it fails, not the calling test.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    // The counter is raised before use: the first system of a test gets test_id(101), the second
    // test_id(102). Reusing an id would let a later system find the container filled for an
    // earlier one.
    const GUID id = test_id(100 + ++systems_made_);
    if (is_offline) {
      // Offline, the release numbers stand in the system's own record. Online, the branch below
      // puts them into the connection's details instead, so a change to how the version is passed
      // has to be made in both places.
      system_ = make_current(make_system_info(id, u"Offline", true, release.uMajor, release.uMinor));
    } else {
      system_ = make_current(make_system_info(id, u"Online", false));
      // An online system needs both the login state and a connection. The connection's details
      // carry the major and minor release that correspond to the version asked for.
      system_->logged_in = true;
      system_->connection = make_fake<FakeConnection>();
      system_->connection->details = {0xC0A80A14, 0, release.uMajor, release.uMinor, 47, 0};
    }
  }

  // Each call makes a new root folder and keeps a reference in folders_. The system has to be
  // chosen with system() before this is called, and the folder stays alive until folders_ is
  // cleared or the test ends.
  ComPtr<shell::IShellFolder> root() {
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(frvradio::CreateDectFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // An item list ends with a size word of zero, so two zero bytes are a complete, empty list:
    // the folder is initialised as if it stood at the top of the namespace. The array is static,
    // so the pointer stays valid after this function returns.
    static const uint8_t empty[2] = {0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<LPCITEMIDLIST>(empty)), S_OK);
    folders_.push_back(folder);
    return folder;
  }

  // Returns the folder's items as byte vectors owned by the test, each with its own terminator, so
  // that they outlive the enumerator and even the folder. An empty result can mean no items or an
  // enumeration that did not return S_OK; callers that need items check the size.
  static std::vector<std::vector<uint8_t>> list_items(shell::IShellFolder* folder, uint32_t flags) {
    std::vector<std::vector<uint8_t>> out;
    // The containers live as long as the module: every listing here reads afresh.
    ComPtr<Ferovan::IFrvShellFolder> frv;
    if (folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void()) == S_OK) frv->InvalidateContent();
    ComPtr<shell::IEnumIDList> e;
    if (folder->EnumObjects(0, flags, e.put()) != S_OK || !e) return out;
    shell::LPITEMIDLIST item = nullptr;
    Ferovan::ULONG n = 0;
    // Items are fetched singly, and the loop ends at the first answer that is not S_OK with
    // exactly one item, which is how an enumerator reports its end.
    while (e->Next(1, &item, &n) == S_OK && n == 1) {
      const auto* b = reinterpret_cast<const uint8_t*>(item);
      // The item's size word does not count the terminator, so two more bytes are copied: an item
      // of size 10 becomes a vector of 12. Without them the vector could not be passed back as a
      // complete list.
      out.emplace_back(b, b + shell::item_cb(item) + 2);
      // The enumerator hands ownership of each item to its caller. It is freed only after the
      // bytes have been copied.
      shell::free_list(item);
    }
    return out;
  }
  // The result points into the vector and is good only while that vector lives and is not resized.
  // Do not call it on a temporary whose pointer is kept.
  static LPCITEMIDLIST as_list(const std::vector<uint8_t>& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

  // The sub-folder of the root's child `child`.
  ComPtr<Ferovan::IFrvShellFolder> child(uint32_t id) {
    auto r = root();
    // The item is built from tag and id, so the root need not be listed before one of its children
    // is bound. The id must still be one the root accepts for the current version and state.
    const auto item = item_bytes(frvradio::kRootTag, frvradio::KeyOfId(id));
    ComPtr<Ferovan::IFrvShellFolder> folder;
    EXPECT_EQ(r->BindToObject(as_list(item), nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
    // A second reference to the same folder goes into folders_, so it survives the caller's
    // pointer. The reverse holds too: clearing folders_ does not release a folder while the
    // caller's own pointer is still in scope, which is why some tests wrap that pointer in a
    // block.
    ComPtr<shell::IShellFolder> kept;
    if (folder) folder->QueryInterface(shell::IShellFolder::iid, kept.put_void());
    if (kept) folders_.push_back(kept);
    return folder;
  }
  // Builds a one-item list by hand: size word 10 (2 for itself, 4 for the tag, 4 for the key), the
  // tag at offset 2, the key at offset 6 and two zero bytes as terminator, 12 in all. The root
  // test reads ids back from that same offset 6.
  static std::vector<uint8_t> item_bytes(const char (&tag)[4], const frvradio::Key& key) {
    std::vector<uint8_t> b(12, 0);
    b[0] = 10;
    std::memcpy(b.data() + 2, tag, 4);
    std::memcpy(b.data() + 6, key.data(), 4);
    return b;
  }
  // Reads one cell the way a list control would, with the column in iSubItem and a buffer of its
  // own. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
  // value; on failure the text is whatever the zeroed buffer then holds.
  static std::string cell(Ferovan::IFrvShellFolder* folder, const std::vector<uint8_t>& item, int column) {
    char text[260] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(folder->GetListViewItem(as_list(item), &lv, 0), S_OK);
    return text;
  }
  static std::vector<std::string> column_titles(Ferovan::IFrvShellFolder* folder) {
    std::vector<std::string> out;
    // The loop has no limit of its own: it relies on the folder refusing the first column past its
    // last. The number of titles returned is therefore the number of columns the folder offers.
    for (int c = 0;; ++c) {
      char text[100] = {};
      Ferovan::LVCOLUMNA col{};
      col.pszText = text;
      col.cchTextMax = sizeof text;
      if (folder->GetListViewColumn(c, &col) != S_OK) break;
      out.push_back(text);
    }
    return out;
  }
  // The item menu of `items`, installed from command 1.
  static ComPtr<shell::IContextMenu> item_menu(shell::IShellFolder* folder, std::vector<LPCITEMIDLIST> items,
                                               ui::Menu& menu) {
    ComPtr<shell::IContextMenu> handler;
    EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<Ferovan::ULONG>(items.size()), items.data(),
                                    shell::IContextMenu::iid, nullptr, handler.put_void()),
              S_OK);
    // Commands are installed from id 1, so the handler's command n is found in the menu as 1 + n.
    // The tests write it that way: menu.find(1 + 2) is command 2. The same offset without the 1 is
    // what InvokeCommand takes as a numeric verb.
    if (handler) handler->QueryContextMenu(menu, 0, 1, 0x7FFF, 0);
    return handler;
  }
  // The verb is either a name such as "delete" or, by the shell's convention, a small command
  // number cast to a pointer. The caller must keep the handler alive until the call has returned.
  static HRESULT invoke(shell::IContextMenu* handler, const char* verb) {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return handler->InvokeCommand(&info);
  }

  // fpsearch over `parts`, 20 at most per batch as asked.
  void serve_fixed_parts() {
    // The cookie carries the search position as decimal text, so the fake needs no state between
    // calls: "0" is the start, and each answer's cookie is the index of the next part to send.
    server_->on<&ITelvo::fpsearch_begin>([](vs_cookie_t** out) { return *out = cookie("0"), S_OK; });
    server_->on<&ITelvo::fpsearch_next>([this](vs_cookie_t* c, unsigned n, vs_fpsearchinfo_t** out) {
      // The text is taken with its length rather than as a terminated string. For 45 parts asked
      // for 20 at a time the positions run 0, 20, 40, 45 and the batches are 20, 20, 5 and 0; the
      // empty batch is what tells the reader to stop.
      const size_t at = std::stoul(std::string(c->cookie.cookie_val, c->cookie.cookie_len));
      std::vector<vs_fpinfo_t> batch;
      for (size_t i = at; i < parts.size() && batch.size() < n; ++i) batch.push_back(parts[i]);
      batch_sizes.push_back(batch.size());
      auto* info = task_copy(vs_fpsearchinfo_t{});
      vs_cookie_t* next = cookie(std::to_string(at + batch.size()).c_str());
      // The contents of the outer block are copied into the answer, then only that block is freed.
      // Whatever it refers to now belongs to the answer, and the caller releases it with the
      // answer. The list below is moved in the same way.
      info->cookie = *next;
      com::CoTaskMemFree(next);
      auto* list = task_list<vs_fpinfolist_t>(batch);
      info->fpinfolist = *list;
      com::CoTaskMemFree(list);
      return *out = info, S_OK;
    });
    server_->on<&ITelvo::fpsearch_end>([](vs_cookie_t*) { return S_OK; });
    server_->on<&ITelvo::fp_delete>([this](vs_id_t id) {
      // The id is logged before the result is chosen, so a refused deletion appears in `deleted`
      // as well. With fail_delete_at set to 2, ids 1 and 2 are logged and the second call fails.
      deleted.push_back(frvhardware_key(id));
      return deleted.size() == fail_delete_at ? E_FAIL : S_OK;
    });
  }
  // A simpler search than the one for fixed parts: cookie "0" brings all handsets at once,
  // whatever batch size was asked for, and any later cookie brings an empty list. A complete
  // reading therefore takes exactly two calls of ppsearch_next2.
  void serve_handsets() {
    server_->on<&ITelvo::ppsearch_begin>([](vs_cookie_t** out) { return *out = cookie("0"), S_OK; });
    server_->on<&ITelvo3::ppsearch_next2>([this](vs_cookie_t* c, unsigned, vs_ppsearchinfo2_t** out) {
      const bool first = c->cookie.cookie_val[0] == '0';
      auto* info = task_copy(vs_ppsearchinfo2_t{});
      vs_cookie_t* next = cookie("1");
      info->cookie = *next;
      com::CoTaskMemFree(next);
      auto* list = task_list<vs_ppinfo2list_t>(first ? handsets : std::vector<vs_eginfo2_t>{});
      info->ppinfo2list = *list;
      com::CoTaskMemFree(list);
      return *out = info, S_OK;
    });
    server_->on<&ITelvo::ppsearch_end>([](vs_cookie_t*) { return S_OK; });
  }

  // The served handlers read these members through the fixture at the time of each call, so a test
  // may fill or change them before or after calling the serve functions, as long as it does so
  // before the folder reads.
  std::vector<vs_fpinfo_t> parts;
  std::vector<vs_eginfo2_t> handsets;
  std::vector<size_t> batch_sizes;
  // Counts deletions from 1. The handler compares it after adding the id, when the count is at
  // least 1, so the initial 0 lets every deletion succeed.
  size_t fail_delete_at = 0;
  // References that keep the test's folders alive. A test that changes its system has to clear
  // this first, because a living folder keeps its own system current.
  std::vector<ComPtr<shell::IShellFolder>> folders_;
  uint32_t systems_made_ = 0;

 private:
  std::unique_ptr<ui::ModuleScope> module_;
};

// ---------------------------------------------------------------- the root

struct ChildrenCase {
  int version;
  bool offline;
  // The root test lists the expected child ids here, in order. Two menu tests reuse the struct
  // with a single 0 or 1 as a flag, and its sense differs: 1 means greyed for the initialisation
  // file but offered for the download over air.
  std::vector<uint32_t> children;
};

// The cases sit on both sides of each change: child 141 is missing at version 1 and there at 3,
// and child 111 is missing offline at version 9 and there at 10, while online it is listed
// throughout. The vectors are compared whole, so the order of the children counts as well.
TEST_F(RadioTest, RootListsItsChildrenByInterfaceVersionAndState) {
  const ChildrenCase cases[] = {
      {1, false, {107, 108, 111}},      {1, true, {107, 108}},
      {3, false, {107, 141, 108, 111}}, {3, true, {107, 141, 108}},
      {9, false, {107, 141, 108, 111}}, {9, true, {107, 141, 108}},
      {10, false, {107, 141, 108, 111}}, {10, true, {107, 141, 108, 111}},
      {11, false, {107, 141, 108, 111}}, {11, true, {107, 141, 108, 111}},
      {15, false, {107, 141, 108, 111}}, {15, true, {107, 141, 108, 111}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << (c.offline ? " offline" : " online"));
    system(c.version, c.offline);
    auto r = root();
    ComPtr<Ferovan::IFrvShellFolder> frv;
    r->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    ASSERT_EQ(frv->InvalidateContent(), S_OK);
    std::vector<uint32_t> got;
    for (const auto& item : list_items(r.get(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS))
      got.push_back(platform::get_u32(item.data(), 6));
    EXPECT_EQ(got, c.children);
    // Dropped before the next round calls system(), so that the new system and not this one is
    // current when the next root is made.
    folders_.clear();
  }
}

TEST_F(RadioTest, RootOrdersItsOwnItemsAndRefusesForeignOrShortOnes) {
  system(11, false);
  auto r = root();
  list_items(r.get(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS);
  const auto fixed = item_bytes(frvradio::kRootTag, frvradio::KeyOfId(107u));
  const auto portable = item_bytes(frvradio::kRootTag, frvradio::KeyOfId(108u));
  // The key is that of a real root child and only the tag is wrong, so the refusal below shows
  // that the tag is checked and a matching id is not enough.
  const auto foreign = item_bytes(frvradio::kFixedPartTag, frvradio::KeyOfId(107u));
  // Well formed as a list, with size 4 and a terminator, but it holds just two bytes after the
  // size word: too short for a full tag and key. A folder that read the key without checking the
  // size would run past the item.
  const uint8_t short_item[] = {4, 0, 'D', 'C', 0, 0};
  // "Fixed Parts" and "Portable Parts" by name, case-insensitively.
  EXPECT_EQ(r->CompareIDs(0, as_list(fixed), as_list(portable)), shell::make_compare_result(-1));
  EXPECT_EQ(r->CompareIDs(0, as_list(portable), as_list(fixed)), shell::make_compare_result(1));
  EXPECT_EQ(r->CompareIDs(2, as_list(fixed), as_list(portable)), E_INVALIDARG);
  EXPECT_EQ(r->CompareIDs(0, as_list(foreign), as_list(fixed)), E_INVALIDARG);
  EXPECT_EQ(r->CompareIDs(0, as_list(fixed), reinterpret_cast<LPCITEMIDLIST>(short_item)), E_INVALIDARG);
  // one item against a longer list that starts with the same child
  std::vector<uint8_t> longer(fixed.begin(), fixed.end() - 2);
  // `longer` is the fixed-parts item without its terminator. A complete second item is appended,
  // whose own terminator closes the list: 10 + 10 + 2 = 22 bytes, a path two levels deep.
  const auto part = item_bytes(frvradio::kFixedPartTag, frvradio::KeyOfId(5u));
  longer.insert(longer.end(), part.begin(), part.end());
  // The first level is equal, so depth decides: the shorter list comes first, and the reversed
  // call gives the opposite sign. Comparing an item with itself gives 0 here, unlike two tied rows
  // in the fixed parts folder.
  EXPECT_EQ(r->CompareIDs(0, as_list(fixed), as_list(longer)), shell::make_compare_result(-1));
  EXPECT_EQ(r->CompareIDs(0, as_list(longer), as_list(fixed)), shell::make_compare_result(1));
  EXPECT_EQ(r->CompareIDs(0, as_list(fixed), as_list(fixed)), shell::make_compare_result(0));
}

TEST_F(RadioTest, InstallDectIniIsOfferedFromVersionThreeOnlineOrTenOffline) {
  // The flag is 1 where the command must be greyed. The pairs lie directly at the limits: online 2
  // against 3, offline 9 against 10.
  const ChildrenCase cases[] = {{2, false, {1}}, {9, true, {1}}, {3, false, {0}}, {10, true, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    system(c.version, c.offline);
    auto r = root();
    ComPtr<shell::IContextMenu> background;
    ASSERT_EQ(r->QueryInterface(shell::IContextMenu::iid, background.put_void()), S_OK);
    ui::Menu menu;
    ASSERT_TRUE(com::SUCCEEDED(background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0)));
    // Command 5 must be present in every case; where the version or state rules it out it is
    // greyed, not left out. The check for null comes first because the next line reads the item.
    const ui::MenuItem* item = menu.find(1 + 5);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->grayed, c.children[0] == 1);
    folders_.clear();
  }
}

TEST_F(RadioTest, CentralDataItemOpensWithoutExplorer) {
  system(11, false);
  auto r = root();
  list_items(r.get(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS);
  const auto data = item_bytes(frvradio::kRootTag, frvradio::KeyOfId(111u));
  ui::Menu menu;
  auto handler = item_menu(r.get(), {as_list(data)}, menu);
  EXPECT_EQ(menu.find(1 + 0), nullptr);  // no "Explorer"
  ASSERT_NE(menu.find(1 + 1), nullptr);
  // The default command is the one a double-click runs. With command 0 absent for this item,
  // command 1 has to take that role, or the central data could not be opened that way.
  EXPECT_TRUE(menu.find(1 + 1)->is_default);
}

// ---------------------------------------------------------------- fixed parts

TEST_F(RadioTest, FixedPartsAreReadInBatchesOfTwentyAndShownInTheirColumns) {
  system(11, false);
  // Part i has id 100 + i and number i + 1, so row 6 is number 7. It is also the one part whose
  // enrolment is indeterminate, and its neighbour in row 5 serves as the counterexample.
  for (uint32_t i = 0; i < 45; ++i) parts.push_back(fixed_part(100 + i, i + 1, i == 6 ? VS_TRISTATE_INDETERMINATE : VS_TRISTATE_OFF));
  serve_fixed_parts();
  auto folder = child(107);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(list_items(folder.get(), shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(server_->count("fpsearch_begin"), 0u);  // folders only: no service call
  // The listing for folders returned nothing and made no search call; asking for non-folders is
  // what starts the reading, in the batches checked below.
  const auto items = list_items(folder.get(), shell::SHCONTF_NONFOLDERS);
  ASSERT_EQ(items.size(), 45u);
  EXPECT_EQ(batch_sizes, (std::vector<size_t>{20, 20, 5, 0}));
  EXPECT_EQ(cell(folder.get(), items[6], 0), "7");
  EXPECT_EQ(cell(folder.get(), items[6], 1), "1/3/7");
  EXPECT_EQ(cell(folder.get(), items[6], 2), "Hall");
  EXPECT_EQ(cell(folder.get(), items[6], 4), "Yes");  // indeterminate enrolment
  EXPECT_EQ(cell(folder.get(), items[5], 4), "No");
}

TEST_F(RadioTest, FixedPartOrderIsStrictAndForeignItemsAreRefused) {
  system(11, false);
  // The first two parts tie in every column, since they differ only in id. The third has the lower
  // number 2 and gives one comparison with a definite result.
  parts = {fixed_part(1, 7), fixed_part(2, 7), fixed_part(3, 2)};
  serve_fixed_parts();
  auto folder = child(107);
  const auto items = list_items(folder.get(), shell::SHCONTF_NONFOLDERS);
  ASSERT_EQ(items.size(), 3u);
  for (int column = 0; column < 6; ++column) {
    SCOPED_TRACE(column);
    // equal keys never compare equal
    EXPECT_EQ(folder->CompareIDs(column, as_list(items[0]), as_list(items[1])), shell::make_compare_result(1));
    EXPECT_EQ(folder->CompareIDs(column, as_list(items[1]), as_list(items[0])), shell::make_compare_result(1));
  }
  // Number 2 sorts before number 7, so a real difference gives the usual sign. Only ties are
  // answered with 1 in both directions.
  EXPECT_EQ(folder->CompareIDs(0, as_list(items[2]), as_list(items[0])), shell::make_compare_result(-1));
  EXPECT_EQ(folder->CompareIDs(6, as_list(items[0]), as_list(items[1])), E_INVALIDARG);
  const auto foreign = item_bytes(frvradio::kPortablePartTag, frvradio::KeyOfId(1u));
  // The tag is right but no part with id 99 was read. The two refusals differ: a foreign tag is an
  // invalid argument, whereas an unknown key of the folder's own kind is a plain failure.
  const auto unknown = item_bytes(frvradio::kFixedPartTag, frvradio::KeyOfId(99u));
  EXPECT_EQ(folder->CompareIDs(0, as_list(foreign), as_list(items[0])), E_INVALIDARG);
  EXPECT_EQ(folder->CompareIDs(0, as_list(unknown), as_list(items[0])), E_FAIL);
}

TEST_F(RadioTest, FixedPartDeletionAsksWithTheCountAndStopsAtTheFirstFailure) {
  system(11, false);
  parts = {fixed_part(1, 7), fixed_part(2, 8), fixed_part(3, 9)};
  serve_fixed_parts();
  auto folder = child(107);
  const auto items = list_items(folder.get(), shell::SHCONTF_NONFOLDERS);
  ui::Menu menu;
  auto handler = item_menu(folder.get(), {as_list(items[0]), as_list(items[1]), as_list(items[2])}, menu);
  // without the hardware plug-in's dialog class, "Properties" is greyed and "Delete" works
  ASSERT_NE(menu.find(1 + 2), nullptr);
  EXPECT_TRUE(menu.find(1 + 2)->grayed);
  host.expect_message("Do you really want to delete these 3 fixed parts?", ui::IDNO);
  // Answering No gives S_FALSE, not an error, and the service is not called. The same handler is
  // then used again for the attempt that goes ahead.
  EXPECT_EQ(invoke(handler.get(), "delete"), S_FALSE);
  EXPECT_TRUE(deleted.empty());
  // Set between the two attempts. The first attempt deleted nothing, so the count starts at 0 and
  // the failure falls on the second id of the next one.
  fail_delete_at = 2;
  host.expect_message("Do you really want to delete these 3 fixed parts?", ui::IDYES);
  host.expect_message("", ui::IDOK);  // the service's error
  EXPECT_EQ(invoke(handler.get(), "delete"), E_FAIL);
  // Id 1 was deleted, id 2 was refused, and id 3 was never sent: the first failure ends the run
  // and its error is what the command returns.
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));

  ui::Menu one_menu;
  auto one = item_menu(folder.get(), {as_list(items[0])}, one_menu);
  // For a single item the question names the part by its number, 7, and gives no count. Its id is
  // 1, so a text built from the id would not match.
  host.expect_message("Do you really want to delete the fixed part 7 ?", ui::IDNO);
  EXPECT_EQ(invoke(one.get(), "delete"), S_FALSE);
}

// ---------------------------------------------------------------- portable parts

TEST_F(RadioTest, HandsetColumnsFollowTheInterfaceVersion) {
  // Version 10 has eight columns and version 11 has thirteen, with "Protocol" moved from sixth
  // place to the last. Column indexes in the tests below therefore hold only for the version the
  // test has chosen.
  system(10, false);
  {
    // The inner block ends this pointer's life before the next system is made. Clearing folders_
    // alone would leave the old folder alive and its system current.
    auto old_folder = child(108);
    EXPECT_EQ(column_titles(old_folder.get()),
              (std::vector<std::string>{"Call No.", "ID call no.", "Terminal no.", "Name", "Terminal type", "Protocol",
                                        "State", "Subscription"}));
    folders_.clear();  // a folder holds its system current while it lives
  }
  system(11, false);
  auto folder = child(108);
  const auto titles = column_titles(folder.get());
  ASSERT_EQ(titles.size(), 13u);
  EXPECT_EQ(titles.back(), "Protocol");
}

TEST_F(RadioTest, HandsetsOfTheOlderSearchShowNoDownloadStateAndSortStrictlyByState) {
  system(10, false);
  handsets = {handset(1, "31"), handset(2, "32")};
  serve_handsets();
  std::vector<std::vector<uint8_t>> items;
  {
    auto folder = child(108);
    items = list_items(folder.get(), shell::SHCONTF_NONFOLDERS);
    ASSERT_EQ(items.size(), 2u);
    // One call for the two handsets and one that returns the empty list ending the search.
    EXPECT_EQ(server_->count("ppsearch_next2"), 2u);
    EXPECT_EQ(cell(folder.get(), items[0], 0), "31");
  }
  // The same records in the thirteen columns of a newer system: the conversion cleared the bits
  // that make the download-manager fields valid.
  folders_.clear();
  system(11, false);
  auto later = child(108);
  // The search of the newer interface is not served here, so the records are put into the current
  // container directly, through the same conversion from the older record. The items listed
  // earlier still address them, because an item consists only of a tag and the handset's id.
  for (const auto& r : handsets) frvradio::StorePortablePart(frvradio::HandsetFromRecord(r));
  for (int column = 7; column <= 11; ++column) EXPECT_EQ(cell(later.get(), items[0], column), "") << column;
  for (int column : {5, 6}) {  // "State", "Subscription": equal keys give 1 both ways
    EXPECT_EQ(later->CompareIDs(column, as_list(items[0]), as_list(items[1])), shell::make_compare_result(1));
    EXPECT_EQ(later->CompareIDs(column, as_list(items[1]), as_list(items[0])), shell::make_compare_result(1));
  }
  // Call number "31" against "32" is a real difference, so it gives -1 where the ties above gave
  // 1.
  EXPECT_EQ(later->CompareIDs(0, as_list(items[0]), as_list(items[1])), shell::make_compare_result(-1));
  // Thirteen columns are numbered 0 to 12, which makes 13 the first invalid one. A foreign tag,
  // tested next, gives E_FAIL in this folder, while the fixed parts folder answers E_INVALIDARG;
  // callers must not rely on one common code.
  EXPECT_EQ(later->CompareIDs(13, as_list(items[0]), as_list(items[1])), E_INVALIDARG);
  const auto foreign = item_bytes(frvradio::kFixedPartTag, frvradio::KeyOfId(1u));
  EXPECT_EQ(later->CompareIDs(0, as_list(foreign), as_list(items[0])), E_FAIL);
}

// Properties hands the held records to the terminal dialog class; after OK the records it gives
// back replace the held ones (and are announced), after Cancel nothing changes.
TEST_F(RadioTest, HandsetPropertiesTakeBackWhatTheTerminalDialogWrote) {
  system(10, false);
  handsets = {handset(1, "31")};
  serve_handsets();
  auto dialog = frvtools::testing::make_fake<frvtools::testing::FakeFrvEgDialog>();
  // The registration makes the terminal dialog class available to the plug-in for this test and
  // hands out this one fake. Without it "Properties" would be greyed, as it is in the fixed-part
  // deletion test.
  frvtools::testing::FakeClassRegistration registered(Ferovan::CLSID_FrvEgDialog, dialog->unknown());
  std::vector<vs_eginfo5_t> handed;
  // DoModal's result, captured by reference, so the test can close the same dialog first as
  // cancelled and then as confirmed without registering a new handler.
  HRESULT closed = S_OK;
  dialog->on<&Ferovan::IFrvEgDialog::SetChangeNotify>([](com::IUnknown*) { return S_OK; });
  // The records are copied, since the fake's GetEgInfo5 edits and returns one later. The
  // assignment replaces the former contents, so after two openings `handed` holds only the records
  // of the second.
  dialog->on<&Ferovan::IFrvEgDialog5::SetEgInfo5>([&](const vs_eginfo5_t* r, LPCITEMIDLIST const*, uint32_t n) {
    handed.assign(r, r + n);
    return S_OK;
  });
  dialog->on<&Ferovan::IFrvDialog::DoModal>([&](Ferovan::HWND) { return closed; });
  dialog->on<&Ferovan::IFrvEgDialog5::GetEgInfo5>([&](vs_eginfo5_t** out, uint32_t* n) {
    // Expects SetEgInfo5 to have run before: at(0) throws if no record was handed in. The edited
    // copy goes out in task memory, which the caller then owns.
    vs_eginfo5_t edited = handed.at(0);
    std::memcpy(edited.username.tlnname, "Renamed", 7);
    *out = task_copy(edited);
    *n = 1;
    return S_OK;
  });
  auto folder = child(108);
  const auto items = list_items(folder.get(), shell::SHCONTF_NONFOLDERS);
  ASSERT_EQ(items.size(), 1u);
  ui::Menu menu;
  auto handler = item_menu(folder.get(), {as_list(items[0])}, menu);
  ASSERT_NE(menu.find(1 + 2), nullptr);
  EXPECT_FALSE(menu.find(1 + 2)->grayed);  // the terminal dialog class is there
  EXPECT_TRUE(menu.find(1 + 1)->grayed);   // the subscriber dialog class is not
  // S_FALSE stands for Cancel. The command passes it on, and the name column keeps its former text
  // even though the fake would have had an edited record to give.
  closed = S_FALSE;
  EXPECT_EQ(invoke(handler.get(), "properties"), S_FALSE);
  EXPECT_EQ(cell(folder.get(), items[0], 3), "");
  closed = S_OK;
  EXPECT_EQ(invoke(handler.get(), "properties"), S_OK);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(std::string(handed[0].rnr.tlnrnr, 2), "31");
  // Column 3 is "Name" at version 10. The new text is read through the folder without another
  // listing, so it shows that the held record itself was replaced.
  EXPECT_EQ(cell(folder.get(), items[0], 3), "Renamed");
}

TEST_F(RadioTest, DownloadOverAirIsOfferedOnlyOnlineFromVersionEleven) {
  // Here 1 means offered. Version 15 fails for being offline and version 10 for being too old;
  // only version 11 online meets both conditions.
  const ChildrenCase cases[] = {{15, true, {0}}, {11, false, {1}}, {10, false, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    system(c.version, c.offline);
    auto folder = child(108);
    ComPtr<shell::IContextMenu> background;
    ASSERT_EQ(folder->QueryInterface(shell::IContextMenu::iid, background.put_void()), S_OK);
    ui::Menu menu;
    EXPECT_EQ(background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0), S_OK);
    EXPECT_NE(menu.find(1 + 4), nullptr);  // "New..."
    // Where the conditions are not met the command is left out altogether, in contrast to the
    // initialisation-file command, which stays in the root's menu greyed.
    EXPECT_EQ(menu.find(1 + 7) != nullptr, c.children[0] == 1);
    folders_.clear();
  }
}

// The fixed parts and radio-part ports are made on a module's port in the hardware folders: the
// New of their own folders makes nothing and says so, with where and when they are made.
TEST_F(RadioTest, TheNewOfFixedPartsAndRadioPartPortsSaysWhereTheyAreMade) {
  struct Case {
    uint32_t child;
    const char* text;
  };
  const Case cases[] = {
      {107, "Fixed parts are not made in this folder but on a port of a module in the Hardware folder (New > Fixed Part)"},
      {141, "Radio-part ports are not made in this folder but on a port of a module in the Hardware folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    // Offline is enough, as the command makes no service call: it only shows the explanation.
    system(12, true);
    auto folder = child(c.child);
    ASSERT_TRUE(folder);
    ComPtr<shell::IContextMenu> background;
    ASSERT_EQ(folder->QueryInterface(shell::IContextMenu::iid, background.put_void()), S_OK);
    ui::Menu menu;
    ASSERT_TRUE(com::SUCCEEDED(background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0)));
    const ui::MenuItem* item = menu.find(1 + 8);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "&New...");
    EXPECT_FALSE(item->grayed);
    ui::Menu defaults_only;
    // With CMF_DEFAULTONLY the shell asks only for the default command, for instance to handle a
    // double-click. New is not a default, so it must not be added then.
    EXPECT_EQ(background->QueryContextMenu(defaults_only, 0, 1, 0x7FFF, shell::CMF_DEFAULTONLY), S_OK);
    EXPECT_EQ(defaults_only.find(1 + 8), nullptr);
    host.expect_message(c.text, ui::IDOK);
    // Command 8 passed as a number, without the 1 that the menu ids start from. S_FALSE says that
    // nothing was made; an unknown verb, as in the next line, is E_INVALIDARG instead.
    EXPECT_EQ(invoke(background.get(), reinterpret_cast<const char*>(uintptr_t{8})), S_FALSE);
    EXPECT_EQ(invoke(background.get(), "delete"), E_INVALIDARG);
    folders_.clear();
  }
}

// ---------------------------------------------------------------- radio-part ports

TEST_F(RadioTest, RadioPartPortsOrderKeysWithValidityBits) {
  system(12, false);
  auto folder = child(141);
  ASSERT_TRUE(folder);
  // All ports share the same location, so column 0 ties for every pair. The flags decide which of
  // the other fields count as present: a number given without its bit is not shown.
  auto port = [](uint32_t id, uint32_t flags, unsigned number) {
    vs_rpportinfo2_t r{};
    r.rpportid = id_of(id);
    r.rpnr = number;
    r.flags = flags;
    r.rea = {1, 3, 2};
    return r;
  };
  // The container is filled by the search; here its records come from a served search.
  std::vector<vs_rpportinfo2_t> ports = {port(1, 0x1, 5), port(2, 0, 0), port(3, 0, 0), port(4, 0x80, 0)};
  server_->on<&ITelvo3::rpportsearch_begin>([](vs_cookie_t** out) { return *out = cookie("0"), S_OK; });
  // As with the handsets, the first cookie brings all ports and the next an empty list. The lambda
  // captures the local vector by reference, so the folder may be read only while this test body
  // runs.
  server_->on<&ITelvo12::rpportsearch_next2>([&](vs_cookie_t* c, unsigned, vs_rpportsearchinfo2_t** out) {
    auto* info = task_copy(vs_rpportsearchinfo2_t{});
    vs_cookie_t* next = cookie("1");
    info->cookie = *next;
    com::CoTaskMemFree(next);
    auto* list = task_list<vs_rpportinfo2list_t>(c->cookie.cookie_val[0] == '0' ? ports : std::vector<vs_rpportinfo2_t>{});
    info->rpportinfo2list = *list;
    com::CoTaskMemFree(list);
    return *out = info, S_OK;
  });
  server_->on<&ITelvo3::rpportsearch_end>([](vs_cookie_t*) { return S_OK; });
  const auto items = list_items(folder.get(), shell::SHCONTF_NONFOLDERS);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(cell(folder.get(), items[0], 0), "1/3/2");
  EXPECT_EQ(cell(folder.get(), items[1], 1), "n/a");
  // Ports 2 and 4 hold the same zero values; bit 0x80 alone makes the difference between
  // "inactive" here and "n/a" in the next line.
  EXPECT_EQ(cell(folder.get(), items[3], 3), "inactive");
  EXPECT_EQ(cell(folder.get(), items[1], 3), "n/a");
  // A missing number sorts before a present one, whichever side it is on. Two missing numbers
  // compare as 0 in this column, whereas the tie in column 0 gives 1, so the rule for ties differs
  // from column to column.
  EXPECT_EQ(folder->CompareIDs(1, as_list(items[1]), as_list(items[0])), shell::make_compare_result(-1));
  EXPECT_EQ(folder->CompareIDs(1, as_list(items[0]), as_list(items[1])), shell::make_compare_result(1));
  EXPECT_EQ(folder->CompareIDs(1, as_list(items[1]), as_list(items[2])), shell::make_compare_result(0));
  EXPECT_EQ(folder->CompareIDs(0, as_list(items[1]), as_list(items[2])), shell::make_compare_result(1));
  EXPECT_EQ(folder->CompareIDs(5, as_list(items[1]), as_list(items[2])), E_INVALIDARG);
  const auto foreign = item_bytes(frvradio::kFixedPartTag, frvradio::KeyOfId(1u));
  EXPECT_EQ(folder->CompareIDs(0, as_list(foreign), as_list(items[0])), E_FAIL);
}

// ---------------------------------------------------------------- central data and DOA

TEST_F(RadioTest, AFailedWriteKeepsTheCentralDataSheetOpenAndModified) {
  system(12, false);
  // Stands for the record on the system: it is read by the get handler and overwritten only by a
  // write that succeeds.
  vs_dectinfo4_t stored{};
  stored.dectinfo3.dectinfo2.decttyp = VS_DECTTYP_DN2;
  std::memcpy(stored.dectinfo3.dectinfo2.ac.ac, "1234", 4);
  server_->on<&ITelvo12::dectinfo4_get>([&](vs_dectinfo4_t** out) { return *out = task_copy(stored), S_OK; });
  int writes = 0;
  server_->on<&ITelvo12::dectinfo4_set>([&](vs_dectinfo4_t* in, vs_dectinfo4_t** out) {
    // The first write fails and leaves `stored` untouched, the second goes through. The counter
    // also shows whether an attempt got as far as the service at all.
    if (++writes == 1) return E_FAIL;
    stored = *in;
    return *out = task_copy(*in), S_OK;
  });
  server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
    *out = task_copy(p == VS_SYSPARAM_MIN_AC_LEN ? 4u : p == VS_SYSPARAM_MAX_AC_LEN ? 8u : 12u);
    return S_OK;
  });
  bool open_after_failure = false, modified_after_failure = false;
  // The script does not run here but when ShowCentralDataSheet opens the sheet below. Until that
  // call returns, the script acts as the user.
  host.expect_sheet("Central DECT data", [&](ui::PropertySheet& sheet) {
    auto& page = sheet.page(0);
    EXPECT_TRUE(page.is_enabled(frvradio::IDC_EASY_SETUP));
    // Two characters against a served minimum of 4: the sheet refuses them itself, shows its
    // message and sends nothing. That is why only two writes are counted in the end, although OK
    // is pressed three times.
    page.type(frvradio::IDC_AC, "12");
    host.expect_message("Please enter no fewer than 4 character(s).", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(frvradio::IDC_AC, "5678");
    host.expect_message("", ui::IDOK);  // the failed write
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    // Noted while the sheet is still open, since page and sheet exist only during the script. If
    // the page lost its modified mark after the failed write, the next OK could close the sheet
    // without writing "5678".
    open_after_failure = !sheet.ended();
    modified_after_failure = page.modified();
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(frvradio::ShowCentralDataSheet(0), S_OK);
  EXPECT_TRUE(open_after_failure);
  EXPECT_TRUE(modified_after_failure);
  // One write that failed and one that succeeded. The attempt with "12" is not among them.
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(std::string(stored.dectinfo3.dectinfo2.ac.ac, 4), "5678");
}

// Each generation is read and written with its own interface; the older ones narrow the record.
TEST_F(RadioTest, CentralDataIsWrittenWithTheInterfaceItWasReadWith) {
  struct Case {
    int version;
    bool enrolment_enabled, system_name_shown;
    uint32_t written_flags;
  };
  // One case for each generation of the record: version 2 uses dectinfo, version 10 dectinfo2 and
  // version 11 dectinfo3. The cases also cover which controls the sheet enables or shows.
  for (const Case c : {Case{2, false, false, 0}, Case{10, true, false, 0x7FF}, Case{11, true, true, 0x1FFF}}) {
    SCOPED_TRACE(c.version);
    system(c.version, false);
    vs_dectinfo3_t stored{};
    stored.dectinfo2.decttyp = VS_DECTTYP_DN2;
    stored.dectinfo2.pabxid = 77;
    // All sixteen bits are set on reading, so the value written back shows which ones the sheet
    // lets through: 0xFFFF comes back as 0x7FF at version 10 and as 0x1FFF at version 11.
    stored.dectinfo2.flags = 0xFFFF;
    std::memcpy(stored.dectinfo2.ac.ac, "1234", 4);
    vs_dectinfo3_t written{};
    int writes = 0;
    server_->on<&ITelvo::dectinfo_get>([&](vs_dectinfo_t** out) {
      // The oldest record is filled from the leading bytes of the newest, which relies on its
      // layout being a prefix of the newer one. The set handler copies back in the same way, so
      // `written` can be checked alike for all three versions.
      vs_dectinfo_t r{};
      std::memcpy(&r, &stored, sizeof r);
      return *out = task_copy(r), S_OK;
    });
    // All three setters add to the same counter, so the single write expected at the end excludes
    // a second write through another generation. The handlers refer to locals of this round and
    // are registered anew in each.
    server_->on<&ITelvo::dectinfo_set>([&](vs_dectinfo_t* in, vs_dectinfo_t** out) {
      ++writes;
      std::memcpy(&written, in, sizeof *in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo3::dectinfo2_get>([&](vs_dectinfo2_t** out) { return *out = task_copy(stored.dectinfo2), S_OK; });
    server_->on<&ITelvo3::dectinfo2_set>([&](vs_dectinfo2_t* in, vs_dectinfo2_t** out) {
      ++writes;
      written.dectinfo2 = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo11::dectinfo3_get>([&](vs_dectinfo3_t** out) { return *out = task_copy(stored), S_OK; });
    server_->on<&ITelvo11::dectinfo3_set>([&](vs_dectinfo3_t* in, vs_dectinfo3_t** out) {
      ++writes;
      written = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MIN_AC_LEN ? 4u : p == VS_SYSPARAM_MAX_AC_LEN ? 8u : 12u);
      return S_OK;
    });
    host.expect_sheet("Central DECT data", [&](ui::PropertySheet& sheet) {
      auto& page = sheet.page(0);
      EXPECT_EQ(page.is_enabled(frvradio::IDC_EASY_SETUP), c.enrolment_enabled);
      EXPECT_EQ(page.ctl(frvradio::IDC_SYSTEMNAME).visible, c.system_name_shown);
      page.type(frvradio::IDC_AC, "5678");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(frvradio::ShowCentralDataSheet(0), S_OK);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(std::string(written.dectinfo2.ac.ac, 4), "5678");
    EXPECT_EQ(written.dectinfo2.pabxid, 77u) << "fields the sheet does not edit keep the system's values";
    // For version 2 the flags are not compared, so the 0 in its case has no effect.
    if (c.version >= 3) {
      EXPECT_EQ(written.dectinfo2.flags, c.written_flags);
    }
  }
}

// The status shows the manager's error when its status is 4; Refresh reads the record afresh.
TEST_F(RadioTest, DownloadOverAirShowsTheErrorOfAFailedManagerAndRefreshes) {
  system(15, false);
  // Captured by reference: the test changes it while the sheet is open to see whether Refresh
  // really asks the service again.
  uint32_t capable = 3;
  int reads = 0;
  server_->on<&ITelvo15::doainfo2_get>([&](vs_doainfo2_t** out) {
    ++reads;
    vs_doainfo2_t r{};
    // The record is filled by byte offset: the count of capable handsets at 0, the version text at
    // 32, the status at 96 and the error number at 100. A change to the record's layout has to be
    // followed here.
    platform::put_u32(&r, 0, capable);
    std::memcpy(reinterpret_cast<char*>(&r) + 32, "x[1.2]y[1.3]", 12);
    platform::put_u32(&r, 96, 4);
    platform::put_u32(&r, 100, 1);
    return *out = task_copy(r), S_OK;
  });
  char no_download[201] = {};
  // The expected text is fetched with the same error number, 1, that the record carries, so the
  // test does not depend on the wording.
  FrvGetStringFromDmError(no_download, sizeof no_download, static_cast<vs_dmerror_t>(1));
  host.expect_sheet("Download-over-air", [&](ui::PropertySheet& sheet) {
    auto& page = sheet.page(0);
    EXPECT_EQ(page.text(frvradio::IDC_DOA_STATUS), no_download);
    EXPECT_EQ(page.text(frvradio::IDC_DOA_VERSION), "1.2\r\n1.3");
    EXPECT_EQ(page.text(frvradio::IDC_DOA_CAPABLE), "3");
    // The page still shows 3 at this point; the new value appears only after the click.
    capable = 5;
    page.click(frvradio::IDC_DOA_REFRESH);
    EXPECT_EQ(page.text(frvradio::IDC_DOA_CAPABLE), "5");
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(frvradio::ShowDoaSheet(0), S_OK);
  // One read when the sheet opens and one for Refresh. Pressing OK reads nothing.
  EXPECT_EQ(reads, 2);
}

TEST_F(RadioTest, BracketedVersionsBecomeLines) {
  // Only text inside brackets counts, and each bracket pair gives one line. "[1.2][]" ends with a
  // line break because its second entry is empty, an unclosed bracket runs to the end of the text,
  // and text without brackets gives an empty result.
  const std::pair<const char*, const char*> cases[] = {
      {"[1.2][1.3]", "1.2\r\n1.3"}, {"x[1.2]y[1.3]z", "1.2\r\n1.3"}, {"[1.2][]", "1.2\r\n"}, {"[1.2][1.3", "1.2\r\n1.3"},
      {"plain", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(frvradio::SplitDoaVersions(in), out) << in;
}

// ---------------------------------------------------------------- handset wizard

class HandsetWizardTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    system(11, false);
    // A single terminal type is offered, so the wizard has no real choice to make and every
    // handset it creates is of that type.
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
      return *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP}), S_OK;
    });
    // The default record repeats the requested type and proposes call number "33", the first of
    // the free numbers set below. The wizard page is expected to show it without any input.
    server_->on<&ITelvo3::eg_default2>([](vs_id_t, unsigned, vs_egtyp_t type, vs_eginfo2_t** out) {
      vs_eginfo2_t r{};
      r.egtyp = type;
      std::memcpy(r.rnr.tlnrnr, "33", 2);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo3::eg_create2>([this](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      // The request is stored as it came in, and the id is added only to the answer. The first
      // handset created gets id 501, since the list already holds one entry when the id is worked
      // out.
      created.push_back(*in);
      vs_eginfo2_t r = *in;
      r.egid = id_of(500 + static_cast<uint32_t>(created.size()));
      r.rea = {1, 3, 4};
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      return *out = task_copy(p == VS_SYSPARAM_MAX_IPUI_LEN ? 16u : 0u), S_OK;
    });
    free_numbers = {"33", "34"};
    serve_free_numbers();
    folder = frvtools::testing::make_fake<FakeNotifiedFolder>();
  }
  std::vector<vs_eginfo2_t> created;
  ComPtr<FakeNotifiedFolder> folder;
};

TEST_F(HandsetWizardTest, AnInvalidIpeiCreatesNothingAndAValidOneAddsOneRow) {
  // Starts at -1 so that a wizard that never opened cannot pass the check for one row.
  int rows = -1;
  host.expect_sheet("PP wizard", [&](ui::PropertySheet& wizard) {
    wizard.press(ui::SheetButton::Next);
    auto& page = wizard.page(1);
    EXPECT_EQ(page.text(frvradio::IDC_PP_CALL_NUMBER), "33");
    page.type(frvradio::IDC_PP_IPEI, "12345");
    host.expect_message("Not a valid IPEI", ui::IDOK);
    // The invalid IPEI is refused on the page: a message appears and no create call is made. The
    // wizard stays on the page, so the same field can be corrected.
    page.click(frvradio::IDC_PP_CONFIGURE);
    EXPECT_TRUE(created.empty());
    page.set_text(frvradio::IDC_PP_IPEI, "");
    page.type(frvradio::IDC_PP_NAME, "Anna");
    page.click(frvradio::IDC_PP_CONFIGURE);  // an empty IPEI is allowed from version 3 on
    rows = page.ctl(frvradio::IDC_PP_LIST).list->count();
    // After a handset has been made, the focus returns to the IPEI field, ready for the next one,
    // and the page allows both Back and Next.
    EXPECT_EQ(page.focus(), frvradio::IDC_PP_IPEI);
    EXPECT_EQ(wizard.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    wizard.press(ui::SheetButton::Next);
    wizard.press(ui::SheetButton::Finish);
  });
  EXPECT_EQ(frvradio::RunHandsetWizard(0, folder.get(), nullptr), S_OK);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(std::string(created[0].username.tlnname, 4), "Anna");
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(folder->events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_CREATE)}));
  // The folder is told about the handset under the id from the service's answer, 501, and not
  // under anything from the request, which had no id yet.
  EXPECT_EQ(folder->keys, (std::vector<frvradio::Key>{frvradio::KeyOfId(id_of(501))}));
}

// ---------------------------------------------------------------- initialisation-file wizard

class IniWizardTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    system(11, false);
    // The fake answers the file calls of the server it is given, so the tests can set up and
    // inspect the system's files directly. It starts with one old dect.ini, whose text "old bytes"
    // marks it in the checks.
    efs = std::make_unique<EfsFake>(*server_.get());
    efs->add_file("/ide/dect.ini", "old bytes");
    // Files go over the service interface, as the file-system fake serves them.
    namespace reg = platform::registry;
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    // Selects the service interface as the way files are sent; the settings are reset only after
    // this value is in the store. Without it the upload would depend on the transfer method left
    // in the registry fake.
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
    frvtools::testing::reset_transfer_settings();
  }
  // Writes a local file below the test's directory, making the folders on the way, and returns its
  // full path. The default text is 18 bytes long, the figure the progress checks expect.
  std::string local(const std::string& relative, const std::string& data = "new dect.ini bytes") {
    const std::string path = dir_ + "/" + relative;
    std::string folder = path.substr(0, path.find_last_of('/'));
    std::string made;
    // Makes one folder per path component: for "/t/a/setup" it makes "/t", "/t/a" and then the
    // whole. The search starts at index 1 and so skips a leading slash. Folders that already exist
    // make mkdir fail, which is ignored, so the helper can be called repeatedly.
    for (size_t at = 0; (at = folder.find('/', at + 1)) != std::string::npos || made != folder;) {
      made = at == std::string::npos ? folder : folder.substr(0, at);
      ::mkdir(made.c_str(), 0700);
      if (at == std::string::npos) break;
    }
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the wizard opens it.
    std::ofstream(path) << data;
    return path;
  }
  // Runs the wizard up to the end of the transfer with `path`, answering the overwrite question
  // with `answer` (0: none is expected), then to the completion page; its text is returned.
  // `ended`, where given, is shown the transfer's page once the transfer has ended.
  std::string run(const std::string& path, int answer, const std::string& question = "",
                  std::vector<std::string> errors = {}, std::function<void(ui::PropertyPage&)> ended = nullptr) {
    std::string completion;
    host.expect_sheet("Upload wizard", [&](ui::PropertySheet& wizard) {
      wizard.press(ui::SheetButton::Next);
      wizard.page(1).type(frvradio::IDC_INI_PATH, path);
      // Expected boxes are set up before Next starts the transfer, in the order in which they
      // appear: first the overwrite question, then any errors.
      if (answer) host.expect_message(question, answer);
      for (const auto& error : errors) host.expect_message(error, ui::IDOK);
      wizard.press(ui::SheetButton::Next);
      // The transfer is driven by the host's timer, so time has to be advanced by hand until Next
      // becomes available. The limit of five ticks keeps a transfer that never ends from hanging
      // the test.
      for (int i = 0; i < 5 && !(wizard.wizard_buttons() & ui::PSWIZB_NEXT); ++i) host.advance(100);
      if (ended) ended(wizard.page(2));
      wizard.press(ui::SheetButton::Next);
      // Read before Finish, while the page still exists.
      completion = wizard.page(3).text(frvradio::IDC_INI_RESULT);
      wizard.press(ui::SheetButton::Finish);
    });
    frvradio::RunIniWizard(0, nullptr, nullptr);
    return completion;
  }
  std::unique_ptr<EfsFake> efs;
};

// Offline no wizard starts: a box says in words that the file goes onto a connected system's
// flash card (an offline configuration has none), and nothing is sent.
TEST_F(IniWizardTest, OfflineABoxSaysWhereTheFileIsInstalled) {
  system(11, true);
  host.expect_message_id(ui::ResourceRef{&frvradio::module_resources()}, frvradio::IDS_INI_ONLINE_ONLY, ui::IDOK);
  frvradio::RunIniWizard(0, nullptr, nullptr);
  // The first thing an upload does is ask whether the file exists, so a count of 0 shows that the
  // system was not contacted at all.
  EXPECT_EQ(server_->count("fsitem_exists"), 0u);
}

// Only a system known to be offline gets the box: one that cannot say (its record unreadable)
// opens the wizard, whose transfer reports what fails.
TEST_F(IniWizardTest, ASystemThatCannotSayWhetherItIsOfflineOpensTheWizard) {
  // Makes the system's record unreadable, so the question whether it is offline has no answer. The
  // wizard must treat this as not offline.
  system_->failure = E_FAIL;
  bool opened = false;
  host.expect_sheet("Upload wizard", [&](ui::PropertySheet& wizard) {
    opened = true;
    wizard.press(ui::SheetButton::Cancel);
  });
  frvradio::RunIniWizard(0, nullptr, nullptr);
  EXPECT_TRUE(opened);
  // Nothing the test expected is left over, so the sheet was opened and no message box took its
  // place.
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(IniWizardTest, TheOldFileIsKeptUnderTheFirstFreeBackupName) {
  // Number 1 is taken, so the search has to go on to 2. The older backup must not be overwritten,
  // which is checked by its content below.
  efs->add_file("/ide/dect1.bak", "older");
  const std::string text = run(local("setup/dect.ini"), ui::IDYES, "\"dect2.bak\"");
  EXPECT_EQ(efs->file("/ide/dect2.bak"), "old bytes");
  EXPECT_EQ(efs->file("/ide/dect.ini"), "new dect.ini bytes");
  EXPECT_EQ(efs->file("/ide/dect1.bak"), "older");
  // The completion names the backup the system made.
  EXPECT_NE(text.find("has been saved as \"dect2.bak\""), std::string::npos) << text;
}

// The ended transfer's page: the bar full and lit, the bytes sent; the completion page names
// the backup made (none where the system had no file) and the button the wizard ends with, in
// the quotation marks of its language.
TEST_F(IniWizardTest, TheEndedTransferShowsItsBytesAndTheCompletionItsBackup) {
  struct Case {
    bool old_file;
    ui::Lang language;
    std::string status, result, finish;
  };
  const Case cases[] = {
      {true, ui::Lang::En, "18 of 18 bytes sent.", "has been saved as \"dect1.bak\".", "click \"Finish\""},
      {false, ui::Lang::En, "18 of 18 bytes sent.", "installed successfully.", "click \"Finish\""},
      {true, ui::Lang::De, "18 von 18 Bytes übertragen.", "wurde als „dect1.bak“ gesichert.", "auf „Fertig stellen“"},
      {true, ui::Lang::Fr, "18 octets sur 18 transférés.", "enregistré sous « dect1.bak ».", "sur « Terminer »"},
  };
  // The language is a global setting. The destructor resets it on every way out of the test,
  // including an early return, so later tests do not run in French.
  struct Restore {
    ~Restore() { ui::set_language(std::nullopt); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.language)) + (c.old_file ? " with a former file" : " without one"));
    ui::set_language(c.language);
    // Each round leaves a new dect.ini and perhaps a backup behind. These lines restore the start:
    // a former file only where the case wants one, and no dect1.bak, so the next backup gets
    // number 1 again.
    if (c.old_file && !efs->has_file("/ide/dect.ini")) efs->add_file("/ide/dect.ini", "old bytes");
    if (!c.old_file) efs->remove_tree("/ide/dect.ini");
    efs->remove_tree("/ide/dect1.bak");
    const std::string path = local("setup/dect.ini");
    host.expect_sheet("", [&](ui::PropertySheet& wizard) {
      wizard.press(ui::SheetButton::Next);
      wizard.page(1).type(frvradio::IDC_INI_PATH, path);
      if (c.old_file) host.expect_message("dect1.bak", ui::IDYES);
      wizard.press(ui::SheetButton::Next);
      for (int i = 0; i < 5 && !(wizard.wizard_buttons() & ui::PSWIZB_NEXT); ++i) host.advance(100);
      ui::PropertyPage& progress = wizard.page(2);
      EXPECT_NE(progress.text(frvradio::IDC_INI_STATUS).find(c.status), std::string::npos)
          << progress.text(frvradio::IDC_INI_STATUS);
      EXPECT_TRUE(progress.is_enabled(frvradio::IDC_INI_BAR)) << "the ended bar is lit";
      // The position is a percentage, so a complete transfer stands at 100 whatever the size of
      // the file.
      EXPECT_EQ(progress.get_pos(frvradio::IDC_INI_BAR), 100);
      wizard.press(ui::SheetButton::Next);
      const std::string result = wizard.page(3).text(frvradio::IDC_INI_RESULT);
      EXPECT_NE(result.find(c.result), std::string::npos) << result;
      EXPECT_EQ(result.find("dectx"), std::string::npos) << result;
      if (!c.old_file) EXPECT_EQ(result.find(".bak"), std::string::npos) << result;
      EXPECT_NE(wizard.page(3).text(1305).find(c.finish), std::string::npos) << wizard.page(3).text(1305);
      wizard.press(ui::SheetButton::Finish);
    });
    frvradio::RunIniWizard(0, nullptr, nullptr);
    EXPECT_EQ(efs->file("/ide/dect.ini"), "new dect.ini bytes");
  }
}

// A transfer that did not end whole, declined at the overwrite question or refused by the
// system, leaves its page an empty grey bar and the reason: nothing of the status shown while it
// ran stays.
TEST_F(IniWizardTest, ATransferNotEndedWholeLeavesAnEmptyGreyBarAndTheReason) {
  struct Case {
    const char* what;
    bool refused;
    int answer;
    std::vector<std::string> errors;
    const char* reason;
  };
  const Case cases[] = {
      {"declined", false, ui::IDNO, {}, "The upload has been interrupted."},
      {"refused", true, ui::IDYES, {"Unspecified error"}, "The file transfer has been interrupted due to an error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The refusing handler stays in place once set, so the refused case has to come last: a round
    // after it would fail as well.
    if (c.refused) server_->on<&ITelvo::file_write>([](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) { return E_FAIL; });
    // The checks sit in a callback that runs only if the wizard gets that far. This flag keeps the
    // test from passing when they were never made.
    bool looked = false;
    run(local("setup/dect.ini"), c.answer, "dect1.bak", c.errors, [&](ui::PropertyPage& page) {
      looked = true;
      EXPECT_EQ(page.text(frvradio::IDC_INI_STATUS), "") << "the status of the transfer stayed";
      EXPECT_EQ(page.get_pos(frvradio::IDC_INI_BAR), 0);
      EXPECT_FALSE(page.is_enabled(frvradio::IDC_INI_BAR)) << "the bar of a transfer not ended whole is lit";
      EXPECT_NE(page.text(frvradio::IDC_INI_DONE).find(c.reason), std::string::npos) << page.text(frvradio::IDC_INI_DONE);
    });
    EXPECT_TRUE(looked) << "the transfer's page was not reached";
    // True in both cases by different ways: declined, the old file was never touched; refused, it
    // had been renamed to the backup and then got its name back.
    EXPECT_EQ(efs->file("/ide/dect.ini"), "old bytes");
  }
}

// A local "DECT.INI" replaces the system's "dect.ini", whose backup keeps the lower-case name.
TEST_F(IniWizardTest, ALocalNameInOtherCaseReplacesTheSystemsFile) {
  run(local("setup/DECT.INI"), ui::IDYES, "\"dect1.bak\"");
  EXPECT_EQ(efs->file("/ide/dect.ini"), "new dect.ini bytes");
  EXPECT_EQ(efs->file("/ide/dect1.bak"), "old bytes");
  // Just the new file and its backup. A third entry would mean that the upload had created
  // "DECT.INI" beside "dect.ini".
  EXPECT_EQ(efs->files().size(), 2u);
}

TEST_F(IniWizardTest, AFailedUploadGivesTheOldFileItsNameBack) {
  // The old file is renamed to its backup name before anything is written, so refusing the write
  // forces the wizard to undo the rename.
  server_->on<&ITelvo::file_write>([](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) { return E_FAIL; });
  // The transfer routine shows its own error for the refused write.
  const std::string text = run(local("setup/dect.ini"), ui::IDYES, "dect1.bak", {"Unspecified error"});
  EXPECT_EQ(efs->file("/ide/dect.ini"), "old bytes");
  EXPECT_FALSE(efs->has_file("/ide/dect1.bak"));
  EXPECT_NE(text.find("not successfull"), std::string::npos);
}

// When the old file cannot get its name back, the user is told the name it is kept under.
TEST_F(IniWizardTest, AFailingRenameBackNamesTheBackup) {
  server_->on<&ITelvo::file_write>([](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) { return E_FAIL; });
  // Replaces the fake's own rename. The first one, from dect.ini to the backup name, is carried
  // out by hand: content read, old entry removed, new entry added. Any other source path, such as
  // the backup on its way back, is refused.
  server_->on<&ITelvo::fsiteminfo_set>([this](const char* p, vs_fsiteminfo_t* info, vs_fsiteminfo_t** out) {
    const std::string path = p;
    if (path != "/ide/dect.ini") return E_FAIL;  // the way back is refused
    const std::string data = efs->file(path);
    efs->remove_tree(path);
    // The name is read up to a terminator or the end of its field, whichever comes first, because
    // a name that fills the field has no terminator.
    const std::string to = "/ide/" + std::string(info->name, strnlen(info->name, sizeof info->name));
    efs->add_file(to, data);
    *out = EfsFake::task_copy(efs->item(to));
    return S_OK;
  });
  // Two errors in this order: the refused write, then the failed rename with the name the old file
  // is still kept under. Without the second, the user would not know where the file is.
  run(local("setup/dect.ini"), ui::IDYES, "dect1.bak", {"Unspecified error", "It is kept on the system as \"dect1.bak\""});
  EXPECT_EQ(efs->file("/ide/dect1.bak"), "old bytes");
}

// On its own thread the transfer shows nothing itself: its question and the transfer's error come
// through the GUI thread's timer (a host call from the job would abort under the thread checks).
TEST_F(IniWizardTest, TheTransferOnItsThreadAsksAndReportsThroughTheGuiThread) {
  // Runs the transfer on a real thread instead of inside the timer call, with the thread checks
  // switched on to catch host calls from the wrong thread.
  host.workers_inline = false;
  ui::set_thread_checks(true);
  server_->on<&ITelvo::file_write>([](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) { return E_FAIL; });
  std::string completion;
  host.expect_sheet("Upload wizard", [&](ui::PropertySheet& wizard) {
    wizard.press(ui::SheetButton::Next);
    wizard.page(1).type(frvradio::IDC_INI_PATH, local("setup/dect.ini"));
    host.expect_message("dect1.bak", ui::IDYES);
    host.expect_message("Unspecified error", ui::IDOK);
    wizard.press(ui::SheetButton::Next);
    // The job now advances in real time, not with the ticks, so a fixed handful of ticks would not
    // do. Each round lets the GUI timer pick up questions and errors, then yields to the worker;
    // the high limit only prevents an endless loop.
    for (long i = 0; i < 10000000 && !(wizard.wizard_buttons() & ui::PSWIZB_NEXT); ++i) {
      host.advance(100);
      std::this_thread::yield();
    }
    wizard.press(ui::SheetButton::Next);
    completion = wizard.page(3).text(frvradio::IDC_INI_RESULT);
    wizard.press(ui::SheetButton::Finish);
  });
  frvradio::RunIniWizard(0, nullptr, nullptr);
  // The checks are a global setting and are switched off again for the tests that follow.
  ui::set_thread_checks(false);
  EXPECT_EQ(efs->file("/ide/dect.ini"), "old bytes");
  EXPECT_FALSE(efs->has_file("/ide/dect1.bak"));
  EXPECT_NE(completion.find("not successfull"), std::string::npos);
}

// While the transfer runs its page counts the file's bytes from none: before the first is written
// it says "0 of 18".
TEST_F(IniWizardTest, TheRunningTransferCountsTheBytesSentFromNone) {
  host.workers_inline = false;
  efs->remove_tree("/ide/dect.ini");  // no overwrite question
  // Lock, condition and the two flags form a handshake: the worker sets `writing` when it reaches
  // its first write, and the script sets `looked` once it has read the page. Both flags are
  // touched only under the lock, as they are shared between two threads.
  std::mutex lock;
  std::condition_variable changed;
  bool writing = false, looked = false;
  server_->on<&ITelvo::file_write>([&](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) {
    std::unique_lock hold(lock);
    writing = true;
    changed.notify_all();
    // Holds the first write open until the page has been read. Waiting releases the lock, so the
    // script can check `writing` meanwhile; the time limit lets the worker go on if the script
    // never gets there.
    changed.wait_for(hold, std::chrono::seconds(5), [&] { return looked; });
    return E_FAIL;  // the transfer ends there
  });
  std::string status;
  host.expect_sheet("Upload wizard", [&](ui::PropertySheet& wizard) {
    wizard.press(ui::SheetButton::Next);
    wizard.page(1).type(frvradio::IDC_INI_PATH, local("setup/dect.ini"));
    host.expect_message("Unspecified error", ui::IDOK);
    wizard.press(ui::SheetButton::Next);
    // One deadline for both waiting loops below, so the script as a whole gives up after about
    // five seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto is_writing = [&] {
      std::lock_guard hold(lock);
      return writing;
    };
    while (!is_writing() && std::chrono::steady_clock::now() < give_up) {
      host.advance(100);
      std::this_thread::yield();
    }
    EXPECT_TRUE(is_writing()) << "the transfer did not reach its first write";
    // The page is refreshed by the timer, so one more tick is needed after the write has begun.
    // The write cannot finish in between, so the count must still be 0.
    host.advance(100);  // a tick while the first write waits
    status = wizard.page(2).text(frvradio::IDC_INI_STATUS);
    {
      // The flag is set under the lock and the notification follows, so the worker cannot miss the
      // change between testing the flag and going to sleep.
      std::lock_guard hold(lock);
      looked = true;
    }
    changed.notify_all();
    while (!(wizard.wizard_buttons() & ui::PSWIZB_NEXT) && std::chrono::steady_clock::now() < give_up) {
      host.advance(100);
      std::this_thread::yield();
    }
    wizard.press(ui::SheetButton::Next);
    wizard.press(ui::SheetButton::Finish);
  });
  frvradio::RunIniWizard(0, nullptr, nullptr);
  // The line break in front belongs to the check: it ties the 0 to the start of a line, so that a
  // text such as "10 of 18" would not match.
  EXPECT_NE(status.find("\n0 of 18 bytes sent."), std::string::npos) << "while nothing was written the page said: " << status;
}

TEST_F(IniWizardTest, DecliningTheOverwriteLeavesTheOldFile) {
  const std::string text = run(local("setup/dect.ini"), ui::IDNO, "dect1.bak");
  EXPECT_EQ(efs->file("/ide/dect.ini"), "old bytes");
  // Only the old file is there: after a No not even the backup has been made, since the question
  // comes before the rename.
  EXPECT_EQ(efs->files().size(), 1u);
  EXPECT_NE(text.find("not successfull"), std::string::npos);
}

// Cancel on the transfer page keeps the wizard open; the stopped upload leaves the old file under
// its own name and no backup.
TEST_F(IniWizardTest, CancelDuringTheTransferLeavesTheOldFile) {
  std::string completion;
  bool still_open = false;
  host.expect_sheet("Upload wizard", [&](ui::PropertySheet& wizard) {
    wizard.press(ui::SheetButton::Next);
    wizard.page(1).type(frvradio::IDC_INI_PATH, local("setup/dect.ini"));
    wizard.press(ui::SheetButton::Next);
    // Cancel does not close the sheet here, so press() returns false. It is pressed before any
    // time has passed, when the transfer has not yet had its first tick.
    EXPECT_FALSE(wizard.press(ui::SheetButton::Cancel));  // before the transfer's first tick
    still_open = !wizard.ended();
    // The overwrite question still appears once the ticks start, and even Yes does not revive the
    // upload: the cancel already noted prevails.
    host.expect_message("dect1.bak", ui::IDYES);
    for (int i = 0; i < 5 && !(wizard.wizard_buttons() & ui::PSWIZB_NEXT); ++i) host.advance(100);
    wizard.press(ui::SheetButton::Next);
    completion = wizard.page(3).text(frvradio::IDC_INI_RESULT);
    wizard.press(ui::SheetButton::Finish);
  });
  frvradio::RunIniWizard(0, nullptr, nullptr);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(efs->file("/ide/dect.ini"), "old bytes");
  EXPECT_FALSE(efs->has_file("/ide/dect1.bak"));
  EXPECT_NE(completion.find("not successfull"), std::string::npos);
}

TEST_F(IniWizardTest, OnlyAFileNamedDectIniIsSent) {
  // Two near misses: a file name that merely ends in "dect.ini", and a folder of that name with
  // another file in it. Only the complete last component of the path may count.
  for (const std::string relative : {"C:/x/mydect.ini", "tmp/dect.ini/x.txt"}) {
    SCOPED_TRACE(relative);
    const std::string path = local(relative);
    host.expect_sheet("Upload wizard", [&](ui::PropertySheet& wizard) {
      wizard.press(ui::SheetButton::Next);
      wizard.page(1).type(frvradio::IDC_INI_PATH, path);
      host.expect_message_id(ui::ResourceRef{&frvradio::module_resources()}, frvradio::IDS_BAD_NAME, ui::IDOK);
      EXPECT_FALSE(wizard.press(ui::SheetButton::Next));
      // Still on the path page, so the user can enter another file. The wizard then has to be
      // cancelled, since it cannot go on.
      EXPECT_EQ(wizard.active_index(), 1);
      wizard.press(ui::SheetButton::Cancel);
    });
    frvradio::RunIniWizard(0, nullptr, nullptr);
  }
  EXPECT_EQ(efs->writes(), 0u);
  // Letter case does not matter, both slash and backslash separate folders, and a bare file name
  // without a folder is accepted.
  for (const char* path : {"D:/Files/DECT.INI", "dect.ini", "a\\b\\Dect.Ini"}) EXPECT_TRUE(frvradio::IsDectIniPath(path)) << path;
  for (const char* path : {"C:/x/mydect.ini", "/tmp/dect.ini/x.txt", "D:/Files/dect.txt"})
    EXPECT_FALSE(frvradio::IsDectIniPath(path)) << path;
}

TEST_F(IniWizardTest, TheBackupSearchStopsAtTheLastNumber) {
  // Occupies every backup name the search may try, from 1 up to and including the maximum.
  for (unsigned n = 1; n <= frvradio::kMaxBackupNumber; ++n) efs->add_file("/ide/dect" + std::to_string(n) + ".bak", "b");
  // No overwrite question is expected, hence the 0: without a free name there is nothing to offer,
  // and the wizard reports that instead.
  const std::string text = run(local("setup/dect.ini"), 0, "", {"No more backup name is free"});
  EXPECT_EQ(efs->file("/ide/dect.ini"), "old bytes");
  // One query for dect.ini itself and one for each number up to the maximum. A higher count would
  // mean that the search had run past its limit.
  EXPECT_EQ(server_->count("fsitem_exists"), 1u + frvradio::kMaxBackupNumber);
  EXPECT_NE(text.find("not successfull"), std::string::npos);
}

}  // namespace
