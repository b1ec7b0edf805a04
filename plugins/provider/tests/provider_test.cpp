// The SIP root folder, its cache, menus, sheet, wizard and codec page over a fake server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "candidates.h"
#include "codec_page.h"
#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvnfclient/nfclient.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/task_memory.h"
#include "ferovan/dialog_classes.h"
#include "accounts.h"
#include "sip_dialog.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "provider.h"
#include "provider_fake.h"
#include "record_values.h"
#include "sheet_pages.h"
#include "sheets.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvprovider;
using namespace provider_test;
using com::S_OK;

// A fake telephone system holding providers; the searches hand out at most 10 a call.
class ProviderTest : public CoreTest {
 protected:
  // Puts the scripted host and the plug-in's resources in place before a test can open a window,
  // and records the id of each shell change event in events, without its items.
  void SetUp() override {
    CoreTest::SetUp();
    // Options are kept in memory for the test. The options cache is reset after the store is
    // exchanged, so that values from an earlier test do not carry over.
    platform::registry::testing::use_memory_store();
    reset_options_cache();
    frvnfclient::testing::reset();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvprovider::module_resources());
    listener_ = shell::add_change_listener([this](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  }
  // Takes things down in the order of their dependence: the listener first, since it writes into
  // events, then the items and the folder, then the plug-in's cached state, and the fakes last.
  void TearDown() override {
    shell::remove_change_listener(listener_);
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    folder_.reset();
    frvprovider::testing::reset_state();
    module_.reset();
    scope_.reset();
    registration_.reset();
    // The ProviderServer holds a reference to the FakeTelvo, so it goes before server_.
    fake.reset();
    server_.reset();
    system_.reset();
    frvnfclient::testing::reset();
    CoreTest::TearDown();
  }

  // Sets up a telephone system with the given interface version and makes it current. A test may
  // call it repeatedly; each call makes a new server and a new ProviderServer, so accounts,
  // seizure codes and failure switches have to be set on fake afterwards.
  void serve(int version, bool offline = false) {
    FRVOZKRELEASEINFO release{};
    // Versions count from 1 and the release table from 0: version 10 is entry 9.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    // Interfaces up to 10 form the chain and a higher version is named in later. Version 9 gives
    // chain 9 and later 0; version 15 gives chain 10 and later 15.
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    // The old server's class registration is withdrawn before that server is replaced; the new one
    // is registered at the end.
    registration_.reset();
    server_ = make_fake<FakeTelvo>(a);
    fake = std::make_unique<ProviderServer>(*server_.get());
    // This is a copy. Changes to the fixture's providers after serve() do not reach the server,
    // and what the plug-in writes shows up in fake->providers.
    fake->providers = providers;
    if (offline)
      system_ = make_current(make_system_info(test_id(3), u"Offline", true, release.uMajor, release.uMinor));
    else
      system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  // Creates the SIP root folder through its class function and gives it a made-up parent list
  // through IPersistFolder, as a shell does when it opens a folder.
  com::ComPtr<Ferovan::IFrvShellFolder> folder() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(CreateSipFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    com::ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  // Lists the folder into items_, which owns the item lists. Items of the previous listing are
  // freed first, so a pointer taken from items_ must not be used after another call. A failed
  // listing leaves items_ empty.
  HRESULT list(Ferovan::IFrvShellFolder* f, uint32_t flags = shell::SHCONTF_FOLDERS) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = f->EnumObjects(0, flags, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  // Returns the text the folder shows for an item in a column; column 0 is the name.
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
  // Runs a menu command on the given items and returns the command's result. The menu is not
  // filled first, so a command can be run here whether or not the menu would have greyed it.
  HRESULT invoke(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned id) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid,
                                  nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // The menu expects the offset of a command, while the resource ids start at 0x8000: 32773
    // becomes 5.
    info.lpVerb = shell::make_intresource(id - 0x8000);
    return menu->InvokeCommand(&info);
  }
  size_t count_of(int32_t event) const { return static_cast<size_t>(std::count(events.begin(), events.end(), event)); }

  ui::ScriptedHost host;
  // Seed for serve(); a test fills it before that call.
  std::vector<ProviderRecord> providers;
  std::vector<int32_t> events;
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<ProviderServer> fake;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  // Allocated by the shell allocator and owned here; freed by the next list() or by TearDown().
  std::vector<shell::LPITEMIDLIST> items_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  uint32_t listener_ = 0;
};


// ---- the record layouts

// Every field of the 496- and 520-byte layouts, at its offset in each layout (-1: not there)
// and in the 772-byte one, with its width.
struct FieldPlace {
  const char* name;
  int at496, at520, at772;
  size_t width;
};
// The switch field explains the shift in the widest layout: it takes 64 bytes in the older ones
// and 128 here, so bg moves from 216 to 280. The reserves close each layout: 480 + 16 = 496, 504 +
// 16 = 520 and 756 + 16 = 772.
const FieldPlace kFields[] = {
    {"id", 0, 0, 0, 4},           {"name", 4, 4, 4, 32},
    {"domain", 36, 36, 36, 32},   {"proxyserver", 68, 68, 68, 32},
    {"proxyserverport", 100, 100, 100, 4}, {"stunserver", 104, 104, 104, 32},
    {"stunserverport", 136, 136, 136, 4},  {"stunrequest", 140, 140, 140, 4},
    {"selection", 144, 144, 144, 4}, {"timeout", 148, 148, 148, 4},
    {"swschalter", 152, 152, 152, 64}, {"bg", 216, 216, 280, 20},
    {"ipaddr", 236, 236, 300, 16}, {"bndlinfo", 252, 252, 316, 184},
    {"anzbelkz", 436, 436, 500, 4}, {"arrbelkz", 440, 440, 504, 12},
    {"anzrbelkz", 452, 452, 516, 4}, {"arrrbelkz", 456, 456, 520, 12},
    {"faid_default", 468, 468, 532, 4}, {"ubndlnr", 472, 472, 536, 4},
    {"prefixbinding", 476, 476, 540, 4}, {"trunktype", -1, 480, 544, 4},
    {"uamode", -1, 484, 548, 4},  {"dditype", -1, 488, 552, 4},
    {"maxregistrations", -1, 492, 556, 4}, {"registration", -1, 496, 560, 4},
    {"authentication", -1, 500, 564, 4}, {"reserves", 480, 504, 756, 16},
};

// Gives each byte a value from its offset: 3, 10, 17 and so on. As 7 is odd, the values repeat
// only after 256 bytes, so a field copied from a nearby wrong offset is noticed, which a constant
// filling would not show.
template <class R>
void fill_pattern(R& r) {
  auto* b = reinterpret_cast<uint8_t*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
}
// Compares the raw bytes of one field in two records, so a field is checked by its place and not
// by its member name. The field's name is printed when they differ.
template <class A, class B>
void expect_field(const A& a, int at_a, const B& b, int at_b, const FieldPlace& f) {
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&a) + at_a, reinterpret_cast<const uint8_t*>(&b) + at_b, f.width), 0)
      << f.name;
}

TEST(ProviderRecords, EachLayoutKeepsItsFieldsThroughTheWidestAndBack) {
  vs_sipproviderinfo_t r1;
  fill_pattern(r1);
  const ProviderRecord w1 = WidenRecord(r1);
  const vs_sipproviderinfo_t back1 = NarrowRecord1(w1);
  vs_sipproviderinfo2_t r2;
  fill_pattern(r2);
  const ProviderRecord w2 = WidenRecord(r2);
  const vs_sipproviderinfo2_t back2 = NarrowRecord2(w2);
  for (const FieldPlace& f : kFields) {
    // The 496-byte layout lacks the six fields from trunktype to authentication; they are marked
    // -1 and left out here. The 520-byte layout has all the fields of the table, so it needs no
    // such test.
    if (f.at496 >= 0) {
      expect_field(r1, f.at496, w1, f.at772, f);
      expect_field(r1, f.at496, back1, f.at496, f);
    }
    expect_field(r2, f.at520, w2, f.at772, f);
    expect_field(r2, f.at520, back2, f.at520, f);
  }
  // What the older layouts lack: the trunk type and mode of an interface-10 record, and zeros.
  EXPECT_EQ(w1.trunktype, 0u);
  // Zero is a valid mode, so a record that came without one is marked with all bits set instead.
  EXPECT_EQ(w1.uamode, 0xFFFFFFFFu);
  EXPECT_EQ(w1.dditype + w1.maxregistrations + w1.registration + w1.authentication, 0u);
  const auto* wide = reinterpret_cast<const uint8_t*>(&w2);
  // The bytes 216 to 279 are the second half of the switch field, and 568 to 755 lie between
  // authentication and the reserves. The 520-byte record has nothing for either, so widening must
  // clear them rather than leave chance values.
  EXPECT_TRUE(std::all_of(wide + 152 + 64, wide + 280, [](uint8_t b) { return b == 0; })) << "switch tail";
  EXPECT_TRUE(std::all_of(wide + 568, wide + 756, [](uint8_t b) { return b == 0; })) << "fields of version 15";
}

// The count decides, not the contents: with 3 the same array shows no dots although a fourth code
// is stored, and with 0 the text is empty. "1111" fills its field completely and must not run into
// the next code.
TEST(ProviderRecords, SeizureColumnShowsThreeCodesAndMarksMore) {
  vs_tlnrnr_t codes[4] = {};
  put(codes[0].tlnrnr, "10");
  put(codes[1].tlnrnr, "1111");
  put(codes[2].tlnrnr, "12");
  put(codes[3].tlnrnr, "13");
  EXPECT_EQ(FormatSeizureCodes(4, codes), "10,1111,12,...");
  EXPECT_EQ(FormatSeizureCodes(3, codes), "10,1111,12");
  EXPECT_EQ(FormatSeizureCodes(0, codes), "");
}

// ---- the folder and its cache

TEST_F(ProviderTest, EachInterfaceVersionIsReadThroughItsOwnSearchAndBatchesAreFollowedToTheEmptyOne) {
  // Pairs a version with the search call it must use and the mode its records then show. Interface
  // 10 does not carry the mode, so 0xFFFFFFFF appears there, while the newer two deliver the 0 of
  // a trunk.
  struct Case {
    int version;
    const char* next;
    uint32_t uamode;
  };
  for (const Case& c : {Case{10, "sipprovidersearch_next", 0xFFFFFFFFu}, Case{12, "sipprovidersearch_next2", 0u},
                        Case{15, "sipprovidersearch_next3", 0u}}) {
    SCOPED_TRACE(c.version);
    // Without this the cache of the previous version would answer the listing and the new server
    // would not be asked.
    frvprovider::testing::reset_state();
    providers.clear();
    for (uint32_t i = 1; i <= 25; ++i) providers.push_back(provider(i, ("P" + std::to_string(i)).c_str()));
    // The name then has no terminator in its field; reading on past it would add bytes of the next
    // field to the cell below.
    put(providers[24].name.sipprovidername, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // all 32 characters
    serve(c.version);
    auto f = folder();
    ASSERT_EQ(list(f.get()), S_OK);
    EXPECT_EQ(items_.size(), 25u);
    // The listing goes on after the short batch of 5 and ends at the empty one, so four calls are
    // made for 25 providers.
    EXPECT_EQ(fake->batch_sizes, (std::vector<size_t>{10, 10, 5, 0}));
    EXPECT_EQ(server_->count(c.next), 4u);
    EXPECT_EQ(server_->count("sipprovidersearch_end"), 1u);
    EXPECT_EQ(cell(f.get(), items_[24], 0), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(cell(f.get(), items_[0], 1), "1/3");
    ProviderRecord r{};
    ASSERT_EQ(SipGetProvider(items_[0], &r), S_OK);
    EXPECT_EQ(r.uamode, c.uamode);
    // A second listing with the same flags asks nothing.
    ASSERT_EQ(list(f.get()), S_OK);
    EXPECT_EQ(server_->count(c.next), 4u);
  }
}

// A system that answers the provider search with the same batch forever: the listing stops with
// the error shown instead of a loop, and nothing half-read is kept.
TEST_F(ProviderTest, AProviderSearchThatNeverEndsIsShownAsAnErrorNotALoop) {
  for (const bool same_cursor : {false, true}) {
    SCOPED_TRACE(same_cursor ? "the same cursor" : "an empty cursor");
    frvprovider::testing::reset_state();
    providers = {provider(1, "One"), provider(2, "Two")};
    serve(15);
    // Replaces the handler installed by ProviderServer. It answers the same two providers without
    // end, once with the cursor it was given and once with an empty cursor, two ways in which a
    // search makes no progress.
    server_->on<&ITelvo15::sipprovidersearch_next3>(
        [&](vs_cookie_t* cursor, unsigned, vs_sipprovidersearchinfo3listinfo_t** out) {
          auto* batch = frvtools::testing::task_zeroed<vs_sipprovidersearchinfo3listinfo_t>();
          if (same_cursor) batch->cookie = frvtools::testing::cursor_at(frvtools::testing::cursor_index(cursor));
          batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_len = 2;
          batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_val = frvtools::testing::task_zeroed<ProviderRecord>(2);
          batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_val[0] = providers[0];
          batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_val[1] = providers[1];
          *out = batch;
          return S_OK;
        });
    auto f = folder();
    host.expect_message("search does not end", ui::IDOK);
    com::ComPtr<shell::IEnumIDList> e;
    // Called directly and not through list(), because the message needs an owner window and list()
    // passes none.
    EXPECT_EQ(f->EnumObjects(shell::HWND{1}, shell::SHCONTF_FOLDERS, e.put()), FRV_E_SEARCH_NO_END);
    // The second call shows that the search does not advance. The search is still ended once, and
    // the two records already read are thrown away.
    EXPECT_EQ(server_->count("sipprovidersearch_next3"), 2u);
    EXPECT_EQ(server_->count("sipprovidersearch_end"), 1u);
    EXPECT_FALSE(CurrentSipContainer().filled());
  }
}

// A server that lacks the provider interface is told apart, never called through.
TEST_F(ProviderTest, AServerWithoutTheProviderInterfaceAnswersNoInterface) {
  // With version 9 the chain stops before ITelvo10, the first interface with a provider search.
  // The cache must not count as filled after that, or the failure would look like a system without
  // providers.
  providers = {provider(1, "One")};
  serve(9);
  auto f = folder();
  EXPECT_EQ(list(f.get()), com::E_NOINTERFACE);
  EXPECT_FALSE(CurrentSipContainer().filled());
}

// Lists system A, then system B, refreshes B and returns to A. The last check finds provider 1
// without another listing, so A's records must have survived in the cache.
TEST_F(ProviderTest, TheCacheKeepsTwoSystemsApart) {
  providers = {provider(1, "First")};
  serve(10);
  auto a = folder();
  ASSERT_EQ(list(a.get()), S_OK);
  a.reset();  // a folder keeps its system current while it lives
  // serve() replaces system_, so a reference of its own keeps the first system alive for the
  // switch back.
  const auto system_a = system_;
  providers = {provider(2, "Second"), provider(3, "Third")};
  serve(10, /*offline=*/true);
  auto b = folder();
  ASSERT_EQ(list(b.get()), S_OK);
  EXPECT_EQ(items_.size(), 2u);
  ProviderRecord r{};
  EXPECT_EQ(SipGetProviderById(1, &r), com::E_UNEXPECTED) << "the other system's provider";
  ASSERT_EQ(b->InvalidateContent(), S_OK);
  b.reset();
  FrvSetCurrentSystem(system_a.get());
  EXPECT_EQ(SipGetProviderById(1, &r), S_OK) << "untouched by the other system's refresh";
  EXPECT_EQ(FieldText(r.name.sipprovidername, 32), "First");
}

// Follows one folder through two notifications. Code 3 is refused and changes nothing; code 2
// empties the cache and sends a single directory update. The listing after that must reuse the
// registration instead of adding a second one.
TEST_F(ProviderTest, ContentsChangedEmptiesTheCacheWithOneUpdateAndOtherCodesAreRefused) {
  providers = {provider(1, "One")};
  serve(10);
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  // The option is stored before the folder is made and listed, since it decides whether the folder
  // registers for notifications.
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_HWRA});
  events.clear();
  EXPECT_EQ(client->Fire(3), com::E_INVALIDARG);
  EXPECT_TRUE(CurrentSipContainer().filled());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->Fire(2), S_OK);
  EXPECT_FALSE(CurrentSipContainer().filled());
  EXPECT_EQ(events, std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)});
  ProviderRecord r{};
  // The folder's list and the lookup by id must agree: a provider must not be found by id after
  // the list has been emptied.
  EXPECT_EQ(SipGetProviderById(1, &r), com::E_UNEXPECTED) << "the records go as well";
  ASSERT_EQ(list(f.get()), S_OK);
  EXPECT_EQ(client->count("FrvRegisterClient"), 1u) << "one registration per folder object";
}

// The class is registered and the option is on, so being offline is the one thing that can keep
// the client from being used. The second listing after InvalidateContent checks that a refresh
// does not register it either.
TEST_F(ProviderTest, AnOfflineFolderNeverMakesANotificationClient) {
  serve(10, /*offline=*/true);
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  ASSERT_EQ(f->InvalidateContent(), S_OK);
  ASSERT_EQ(list(f.get()), S_OK);
  EXPECT_EQ(client->count("FrvRegisterClient"), 0u);
}

TEST_F(ProviderTest, TheBackgroundMenuOffersTheTieLineFromVersionElevenOn) {
  for (int version : {10, 11}) {
    SCOPED_TRACE(version);
    serve(version);
    auto f = folder();
    com::ComPtr<shell::IContextMenu> menu;
    ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    ui::Menu m;
    // The menu numbers its commands from the first id given here: offset 6, the new trunk, appears
    // as 106 and offset 8, the tie line, as 108.
    ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 100, 200, 0)));
    EXPECT_NE(m.find(100 + 6), nullptr);
    EXPECT_EQ(m.find(100 + 8) != nullptr, version >= 11);
  }
}

// Offset 1 is the default when the browser asks with the explore flag and offset 2 otherwise,
// hence 101 and 102 with 100 as the first id.
TEST_F(ProviderTest, TheItemMenuDefaultsToOpenOrExplore) {
  providers = {provider(1, "One")};
  serve(10);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  for (uint32_t flags : {0u, static_cast<uint32_t>(shell::CMF_EXPLORE)}) {
    com::ComPtr<shell::IContextMenu> menu;
    shell::LPCITEMIDLIST one[] = {items_[0]};
    ASSERT_EQ(f->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    ui::Menu m;
    ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 100, 200, flags)));
    EXPECT_EQ(m.default_item(), flags ? 101u : 102u);
  }
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = "Delete";  // verbs are compared exactly
  com::ComPtr<shell::IContextMenu> menu;
  shell::LPCITEMIDLIST one[] = {items_[0]};
  ASSERT_EQ(f->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  EXPECT_EQ(menu->InvokeCommand(&info), com::E_INVALIDARG);
}

// ---- delete

TEST_F(ProviderTest, DeleteAsksOnceAndAnnouncesEachDeletedProvider) {
  // The question is asked once for the whole selection. No gives S_FALSE and leaves the three
  // providers alone; Yes removes them and sends one RMDIR event for each, so that open windows
  // drop their rows.
  providers = {provider(1, "One"), provider(2, "Two"), provider(3, "Three")};
  serve(10);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  host.expect_message("the 3 SIP trunk", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[2]}, ID_DELETE), com::S_FALSE);
  EXPECT_EQ(fake->providers.size(), 3u);
  events.clear();
  host.expect_message("the 3 SIP trunk", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[2]}, ID_DELETE), S_OK);
  EXPECT_TRUE(fake->providers.empty());
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_RMDIR)), 3u);
}

// S_FALSE counts as success in the usual test of an HRESULT, yet the provider is still there. The
// folder must turn it into E_FAIL with a message of its own, keep the item and announce nothing.
// The name of 32 characters must appear whole in both messages.
TEST_F(ProviderTest, ADeleteRefusedWithoutAnErrorIsToldByTheProvidersName) {
  providers = {provider(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")};
  serve(10);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  fake->delete_answer = com::S_FALSE;
  host.expect_message("\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"?", ui::IDYES);
  host.expect_message("\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\" could not be deleted", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {items_[0]}, ID_DELETE), com::E_FAIL);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(SipItemIsKnown(items_[0]), S_OK) << "still listed";
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_RMDIR)), 0u);
}

// ---- the sheet

// Opens the Properties of the first listed provider with `script` on its sheet.
class SheetTest : public ProviderTest {
 protected:
  // The script runs inside invoke(), while the sheet is open. The command returns S_OK whether the
  // script ends with OK or with Cancel, so a test has to look at fake->writes for the difference.
  // The last check proves that the expected messages were really shown.
  void open_sheet(const ui::ScriptedHost::SheetScript& script) {
    auto f = folder();
    ASSERT_EQ(list(f.get()), S_OK);
    host.expect_sheet("Properties", script);
    EXPECT_EQ(invoke(f.get(), {items_[0]}, ID_PROPERTIES), S_OK);
    EXPECT_EQ(host.pending(), 0u);
  }
  // The bundle id 1001 ties the code to provider(1); a test for another provider has to change it.
  static vs_belkzinfo_t code(const char* c, uint32_t mask = kMaskTrunk) {
    vs_belkzinfo_t e{};
    e.bndlid = id_of(1001);
    put(e.belkz.tlnrnr, c);
    e.wahlbewmask = mask;
    return e;
  }
};
constexpr int kSeizurePage = 3;

// Deletes 81, adds 82, lets Apply fail and then presses OK. The list in the page changes at once,
// but nothing is sent before Apply or OK.
TEST_F(SheetTest, SeizureChangesWriteOnlyTheSeizureCallsAndAFailedWriteKeepsThePageModified) {
  providers = {provider(1, "One")};
  serve(10);
  fake->belkz = {code("80"), code("81")};
  open_sheet([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kSeizurePage));
    ui::PropertyPage& page = sheet.page(kSeizurePage);
    auto& codes = *page.ctl(IDC_BELKZ_LIST).list;
    ASSERT_EQ(codes.count(), 2);
    EXPECT_FALSE(page.is_enabled(IDC_BELKZ_EDIT));
    codes.user_select(1);
    EXPECT_TRUE(page.is_enabled(IDC_BELKZ_EDIT));
    page.click(IDC_BELKZ_DELETE);
    EXPECT_EQ(codes.count(), 1);
    host.expect_dialog(IDD_BELKZ, [](ui::Dialog& d) {
      EXPECT_FALSE(d.is_enabled(IDC_LINE_TYPE)) << "a SIP trunk has no line type";
      d.type(IDC_BELKZ_CODE, "82");
      d.click(IDC_INTERNAL);
      d.click(ui::IDOK);
    });
    page.click(IDC_BELKZ_ADD);
    EXPECT_EQ(codes.item_text(1, 0), "82");
    EXPECT_EQ(codes.item_text(1, 1), "x");
    // The first seizure call fails, so this attempt leaves nothing in writes. The page must stay
    // modified; otherwise the OK that follows would have nothing to save.
    fake->fail_seizure = true;
    host.expect_message("seizure code refused", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    fake->fail_seizure = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // The codes in the list are set before the deleted one is unset, and the unchanged 80 is set
  // again as well. No "record", "codecs" or "switches" may appear, because the other pages were
  // not touched.
  EXPECT_EQ(fake->writes, (std::vector<std::string>{"set 82", "set 80", "unset 81"}));
}

// The cached record must carry the new name without another listing, and the item is announced
// once so that the browser redraws it.
TEST_F(SheetTest, AGeneralChangeWritesTheRecordAndUpdatesTheCachedItem) {
  providers = {provider(1, "One")};
  serve(15);
  events.clear();
  open_sheet([&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 5);
    sheet.page(0).type(IDC_NAME, "Renamed");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(fake->writes, std::vector<std::string>{"record"});
  ProviderRecord r{};
  ASSERT_EQ(SipGetProviderById(1, &r), S_OK);
  EXPECT_EQ(FieldText(r.name.sipprovidername, 32), "Renamed");
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_UPDATEITEM)), 1u);
}

// Every page looked at and OK: nothing is written (the codec page's own change mark is clear).
TEST_F(SheetTest, EveryPageLookedAtAndOkWritesNothing) {
  // Selecting a page fills its controls, and that filling must not count as a change by the user.
  // Both versions are run because the codecs are read through different calls: single records at
  // 10, a table at 15.
  for (int version : {10, 15}) {
    SCOPED_TRACE(version);
    frvprovider::testing::reset_state();
    providers = {provider(1, "One")};
    serve(version);
    open_sheet([&](ui::PropertySheet& sheet) {
      for (int page = 0; page < sheet.page_count(); ++page) EXPECT_TRUE(sheet.select_page(page)) << page;
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(fake->writes, std::vector<std::string>{});
  }
}

// Version 10 has four pages, and 12 adds the fifth. The keep-alive and the DDI header are controls
// on existing pages that become visible at 15.
TEST_F(SheetTest, ThePagesAndControlsFollowTheInterfaceVersion) {
  struct Case {
    int version;
    int pages;
    bool ddi_header, keepalive;
  };
  for (const Case& c : {Case{10, 4, false, false}, Case{12, 5, false, false}, Case{15, 5, true, true}}) {
    SCOPED_TRACE(c.version);
    frvprovider::testing::reset_state();
    providers = {provider(1, "One")};
    serve(c.version);
    open_sheet([&](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page_count(), c.pages);
      ASSERT_TRUE(sheet.select_page(2));
      EXPECT_EQ(sheet.page(2).ctl(IDC_KEEPALIVE).visible, c.keepalive);
      // Page index 4 exists only when there are five pages, so version 10 skips this check.
      if (c.pages == 5) {
        ASSERT_TRUE(sheet.select_page(4));
        EXPECT_EQ(sheet.page(4).ctl(IDC_DDI_HEADER).visible, c.ddi_header);
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  }
}

// The keep-alive of a tie line is checked against 0..30 and keeps the focus; a trunk's is not.
TEST_F(SheetTest, ATieLinesKeepAliveIsCheckedAgainstItsRange) {
  // Trunk type 1 makes the provider a tie line, which enables the keep-alive box. 31 is refused,
  // the sheet stays open and the focus returns to the box; 30, the upper limit itself, is accepted
  // and stored.
  providers = {provider(1, "Tie", 1)};
  serve(15);
  open_sheet([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& page = sheet.page(2);
    EXPECT_TRUE(page.is_enabled(IDC_KEEPALIVE));
    page.type(IDC_KEEPALIVE, "31");
    host.expect_message("between 0 and 30", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_KEEPALIVE);
    page.type(IDC_KEEPALIVE, "30");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(fake->providers[0].keepalive, 30u);
}

// A codec page whose filling failed says so, and the sheet leaves its codecs alone.
TEST_F(SheetTest, ACodecPageThatCouldNotBeFilledIsShownAndNotSaved) {
  providers = {provider(1, "One")};
  serve(11);
  // Codec 9 is in the table but not among the candidates, so its packet sizes are asked for on
  // their own. That call is refused by the next line, and the filling of the page fails.
  fake->table.codecinfo[2] = codec_row(9, 20, 96, 96, 96);  // a codec the candidates lack
  fake->fail_packet_codec = 9;
  open_sheet([&](ui::PropertySheet& sheet) {
    host.expect_message("packet sizes refused", ui::IDOK);
    ASSERT_TRUE(sheet.select_page(1));
    EXPECT_EQ(host.pending(), 0u);
    // Changes the codec page on purpose: the half-filled page must not be saved even when it is
    // touched. The new name gives OK something to write, so the result is "record" without
    // "codecs".
    sheet.page(1).select(kCodecBoxes[0], 0);
    sheet.page(0).type(IDC_NAME, "Renamed");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(fake->writes, std::vector<std::string>{"record"});
}

// ---- the codec rules

struct RuleCase {
  // One forbidden codec list, given from the top row down, with the message it must raise and the
  // control that must get the focus.
  const char* what;
  std::vector<int> codecs;
  int vad_row;  // -1: none
  int message;
  int focus;
};

TEST_F(ProviderTest, TheCodecRulesRefuseWithTheirMessageAndFocus) {
  // The focus goes to the row at fault. In {4, 10, 1} DTMF stands in row 1 with a codec below it,
  // so row 1 gets the focus; in {1, 4, 1} it is the repetition in row 2, not the first use in row
  // 0.
  const RuleCase cases[] = {
      {"DTMF first", {10, 1}, -1, IDS_DTMF_FIRST, kCodecBoxes[0]},
      {"DTMF not last", {4, 10, 1}, -1, IDS_DTMF_LAST, kCodecBoxes[1]},
      {"DTMF with G.723", {3, 10}, -1, IDS_DTMF_G723, kCodecBoxes[1]},
      {"G.711 with VAD", {5, 1}, 0, IDS_G711_VAD, kVadBoxes[0]},
      {"a codec twice", {1, 4, 1}, -1, IDS_CODEC_TWICE, kCodecBoxes[2]},
  };
  serve(15);
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    CodecData data;
    for (size_t i = 0; i < c.codecs.size(); ++i) data.table.codecinfo[i] = codec_row(c.codecs[i], 20, 0, 0, -1);
    if (c.vad_row >= 0) data.table.codecinfo[c.vad_row].vad = static_cast<vs_tristate_t>(1);
    // The page offers its codecs from these candidates, so they are loaded before the page is
    // made.
    LoadCodecCandidates(server_.get());
    ui::PropertySheet sheet("Codec");
    sheet.add_page(std::make_shared<CodecRulesPage>(ui::ResourceRef{&module_resources()}, data, false));
    host.expect_sheet("Codec", [&](ui::PropertySheet& s) {
      // The message is compared by its resource id, so a change to its wording does not break the
      // test.
      host.expect_message_id(ui::ResourceRef{&module_resources()}, c.message, ui::IDOK);
      EXPECT_FALSE(s.press(ui::SheetButton::Ok));
      EXPECT_EQ(s.page(0).focus(), c.focus);
      // The refused OK leaves the sheet open; Cancel is needed for do_modal to return.
      s.press(ui::SheetButton::Cancel);
    });
    sheet.do_modal(0);
    EXPECT_EQ(host.pending(), 0u);
  }
}

// The table holds codec 6 alone. At version 14 the user is asked, and No keeps the sheet open with
// the focus on the first codec box. At 15 the same table is accepted, and no message is expected
// there.
TEST_F(ProviderTest, CodecsWithoutG711OrG729AreQuestionedBelowVersionFifteen) {
  for (int version : {14, 15}) {
    SCOPED_TRACE(version);
    serve(version);
    CodecData data;
    data.table.codecinfo[0] = codec_row(6, 20, 0, 0, -1);
    LoadCodecCandidates(server_.get());
    ui::PropertySheet sheet("Codec");
    sheet.add_page(std::make_shared<CodecRulesPage>(ui::ResourceRef{&module_resources()}, data, false));
    host.expect_sheet("Codec", [&](ui::PropertySheet& s) {
      if (version < 15) {
        host.expect_message("YR50", ui::IDNO);
        EXPECT_FALSE(s.press(ui::SheetButton::Ok));
        EXPECT_EQ(s.page(0).focus(), kCodecBoxes[0]);
        s.press(ui::SheetButton::Cancel);
      } else {
        EXPECT_TRUE(s.press(ui::SheetButton::Ok));
      }
    });
    sheet.do_modal(0);
    EXPECT_EQ(host.pending(), 0u);
  }
}

// "kbit/s" sorts the filled rows by bandwidth, highest first and then lowest first, DTMF staying
// last; the first empty row keeps its codec box and every later row is disabled.
TEST_F(ProviderTest, TheBandwidthButtonSortsBothWaysAndLeavesDtmfLast) {
  serve(11);
  CodecData data;
  // The rows start as G.729, G.711 A-law, G.726 and DTMF, an order that is sorted in neither
  // direction, so both clicks have to move rows.
  const int codecs[] = {4, 1, 8, 10};
  for (int i = 0; i < 4; ++i) data.table.codecinfo[i] = codec_row(codecs[i], 20, 0, 0, -1);
  LoadCodecCandidates(server_.get());
  ui::PropertySheet sheet("Codec");
  sheet.add_page(std::make_shared<CodecRulesPage>(ui::ResourceRef{&module_resources()}, data, false));
  const auto order = [](ui::PropertyPage& p) {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(p.text(kCodecBoxes[i]));
    return out;
  };
  host.expect_sheet("Codec", [&](ui::PropertySheet& s) {
    ui::PropertyPage& p = s.page(0);
    // Rows 0 to 3 are filled. Row 4 is the first empty one: a codec can be chosen, but its packet
    // size waits for the codec. Row 5 stays disabled so that no gap can arise in the list.
    EXPECT_TRUE(p.is_enabled(kCodecBoxes[4]));
    EXPECT_FALSE(p.is_enabled(kPacketBoxes[4]));
    EXPECT_FALSE(p.is_enabled(kCodecBoxes[5]));
    EXPECT_EQ(p.text(kFirstBandwidth + 1), "90");
    p.click(IDC_CODEC_SORT);
    EXPECT_EQ(order(p), (std::vector<std::string>{"G.711 A-law", "G.726 (32 kbit/s)", "G.729", "DTMF"}));
    p.click(IDC_CODEC_SORT);
    // The second click reverses the three audio codecs. DTMF keeps the last row, as the codec
    // rules would refuse the list with DTMF first.
    EXPECT_EQ(order(p), (std::vector<std::string>{"G.729", "G.726 (32 kbit/s)", "G.711 A-law", "DTMF"}));
    s.press(ui::SheetButton::Cancel);
  });
  sheet.do_modal(0);
  EXPECT_EQ(host.pending(), 0u);
}

// ---- the wizard

TEST_F(ProviderTest, TheWizardCreatesOneProviderAcrossAFailedCodecWriteAndARepeatedFinish) {
  // Finish first creates the provider and then writes the codecs. When the second step fails, the
  // provider already exists on the server, so the wizard has to remember it and repeat only what
  // is left.
  serve(10);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  events.clear();
  com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  host.expect_sheet("SIP Trunk Wizard", [&](ui::PropertySheet& w) {
    EXPECT_EQ(w.page_count(), 5) << "no trunk-type page below version 11";
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(1).type(IDC_NAME, "New trunk");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    // One failure: the first Finish shows the error and leaves the wizard open, the second one
    // gets through.
    fake->fail_codec_writes = 1;
    host.expect_message("codec write refused", ui::IDOK);
    EXPECT_FALSE(w.press(ui::SheetButton::Finish));
    EXPECT_FALSE(w.ended());
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  // The offset of the new-trunk command itself, without the 0x8000 of the resource ids.
  info.lpVerb = shell::make_intresource(6);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // A second create call here would mean that the user gets the same trunk twice.
  EXPECT_EQ(server_->count("sipprovider_create"), 1u);
  EXPECT_EQ(fake->writes, (std::vector<std::string>{"create", "codecs"}));
  ASSERT_EQ(fake->providers.size(), 1u);
  EXPECT_EQ(FieldText(fake->providers[0].name.sipprovidername, 32), "New trunk");
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_MKDIR)), 1u);
  ProviderRecord r{};
  // The new provider is found without listing the folder again, so the wizard must have put it
  // into the cache.
  EXPECT_EQ(SipGetProviderById(number_of(fake->providers[0].id), &r), S_OK) << "listed at once";
}

// Walks the six pages of the wizard at version 15. A tie line is left one choice each for the mode
// and the DDI type, and the STUN control is hidden.
TEST_F(ProviderTest, TheTieLineWizardOffersOnlyServerAndDomainBindingAndCreatesWithEmptyCodesLeftOut) {
  serve(15);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  host.expect_sheet("SIP Tie Line Wizard", [&](ui::PropertySheet& w) {
    ASSERT_EQ(w.page_count(), 6);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_FALSE(w.page(1).ctl(IDC_STUN).visible);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    // The default record proposes "80". Clearing the box must lead to a count of 0 in the created
    // record, not to one empty code.
    w.page(3).type(IDC_BELKZ_CODE, "");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ui::PropertyPage& trunk = w.page(4);
    EXPECT_EQ(trunk.ctl(IDC_UA_MODE).items.size(), 1u);
    EXPECT_EQ(trunk.text(IDC_UA_MODE), "Server");
    EXPECT_EQ(trunk.ctl(IDC_DDI_TYPE).items.size(), 1u);
    EXPECT_EQ(trunk.text(IDC_DDI_TYPE), "Domain binding");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = shell::make_intresource(8);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(fake->providers.size(), 1u);
  EXPECT_EQ(fake->providers[0].trunktype, 1u);
  EXPECT_EQ(fake->providers[0].anzbelkz, 0u);
  EXPECT_EQ(server_->count("sipprovider3_create"), 1u);
}

// The backward seizure code follows the seizure code typed while both are the same, and stays
// once it is typed apart; the provider is created with the codes the page showed.
TEST_F(ProviderTest, TheBackwardSeizureCodeFollowsTheSeizureCodeUntilTypedApart) {
  serve(15);
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  host.expect_sheet("SIP Tie Line Wizard", [&](ui::PropertySheet& w) {
    // Three steps forward lead to page 3, which holds both seizure codes.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ui::PropertyPage& codes = w.page(3);
    const struct {
      int field;
      const char* typed;
      const char *code, *back;
    } steps[] = {{IDC_BELKZ_CODE, "85", "85", ""},  // the server proposed no backward code
                 {IDC_RBELKZ_CODE, "85", "85", "85"},
                 {IDC_BELKZ_CODE, "851", "851", "851"},
                 {IDC_RBELKZ_CODE, "86", "851", "86"},
                 {IDC_BELKZ_CODE, "87", "87", "86"},
                 {IDC_RBELKZ_CODE, "87", "87", "87"},
                 {IDC_BELKZ_CODE, "88", "88", "88"}};
    // The first step shows the rule: the page starts with "80" and an empty backward code, which
    // differ, so typing "85" moves the first box alone. Once both read "85", "851" reaches both.
    // "86" parts them, "87" then leaves the backward code, and typing "87" there joins them again,
    // so "88" is followed.
    for (const auto& s : steps) {
      codes.type(s.field, s.typed);
      EXPECT_EQ(codes.text(IDC_BELKZ_CODE), s.code) << s.typed;
      EXPECT_EQ(codes.text(IDC_RBELKZ_CODE), s.back) << s.typed;
    }
    // Parts the codes a last time, so the created record must hold two different values, 88 and
    // 89. If both were equal, a mix-up of the two fields would go unnoticed.
    codes.type(IDC_RBELKZ_CODE, "89");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = shell::make_intresource(8);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  ASSERT_EQ(fake->providers.size(), 1u);
  EXPECT_EQ(FieldText(fake->providers[0].arrbelkz[0].tlnrnr, 4), "88");
  EXPECT_EQ(FieldText(fake->providers[0].arrrbelkz[0].tlnrnr, 4), "89");
}

}  // namespace

// ---- the provider folder and its accounts

class AccountTest : public ProviderTest {
 protected:
  // The folder of provider 1, bound through the SIP root as the browser does.
  com::ComPtr<Ferovan::IFrvShellFolder> provider_folder() {
    // The root folder is kept in a member so that it lives as long as the provider folder bound
    // from it. items_[0] is the provider's item just until accounts() replaces the listing with
    // account items.
    root_ = folder();
    EXPECT_EQ(list(root_.get()), S_OK);
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(root_->BindToObject(items_[0], nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    return f;
  }
  // Accounts are leaves and not folders, so the default flags of list() would return none of them.
  HRESULT accounts(Ferovan::IFrvShellFolder* f) { return list(f, shell::SHCONTF_NONFOLDERS); }
  std::vector<std::string> names(Ferovan::IFrvShellFolder* f) {
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(f, item, 0));
    return out;
  }
  // The names as the server has them, in its order, to compare with names(), which shows what the
  // folder believes.
  std::vector<std::string> stored_names(uint32_t provider = 1) const {
    std::vector<std::string> out;
    for (const auto& a : fake->accounts)
      if (number_of(a.providerid) == provider)
        out.push_back(FieldText(reinterpret_cast<const char*>(a.accountname.sipaccountname), 32));
    return out;
  }
  // Runs a command of the menu for the folder's empty space, which belongs to no item. As in
  // invoke(), the command id is turned into an offset.
  HRESULT background(Ferovan::IFrvShellFolder* f, unsigned id) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(id - 0x8000);
    return menu->InvokeCommand(&info);
  }
  com::ComPtr<Ferovan::IFrvShellFolder> root_;
};

TEST(AccountRecords, TheOlderRecordMovesBehindTheLongerUserName) {
  vs_sipaccountinfo_t old;
  fill_pattern(old);
  AccountRecord wide;
  CopyAccountRecord(wide, old);
  const auto* o = reinterpret_cast<const uint8_t*>(&old);
  const auto* w = reinterpret_cast<const uint8_t*>(&wide);
  // The user name grows from 32 to 64 bytes in the wide record. Bytes 0 to 103 stay in place, 104
  // to 135 are the new half, and the 212 bytes from 104 to 315 of the old record move to 136.
  EXPECT_EQ(std::memcmp(w, o, 104), 0) << "ids, name, account-ID and the first 32 characters of the user name";
  EXPECT_EQ(std::count(w + 104, w + 136, 0), 32) << "the second half of the user name is empty";
  EXPECT_EQ(std::memcmp(w + 136, o + 104, 316 - 104), 0) << "password and everything behind it 32 bytes later";
  vs_sipaccountinfo_t back;
  CopyAccountRecordBack(back, wide);
  // Compares the whole record and not single fields, so the way back must restore each byte of the
  // 316.
  EXPECT_EQ(std::memcmp(&back, &old, sizeof old), 0);

  // Without show_empty the text ends at the first empty slot, so "21" behind a gap is not shown.
  // With it the ten slots are written, an empty one as "-", so that the position of each number
  // can be read.
  struct Join {
    std::vector<const char*> codes;
    bool show_empty;
    const char* text;
  };
  for (const Join& j : {Join{{"20", "", "21"}, false, "20"}, Join{{"20", "", "21"}, true, "20,-,21,-,-,-,-,-,-,-"},
                        Join{{"12345678", "9"}, false, "12345678,9"}, Join{{}, false, ""}}) {
    vs_tlnrnr2_t codes[10] = {};
    for (size_t i = 0; i < j.codes.size(); ++i) put(codes[i].tlnrnr, j.codes[i]);
    EXPECT_EQ(JoinAccountCodes(codes, j.show_empty), j.text);
  }
}

// The accounts are named A45 down to A1, so an order by name would be the reverse of the server's
// order and would be noticed. Account 300 belongs to provider 2 and must not appear among the 45.
TEST_F(AccountTest, EachVersionReadsTheAccountsInBatchesOfTwentyInTheServersOrder) {
  for (int version : {10, 15}) {
    SCOPED_TRACE(version);
    frvprovider::testing::reset_state();
    providers = {provider(1, "Trunk"), provider(2, "Other")};
    serve(version);
    // serve() has just made a new ProviderServer, so the accounts are added after it.
    for (uint32_t i = 1; i <= 45; ++i)
      fake->accounts.push_back(account(100 + i, 1, ("A" + std::to_string(46 - i)).c_str()));
    fake->accounts.push_back(account(300, 2, "Elsewhere"));
    put(fake->accounts[0].username.sipusername, "0123456789012345678901234567890123456789");
    auto f = provider_folder();
    ASSERT_TRUE(f);
    ASSERT_EQ(accounts(f.get()), S_OK);
    ASSERT_EQ(items_.size(), 45u);
    EXPECT_EQ(fake->account_batches, (std::vector<size_t>{20, 20, 5, 0}));
    EXPECT_EQ(server_->count(version == 15 ? "sipaccountsearch_next2" : "sipaccountsearch_next"), 4u);
    EXPECT_EQ(cell(f.get(), items_[0], 0), "A45");
    EXPECT_EQ(cell(f.get(), items_[44], 0), "A1");
    AccountRecord r{};
    ASSERT_EQ(GetProviderRecord(1, items_[0], &r), S_OK);
    EXPECT_EQ(FieldText(reinterpret_cast<const char*>(r.password.sipaccountpassword), 32), "secret");
    EXPECT_EQ(FieldText(reinterpret_cast<const char*>(r.username.sipusername), 64),
              version == 15 ? "0123456789012345678901234567890123456789" : "01234567890123456789012345678901");
    // Folders only: nothing is asked.
    fake->account_batches.clear();
    ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
    EXPECT_TRUE(items_.empty());
    EXPECT_TRUE(fake->account_batches.empty());
  }
}

// Covers the text of each column and the order of the names. The slots of the incoming numbers
// keep their gaps, while the implicit numbers are joined without them.
TEST_F(AccountTest, TheColumnsFollowTheProvidersSelectionAndNamesSortByByteValue) {
  providers = {provider(1, "Trunk")};
  // Set before serve(), which copies the providers to the server.
  providers[0].selection = VS_SIPACCOUNTSELECTION_IMPLICIT_BY_CPN;
  serve(15);
  fake->accounts = {account(101, 1, "a", {"20", "", "21"}, {"30", "31"}), account(102, 1, "B")};
  put(fake->accounts[0].accselnr.tlnrnr, "7");
  auto f = provider_folder();
  ASSERT_EQ(accounts(f.get()), S_OK);
  EXPECT_EQ(cell(f.get(), items_[0], 1), "20,-,21,-,-,-,-,-,-,-");
  EXPECT_EQ(cell(f.get(), items_[0], 2), "30,31");
  EXPECT_EQ(cell(f.get(), items_[0], 3), "OK");
  // An uppercase B is 0x42 and a lowercase a is 0x61, so B comes first; an order that ignores case
  // would put a first.
  EXPECT_EQ(shell::compare_result(f->CompareIDs(0, items_[1], items_[0])), -1) << "B before a";
  // The columns are 0 to 3. Sorting by column 4 is an error, while asking for its heading below
  // gives S_FALSE, which tells the caller that there are no more.
  EXPECT_EQ(f->CompareIDs(4, items_[1], items_[0]), E_INVALIDARG);
  // An explicit selection shows the account's selection code; the SIP root's record decides.
  ProviderRecord p{};
  ASSERT_EQ(SipGetProviderById(1, &p), S_OK);
  p.selection = VS_SIPACCOUNTSELECTION_EXPLICIT;
  // Changes the record in the root's cache and not on the server. The same item then shows "7"
  // instead of "30,31" without a new listing, so the column looks up the provider each time it is
  // drawn.
  SipUpdateProvider(p);
  EXPECT_EQ(cell(f.get(), items_[0], 2), "7");
  Ferovan::LVCOLUMNA column{};
  EXPECT_EQ(f->GetListViewColumn(4, &column), com::S_FALSE);
}

// A stop halfway announces exactly the accounts that are gone, and the rows then match the
// server's list.
TEST_F(AccountTest, ADeleteStoppedHalfwayAnnouncesWhatWasDeleted) {
  providers = {provider(1, "Trunk")};
  serve(15);
  fake->accounts = {account(101, 1, "One"), account(102, 1, "Two"), account(103, 1, "Three")};
  auto f = provider_folder();
  ASSERT_EQ(accounts(f.get()), S_OK);
  host.expect_message("the 3 SIP accounts?", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[2]}, ID_DELETE), com::S_FALSE);
  EXPECT_EQ(fake->accounts.size(), 3u);

  // One is deleted, Two is refused, and Three is not tried. The command reports E_FAIL, but the
  // account that is gone must still be announced, or its row would remain in open windows.
  fake->refused_deletes = {102};
  events.clear();
  host.expect_message("the 3 SIP accounts?", ui::IDYES);
  host.expect_message("account delete refused", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[2]}, ID_DELETE), com::E_FAIL);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_DELETE)), 1u);
  ASSERT_EQ(accounts(f.get()), S_OK);
  // The listing after the failure is compared without regard to order, so both sides are sorted
  // first.
  auto sorted = [](std::vector<std::string> v) { return std::sort(v.begin(), v.end()), v; };
  EXPECT_EQ(sorted(names(f.get())), sorted(stored_names()));
  EXPECT_EQ(sorted(names(f.get())), (std::vector<std::string>{"Three", "Two"}));

  // One account: its name in the question, as the text has it.
  host.expect_message("the SIP account \"Three'\"?", ui::IDYES);
  // The place of Three in the new listing is not fixed, so it is looked up by name.
  EXPECT_EQ(invoke(f.get(), {items_[names(f.get())[0] == "Three" ? 0u : 1u]}, ID_DELETE), S_OK);
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"Two"}));
}

// Runs the account dialog twice, cancelled and then confirmed. The folder hands over the record
// and the provider's id and afterwards fetches the edited record from the dialog.
TEST_F(AccountTest, PropertiesKeepWhatTheAccountDialogStoredAndCancelChangesNothing) {
  providers = {provider(1, "Trunk")};
  serve(15);
  fake->accounts = {account(101, 1, "One"), account(102, 1, "Two")};
  auto f = provider_folder();
  ASSERT_EQ(accounts(f.get()), S_OK);
  auto dialog = make_fake<FakeFrvSipAccDialog>();
  FakeClassRegistration registered(FakeFrvSipAccDialog::clsid, dialog->unknown());
  uint32_t handed = 0, provider_handed = 0;
  dialog->on<&Ferovan::IFrvSipAccDialog::SetAccountInfo2>([&](const vs_sipaccountinfo2_t* r, const vs_id_t* p) {
    handed = number_of(r->id);
    provider_handed = number_of(*p);
    return S_OK;
  });
  // The dialog writes into a record supplied by the caller, so the handler assigns through the
  // pointer and allocates nothing.
  dialog->on<&Ferovan::IFrvSipAccDialog::GetAccountInfo2>([&](vs_sipaccountinfo2_t** buffer) {
    **buffer = account(102, 1, "Renamed");
    return S_OK;
  });
  // S_FALSE stands for Cancel. The folder must not even fetch the record then, must keep the row
  // as it was and must announce nothing.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(com::S_FALSE);
  events.clear();
  EXPECT_EQ(invoke(f.get(), {items_[1]}, ID_PROPERTIES), com::S_FALSE);
  EXPECT_EQ(handed, 102u);
  EXPECT_EQ(provider_handed, 1u);
  EXPECT_EQ(dialog->count("GetAccountInfo2"), 0u);
  EXPECT_EQ(cell(f.get(), items_[1], 0), "Two");
  EXPECT_TRUE(events.empty());

  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  EXPECT_EQ(invoke(f.get(), {items_[1]}, ID_PROPERTIES), S_OK);
  // The item is the one from the first listing. It shows the new name, so the update reached the
  // folder's stored record and no new listing was needed.
  EXPECT_EQ(cell(f.get(), items_[1], 0), "Renamed");
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_UPDATEITEM)), 1u);

  // Two selected: Properties is greyed.
  com::ComPtr<shell::IContextMenu> menu;
  std::vector<shell::LPCITEMIDLIST> both = {items_[0], items_[1]};
  ASSERT_EQ(f->GetUIObjectOf(0, 2, both.data(), shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  ui::Menu m;
  ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 100, 0)));
  // The menu was filled with 1 as its first id, so a command is found at 1 plus its offset.
  ASSERT_TRUE(m.find(1 + (ID_PROPERTIES - 0x8000)));
  EXPECT_TRUE(m.find(1 + (ID_PROPERTIES - 0x8000))->grayed);
}

// The folder grows only by a record the server created: a wizard that did not end with it
// leaves the folder as it was.
TEST_F(AccountTest, NewAccountAddsOnlyWhatTheWizardCreated) {
  providers = {provider(1, "Tie", 1)};
  serve(15);
  auto f = provider_folder();
  ASSERT_EQ(accounts(f.get()), S_OK);
  auto wizard = make_fake<FakeFrvSipAccWizard>();
  FakeClassRegistration registered(FakeFrvSipAccWizard::clsid, wizard->unknown());
  // An id of 0 means that the server has not created the account, though the wizard can hand out
  // what was entered.
  wizard->on<&Ferovan::IFrvSipAccWizard::GetAccountInfo2>([&](vs_sipaccountinfo2_t** buffer) {
    **buffer = account(0, 1, "Entered");
    return S_OK;
  });
  constexpr unsigned kNewAccount = 32773;
  // Cancelled, failed, and ended well but without a created record: none of the three may add a
  // row, and the command itself still returns S_OK.
  for (HRESULT answer : {com::S_FALSE, com::E_FAIL, S_OK}) {
    wizard->answer<&Ferovan::IFrvSipAccWizard::DoModal>(answer);
    EXPECT_EQ(background(f.get(), kNewAccount), S_OK);
  }
  ASSERT_EQ(accounts(f.get()), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_MKDIR)), 0u);

  // The wizard still answers S_OK from the last round of the loop; the id 120 is the one
  // difference that now makes the account count as created.
  wizard->on<&Ferovan::IFrvSipAccWizard::GetAccountInfo2>([&](vs_sipaccountinfo2_t** buffer) {
    **buffer = account(120, 1, "Created");
    return S_OK;
  });
  EXPECT_EQ(background(f.get(), kNewAccount), S_OK);
  EXPECT_EQ(count_of(static_cast<int32_t>(shell::SHCNE_MKDIR)), 1u);
  // The fake server has no such account, so the row comes from the folder's own list, to which the
  // new record was added.
  ASSERT_EQ(accounts(f.get()), S_OK);
  EXPECT_EQ(names(f.get()), (std::vector<std::string>{"Created"}));

  // A tie line with domain binding holds one account: New account is greyed from then on.
  com::ComPtr<shell::IContextMenu> menu;
  // The menu is made anew because the greying depends on how many accounts the provider has by
  // now.
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  ui::Menu m;
  ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 100, 0)));
  ASSERT_TRUE(m.find(1 + (kNewAccount - 0x8000)));
  EXPECT_TRUE(m.find(1 + (kNewAccount - 0x8000))->grayed);
}

// Opens the sheet by provider id, without a folder having been listed before. The record is read
// from the server at each DoModal, which the count of two reads confirms, and Cancel and OK are
// told apart by S_FALSE and S_OK.
TEST_F(AccountTest, TheProviderDialogClassShowsTheSheetOfTheProviderById) {
  providers = {provider(1, "Trunk"), provider(2, "Second")};
  serve(15);
  com::ComPtr<Ferovan::IFrvSipProviderDialog> dialog;
  ASSERT_EQ(CreateProviderDialog(nullptr, Ferovan::IFrvSipProviderDialog::iid, dialog.put_void()), S_OK);
  EXPECT_EQ(dialog->SetProviderId(id_of(2)), S_OK);
  host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_NAME), "Second");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(dialog->DoModal(0), com::S_FALSE);
  host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_NAME, "Renamed");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  EXPECT_EQ(FieldText(fake->providers[1].name.sipprovidername, 32), "Renamed");
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(server_->count("sipproviderinfo3_get"), 2u);
  // Setting an id does not check it. An unknown provider is noticed when DoModal reads it, and
  // then the server's error is shown and no sheet opens.
  EXPECT_EQ(dialog->SetProviderId(id_of(9)), S_OK);
  host.expect_message("no such provider", ui::IDOK);
  EXPECT_EQ(dialog->DoModal(0), com::E_FAIL);
}

// ---- the SIP settings dialog

class SipDialogTest : public ProviderTest {
 protected:
  // Replaces the bandwidth answers of ProviderServer with ones that calculate, so it has to be
  // called after serve(), which makes a new server. Writes are collected and do not alter the
  // stored values.
  void script_bandwidth() {
    server_->on<&telvo::ITelvo10::sipbwinfo_get>([this](vs_sipbwinfo_t* in, vs_sipbwinfo_t** out) {
      vs_sipbwinfo_t r = *in;
      // Context 0 asks for the stored values. Context 2 gives the bandwidth and wants the calls,
      // 1000 / 100 = 10; context 1 gives the calls and wants the bandwidth, 3 * 100 = 300.
      if (in->guetekontext == 0) r = stored_bw;
      if (in->guetekontext == 2) r.maxsipipconn = in->bandbreite / 100;
      if (in->guetekontext == 1) r.bandbreite = in->maxsipipconn * 100;
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&telvo::ITelvo10::sipbwinfo_set>([this](vs_sipbwinfo_t* in, vs_sipbwinfo_t** out) {
      written_bw.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&telvo::ITelvo11::sipbwinfo2_get>([this](vs_sipbwinfo2_t* in, vs_sipbwinfo2_t** out) {
      if (fail_limit_read) {
        frvtools::testing::set_thread_error(u"bandwidth read refused");
        return com::E_FAIL;
      }
      // Reports success and leaves the out pointer as it was, so the dialog has to check the
      // pointer as well as the result.
      if (answer_no_limit) return S_OK;
      BandwidthLimit l = BandwidthLimit::From(*in);
      // A request without any bandwidth asks for the stored limit. It must be filled in before the
      // division below, so that 800 gives 4 calls at least and 8 at most.
      if (l.bandbreite == 0 && l.bwlimit == 0) l = stored_limit;
      l.minsipconn = l.bandbreite / 200;
      l.maxsipconn = l.bandbreite / 100;
      *out = task_copy(l.Record());
      return S_OK;
    });
    server_->on<&telvo::ITelvo11::sipbwinfo2_set>([this](vs_sipbwinfo2_t* in, vs_sipbwinfo2_t** out) {
      written_limit.push_back(BandwidthLimit::From(*in));
      *out = task_copy(*in);
      return S_OK;
    });
  }
  // Opens the settings dialog, runs the script on its sheet and returns what DoModal answered.
  // Messages that the test expects beforehand must have been shown by the time the dialog closes.
  HRESULT show(const ui::ScriptedHost::SheetScript& script) {
    com::ComPtr<Ferovan::IFrvSIPDialog> dialog;
    EXPECT_EQ(CreateSipDialog(nullptr, Ferovan::IFrvSIPDialog::iid, dialog.put_void()), S_OK);
    host.expect_sheet("SIP properties", script);
    const HRESULT hr = dialog->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
    return hr;
  }
  vs_sipbwinfo_t stored_bw{2, 500, 5, {}};
  BandwidthLimit stored_limit{1, 0, 800, 0, 0};
  std::vector<vs_sipbwinfo_t> written_bw;
  std::vector<BandwidthLimit> written_limit;
  bool fail_limit_read = false;
  bool answer_no_limit = false;
};

// Whichever value is typed last counts as given, and the server computes the other one. At version
// 10 the dialog has the calculator page, where newer systems show the limiter.
TEST_F(SipDialogTest, TheCalculatorComputesWhatIsNotGivenAndWritesNoRestrictionAsContextFour) {
  serve(10);
  script_bandwidth();
  EXPECT_EQ(show([&](ui::PropertySheet& sheet) {
              ASSERT_EQ(sheet.page_count(), 1);
              auto& page = sheet.page(0);
              EXPECT_EQ(page.template_id(), IDD_SIP_BANDWIDTH);
              EXPECT_EQ(page.check_state(IDC_BW_RESTRICT), 1);
              EXPECT_EQ(page.text(IDC_BW_BANDWIDTH), "500") << "the stored values at first";
              page.type(IDC_BW_BANDWIDTH, "1000");
              EXPECT_EQ(page.check_state(IDC_BW_GIVEN), 1);
              EXPECT_EQ(page.text(IDC_BW_CALLS), "10");
              page.type(IDC_BW_CALLS, "3");
              EXPECT_EQ(page.check_state(IDC_CALLS_GIVEN), 1);
              EXPECT_EQ(page.text(IDC_BW_BANDWIDTH), "300");
              // Lifting the restriction disables the boxes but keeps their last values, so the
              // record is written with context 4 together with 300 and 3.
              page.click(IDC_BW_RESTRICT);
              EXPECT_FALSE(page.is_enabled(IDC_BW_CALLS));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(written_bw.size(), 1u);
  EXPECT_EQ(written_bw[0].guetekontext, 4u);
  EXPECT_EQ(written_bw[0].bandbreite, 300u);
  EXPECT_EQ(written_bw[0].maxsipipconn, 3u);
}

// The limiter recalculates on its button and not while typing: 2000 gives 10 calls at least and 20
// at most. One OK leads to one write that also carries the tie-line mark.
TEST_F(SipDialogTest, TheLimiterWritesOnceAndAFailedReadIsShownWithoutWritingZeros) {
  serve(15);
  script_bandwidth();
  EXPECT_EQ(show([&](ui::PropertySheet& sheet) {
              auto& page = sheet.page(0);
              EXPECT_EQ(page.template_id(), IDD_SIP_LIMITER);
              EXPECT_EQ(page.text(IDC_LIM_BANDWIDTH), "800");
              EXPECT_EQ(page.text(IDC_LIM_MOST), "8");
              page.type(IDC_LIM_BANDWIDTH, "2000");
              page.click(IDC_LIM_CALCULATE);
              EXPECT_EQ(page.text(IDC_LIM_LEAST), "10");
              EXPECT_EQ(page.text(IDC_LIM_MOST), "20");
              page.click(IDC_LIM_TIE_LINES);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(written_limit.size(), 1u);
  EXPECT_EQ(written_limit[0].bandbreite, 2000u);
  EXPECT_EQ(written_limit[0].bwtieline, 1u);
  EXPECT_EQ(written_limit[0].maxsipconn, 20u);

  // A refused read, and one that succeeds without a record (never read through), are shown and
  // write nothing.
  written_limit.clear();
  // Two ways of getting no limit: the call fails with an error text, or it succeeds without a
  // record. In both the box stays empty and OK closes the sheet, but no write may follow, since it
  // would replace the stored limit with zeros.
  const struct {
    bool refused, empty;
    const char* message;
  } reads[] = {{true, false, "bandwidth read refused"}, {false, true, ""}};
  for (const auto& read : reads) {
    SCOPED_TRACE(read.message);
    fail_limit_read = read.refused;
    answer_no_limit = read.empty;
    host.expect_message(read.message, ui::IDOK);
    EXPECT_EQ(show([&](ui::PropertySheet& sheet) {
                EXPECT_EQ(sheet.page(0).text(IDC_LIM_BANDWIDTH), "");
                EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
              }),
              S_OK);
    EXPECT_TRUE(written_limit.empty());
  }
}
