// The H.323 root and domain folders over a fake service server of an online system: how the
// caches fill, the bounded texts and orders, binding a domain, and the menus with the fake
// dialog and wizard classes, above all the delete of domains with its barring poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/search.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_dialogs.h"
#include "gatekeeper.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using com::S_OK;
// The value of E_ACCESSDENIED. It differs from the E_FAIL and E_INVALIDARG the menus answer by
// themselves, so a test that gets it back knows the server's own error came through.
constexpr HRESULT kRefused = com::make_hresult(0x80070005);
const vs_bool_t kYes = static_cast<vs_bool_t>(1);

// The id as a plain number, for comparing ids and for looking them up in `waiting`.
uint32_t key(const vs_id_t& id) { return frvtools::id_value(id); }

// `text` in a fixed field, all of it (no terminator when it fills the field).
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  // Clearing first leaves zeros behind a short text. Longer text is cut at N, and text of exactly
  // N characters leaves no terminator, which the 64-character names rely on.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// A domain that is neither barred nor restricted; tests change single fields afterwards. The id is
// stored twice, in the record and in its prefix part, and both must agree.
vs_h323dominfo_t domain(uint32_t id, const std::string& name, const std::string& prefix = "81") {
  vs_h323dominfo_t d{};
  d.h323domid = id_of(id);
  fill(d.name.h323domname, name);
  fill(d.h323domprefixinfo.prefix.tlnrnr, prefix);
  d.h323domprefixinfo.h323domid = d.h323domid;
  d.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  d.h323domsperrart = VS_H323DOMSPERRART_NONE;
  // The bytes behind the name: a name read past its 64 characters would show them.
  d.bg.bgid = id_of(0x5A5A5A5A);
  // These two values come back in the module column as "(F: 1/S: 3)".
  d.bg.r = 1;
  d.bg.e = 3;
  d.bg.typ = VS_BGTYP_NONE;
  d.h323domprefixinfo.wahlbewmask = 0x21212121;  // and behind the prefix
  return d;
}

vs_h323tlninfo_t subscriber(uint32_t id, const vs_h323dominfo_t& dom, const std::string& number,
                            const std::string& name = "", vs_btzus_t state = VS_BTZUS_NICHT_GESPERRT) {
  vs_h323tlninfo_t t{};
  t.h323tlnid = id_of(id);
  fill(t.tlnrnr.tlnrnr, number);
  fill(t.name.h323tlnname, name);
  // A copy, not a reference: changing or erasing the entry in `domains` later leaves the
  // subscriber's record, and the domain id the fake search filters by, as they were.
  t.h323dominfo = dom;
  t.status.btzus = state;
  return t;
}

// An online system whose server answers the H.323 calls from `domains` and `subscribers`.
class GatekeeperTest : public CoreTest {
 protected:
  // The store and the option and client state are reset before the system is made, so that options
  // set by an earlier test do not reach this one. The host and module scopes are in place before a
  // test can open a box or load a text.
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    reset_options_cache();
    frvnfclient::testing::reset();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvgatekeeper::module_resources());
    online(10);
  }
  // Takes things down from the outside in: the registration goes before the server whose interface
  // it was given, and the base class comes last.
  void TearDown() override {
    free_items();
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    frvnfclient::testing::reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    FRVOZKRELEASEINFO release{};
    // The release table is indexed from zero, so interface version 10 is entry 9.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    // Dropped explicitly because assigning to the unique_ptr below would construct the new
    // registration before destroying the old one, and both would exist for the same class at once.
    registration_.reset();
    make_server(version);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // The same system served from now on by a server of interface chain `chain`.
  void swap_server(int chain) {
    // system_ is kept, so a folder that has already listed its items keeps them and only later
    // sessions meet the new server. Its call counts start from zero, being those of a new fake.
    registration_.reset();
    make_server(chain);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // Scripts the whole server. The handlers capture the fixture and read its fields when they are
  // called, so a test can change `domains`, `waiting` or the failure switches at any time without
  // building a new server.
  void make_server(int chain) {
    TelvoAnswers a;
    a.chain = chain;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo6::h323domsearch_begin>([this](vs_h323domsearchfilter_t* filter, vs_cookie_t** out) {
      // Fails before anything is allocated or recorded, so domain_search keeps its former value.
      if (fail_search) return com::E_UNEXPECTED;
      domain_search = filter->h323domsearch;
      // Domain and subscriber searches share this one position, which works as long as they do not
      // overlap; each begin starts it again from the front.
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo6::h323domsearch_next>(
        [this](vs_h323domsearch_next_arg_t* arg, vs_h323domsearchinfolistinfo_t** out) {
          std::vector<vs_h323dominfo_t> batch;
          // Hands out at most arg->n records and goes on where the last call stopped. With 51
          // domains and n 50 the batches hold 50, 1 and 0.
          for (; next_ < domains.size() && batch.size() < arg->n; ++next_) batch.push_back(domains[next_]);
          batch_sizes.push_back(batch.size());
          auto* answer = task_copy(vs_h323domsearchinfolistinfo_t{});
          auto* list = task_list<vs_h323dominfolist_t>(batch);
          answer->h323dominfolist = *list;
          // Frees only the list header. The array it pointed to now hangs on the answer and is the
          // caller's to free.
          com::CoTaskMemFree(list);
          answer->n = static_cast<unsigned>(batch.size());
          *out = answer;
          return S_OK;
        });
    server_->on<&ITelvo6::h323domsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(kYes), S_OK; });
    server_->on<&ITelvo6::h323tlnsearch_begin>([this](vs_h323tlnsearchfilter_t* filter, vs_cookie_t** out) {
      subscriber_search = filter->h323tlnsearch;
      // The batches below are filtered by this id, so that a folder asking for the wrong domain
      // would show the wrong rows.
      searched_domain = key(filter->h323domid);
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo6::h323tlnsearch_next>(
        [this](vs_h323tlnsearch_next_arg_t* arg, vs_h323tlnsearchinfolistinfo_t** out) {
          std::vector<vs_h323tlninfo_t> batch;
          // The position also moves past subscribers of other domains, but they do not count
          // towards the batch. For three subscribers of domain 1 and one of domain 2, a search of
          // domain 1 gives three and then none.
          for (; next_ < subscribers.size() && batch.size() < arg->n; ++next_)
            if (key(subscribers[next_].h323dominfo.h323domid) == searched_domain) batch.push_back(subscribers[next_]);
          auto* answer = task_copy(vs_h323tlnsearchinfolistinfo_t{});
          auto* list = task_list<vs_h323tlninfolist_t>(batch);
          answer->h323tlninfolist = *list;
          com::CoTaskMemFree(list);
          answer->n = static_cast<unsigned>(batch.size());
          *out = answer;
          return S_OK;
        });
    server_->on<&ITelvo6::h323tlnsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(kYes), S_OK; });
    // Looks in `domains` and not in the copies inside the subscribers, so erasing a domain there
    // makes this call fail while its subscribers can still be listed.
    server_->on<&ITelvo6::h323dominfo_get>([this](vs_id_t id, vs_h323dominfo_t** out) {
      for (const auto& d : domains)
        if (key(d.h323domid) == key(id)) return *out = task_copy(d), S_OK;
      return com::E_INVALIDARG;
    });
    // Barring: each domain's lock reports an object still waiting for `waiting[id]` polls (-1:
    // for ever); `fail_next` makes lock_next fail.
    server_->on<&ITelvo5::lock_begin>([this](vs_lock_begin_arg_t* arg, vs_cookie_t** out) {
      // Holds the menu to one object per lock request. The fields are copied out because the
      // caller's list need not outlive the call.
      EXPECT_EQ(arg->lockinfolist.vs_lockinfolist_t_len, 1u);
      const vs_lockinfo_t& l = arg->lockinfolist.vs_lockinfolist_t_val[0];
      locked.push_back({arg->btzus, l.obj, key(l.id), l.type});
      // Each domain's poll count starts afresh, so `waiting` is the number of polls for that
      // domain alone.
      polls_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo5::lock_next>([this](vs_lock_next_arg_t*, vs_lockinfolistinfo_t** out) {
      if (fail_next) return kRefused;
      // Answers for the domain barred last. The count check keeps operator[] from adding entries
      // to `waiting` for ids a test did not name.
      const int wait = waiting.count(locked.back().id) ? waiting[locked.back().id] : 0;
      auto* answer = task_copy(vs_lockinfolistinfo_t{});
      // As the service answers: n 1 while objects wait, n 0 with the object done listed.
      if (wait < 0 || polls_++ < wait) {
        answer->n = 1;
      } else {
        answer->lockinfolist.vs_lockinfolist_t_len = 1;
        answer->lockinfolist.vs_lockinfolist_t_val = task_copy(vs_lockinfo_t{});
      }
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo5::lock_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(kYes), S_OK; });
    server_->on<&ITelvo6::h323dom_delete>([this](vs_id_t id) {
      // Both delete handlers use this one id. Zero stands for no refusal, which works because the
      // tests number their records from 1.
      if (key(id) == refuse_delete) return kRefused;
      // Erases from the same vector the searches read, so the size of `domains` afterwards shows
      // what the server really deleted.
      domains.erase(std::remove_if(domains.begin(), domains.end(), [&](auto& d) { return key(d.h323domid) == key(id); }),
                    domains.end());
      return S_OK;
    });
    server_->on<&ITelvo6::h323tln_delete>([this](vs_id_t id) {
      if (key(id) == refuse_delete) return kRefused;
      subscribers.erase(std::remove_if(subscribers.begin(), subscribers.end(),
                                       [&](auto& t) { return key(t.h323tlnid) == key(id); }),
                        subscribers.end());
      return S_OK;
    });
  }

  // The root folder below an absolute list of one item, its caches emptied.
  com::ComPtr<Ferovan::IFrvShellFolder> root() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvgatekeeper::CreateH323Folder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    // The domain cache is reached through CurrentDomains() and not through the folder object, so a
    // new folder could otherwise show what an earlier one had read.
    f->InvalidateContent();
    Initialize(f.get());
    return f;
  }
  // The folder of domain `id`, reached as the user goes: bound from the root's item.
  com::ComPtr<Ferovan::IFrvShellFolder> domain_folder(Ferovan::IFrvShellFolder* from, shell::LPCITEMIDLIST item) {
    // Call this before listing the new folder: list() frees the root's items, and `item` is
    // usually one of them.
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(from->BindToObject(item, nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    return f;
  }
  void Initialize(Ferovan::IFrvShellFolder* f) {
    com::ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    ASSERT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
  }

  void free_items() {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
  }
  HRESULT list(Ferovan::IFrvShellFolder* f, uint32_t flags) {
    // The items of the previous listing are freed first, even if this one then fails. Pointers
    // taken from items_ are therefore good only until the next call, whichever folder it is for.
    free_items();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = f->EnumObjects(0, flags, e.put());
    // A failed listing leaves items_ empty and hands the folder's own error to the test.
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column, int* image = nullptr) {
    char text[260] = {};
    Ferovan::LVITEMA it{};
    // The image is asked for only when the caller wants it, so that plain text checks do not
    // depend on icons.
    it.mask = Ferovan::LVIF_TEXT | (image ? Ferovan::LVIF_IMAGE : 0);
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    // Expects success, so a test of a failing row has to call GetListViewItem itself.
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    if (image) *image = it.iImage;
    return text;
  }
  std::vector<std::string> column(Ferovan::IFrvShellFolder* f, int c) {
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(f, item, c));
    return out;
  }
  // The compare answer's sign.
  static int order(Ferovan::IFrvShellFolder* f, int column, shell::LPCITEMIDLIST a, shell::LPCITEMIDLIST b) {
    // The comparison sits in the low 16 bits and is signed there: 0xFFFF becomes -1. The cast is
    // what keeps "before" from reading as 65535.
    return static_cast<int16_t>(f->CompareIDs(column, a, b) & 0xFFFF);
  }

  com::ComPtr<shell::IContextMenu> menu(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items) {
    com::ComPtr<shell::IContextMenu> m;
    EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid, nullptr,
                               m.put_void()),
              S_OK);
    return m;
  }
  static HRESULT run(shell::IContextMenu* m, const char* verb) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // lpVerb carries either a text or, through make_intresource, a command offset; both kinds of
    // invocation go through here.
    info.lpVerb = verb;
    return m->InvokeCommand(&info);
  }
  HRESULT invoke(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned id) {
    auto m = menu(f, std::move(items));
    // A menu takes offsets and not resource ids, so the base 0x8000 comes off: 32781 becomes
    // offset 13. A menu that could not be made counts as E_FAIL.
    return m ? run(m.get(), shell::make_intresource(id - 0x8000)) : E_FAIL;
  }
  HRESULT background(Ferovan::IFrvShellFolder* f, unsigned id) {
    com::ComPtr<shell::IContextMenu> m;
    // The menu of the folder itself comes from CreateViewObject and not from GetUIObjectOf,
    // because no item is selected.
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, m.put_void());
    if (com::FAILED(hr)) return hr;
    return run(m.get(), shell::make_intresource(id - 0x8000));
  }

  // The events the folders announce, with the tag of the last item of the first list.
  std::vector<std::pair<int32_t, std::string>> events;
  // The returned cookie must go to remove_change_listener before the test ends, since the listener
  // holds a pointer to the fixture.
  uint32_t listen() {
    return shell::add_change_listener([this](int32_t event, uint32_t, const void* item1, const void*) {
      const auto* last = static_cast<shell::LPCITEMIDLIST>(item1);
      // Walks to the last item of the list, stopping where the next size is zero. The folder's own
      // place comes first in an absolute list, and the domain or subscriber last.
      for (auto* next = last; next && shell::item_cb(next); next = shell::next_item(next)) last = next;
      // Skips the two size bytes and takes the three tag characters, "h32" for a domain and "htl"
      // for a subscriber. A null list is noted as an empty text.
      events.emplace_back(event, last ? std::string(reinterpret_cast<const char*>(last) + 2, 3) : "");
    });
  }

  // What one lock_begin asked for, kept as plain values for comparing after the request is gone.
  struct Lock {
    int btzus;
    int obj;
    uint32_t id;
    int type;
  };

  ui::ScriptedHost host;
  std::vector<vs_h323dominfo_t> domains;
  std::vector<vs_h323tlninfo_t> subscribers;
  // Filled by the domain search only. The closing empty batch is recorded as well.
  std::vector<size_t> batch_sizes;
  std::vector<Lock> locked;
  std::map<uint32_t, int> waiting;
  bool fail_next = false;
  bool fail_search = false;
  uint32_t refuse_delete = 0;
  // -1 until a search has begun, so a test can tell "not asked" from a search kind.
  int domain_search = -1;
  int subscriber_search = -1;
  uint32_t searched_domain = 0;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::vector<shell::LPITEMIDLIST> items_;
  size_t next_ = 0;
  int polls_ = 0;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
};

// ---- caches and the root

TEST_F(GatekeeperTest, DomainsAreSearchedInBatchesOfFiftyUntilAnEmptyBatchAndOnlyAsFolders) {
  // One more than a batch holds, so that a caller stopping after the first batch, or after the
  // first short one, would show in batch_sizes.
  for (uint32_t i = 0; i < 51; ++i) domains.push_back(domain(100 + i, "D" + std::to_string(i)));
  auto f = root();
  // Domains are folders themselves. Asked for other items only, the root must answer an empty list
  // without troubling the server.
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(server_->count("h323domsearch_begin"), 0u);

  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(domain_search, VS_H323DOMSEARCH_ALL);
  EXPECT_EQ(batch_sizes, (std::vector<size_t>{50, 1, 0}));
  EXPECT_EQ(server_->count("h323domsearch_end"), 1u);
  ASSERT_EQ(items_.size(), 51u);
  EXPECT_EQ(cell(f.get(), items_[0], 0), "D0");
  EXPECT_EQ(cell(f.get(), items_[50], 0), "D50");
  // The item: cb 10, "h32", version 3, the id; the list ends behind it.
  const auto* bytes = reinterpret_cast<const uint8_t*>(items_[50]);
  // The id is stored low byte first: 150 is 100 + 50, the last domain made above.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12), (std::vector<uint8_t>{10, 0, 'h', '3', '2', 3, 150, 0, 0, 0, 0, 0}));

  // A system without domains: one empty batch, an empty folder that still answers attributes.
  domains.clear();
  batch_sizes.clear();
  // Without this the root would go on showing the 51 domains it has cached.
  f->InvalidateContent();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(batch_sizes, std::vector<size_t>{0});
  // Starts with all bits set, so the exact comparison below also proves that the folder clears the
  // attributes it does not have.
  Ferovan::ULONG attributes = ~0u;
  EXPECT_EQ(f->GetAttributesOf(0, nullptr, &attributes), S_OK);
  EXPECT_EQ(attributes, shell::SFGAO_CANDELETE | shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE);
}

TEST_F(GatekeeperTest, NamesOfSixtyFourCharactersWithoutTerminatorAreShownAndSortedWhole) {
  // 63 equal characters plus one fill the 64-character field exactly. A reader that needs a
  // terminator would run on into the bytes domain() puts behind the name.
  const std::string base(63, 'n');
  domains = {domain(1, base + "b", "1234"), domain(2, base + "a", "12"), domain(3, "Short")};
  auto f = root();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 3u);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{base + "b", base + "a", "Short"}));
  EXPECT_EQ(column(f.get(), 1), (std::vector<std::string>{"1234", "12", "81"}));
  // The 64th character decides; the same order both ways round.
  EXPECT_EQ(order(f.get(), 0, items_[0], items_[1]), 1);
  EXPECT_EQ(order(f.get(), 0, items_[1], items_[0]), -1);
  EXPECT_EQ(order(f.get(), 0, items_[0], items_[0]), 0);
  // The prefix column: "12" is the beginning of "1234" and therefore sorts before it.
  EXPECT_EQ(order(f.get(), 1, items_[1], items_[0]), -1);
  shell::STRRET name{};
  ASSERT_EQ(f->GetDisplayNameOf(items_[0], shell::SHGDN_INFOLDER, &name), S_OK);
  char text[300] = {};
  shell::StrRetToBufA(&name, items_[0], text, sizeof text);
  EXPECT_EQ(std::string(text), base + "b");
}

TEST_F(GatekeeperTest, ModuleAndStateCellsAndTheAnswersForItemsAndColumnsTheRootDoesNotKnow) {
  domains = {domain(1, "Berlin"), domain(2, "Munich")};
  // Only the second domain is restricted, so the state column is checked against one row that
  // shows the text and one that must not.
  domains[1].h323domsperrart = VS_H323DOMSPERRART_EXTERN;
  domains[1].status.btzus = VS_BTZUS_GESPERRT;
  auto f = root();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_NE(cell(f.get(), items_[0], 2).find("(F: 1/S: 3)"), std::string::npos);
  EXPECT_EQ(cell(f.get(), items_[1], 3), "only domain internal traffic");
  EXPECT_NE(cell(f.get(), items_[0], 3), "only domain internal traffic");

  // Well formed but with an id the search did not return. `member` is the opposite case: a known
  // id under the wrong tag.
  shell::LPITEMIDLIST unknown = frvgatekeeper::MakeItem(frvgatekeeper::kDomainTag, id_of(77));
  shell::LPITEMIDLIST member = frvgatekeeper::MakeItem(frvgatekeeper::kSubscriberTag, id_of(1));
  // The columns are 0 to 3, so 4 is the first one missing. Sorting by it is an error, while
  // GetListViewColumn below merely answers S_FALSE, which ends the counting of columns.
  EXPECT_EQ(f->CompareIDs(4, items_[0], items_[1]), E_INVALIDARG);
  EXPECT_EQ(f->CompareIDs(0, items_[0], member), E_INVALIDARG);  // same id, other tag
  EXPECT_EQ(f->CompareIDs(0, items_[0], unknown), E_FAIL);
  shell::STRRET name{};
  EXPECT_EQ(f->GetDisplayNameOf(unknown, shell::SHGDN_INFOLDER, &name), E_INVALIDARG);
  com::ComPtr<shell::IShellFolder> none;
  // The same unknown item is E_INVALIDARG for its name but E_FAIL for binding, and the out pointer
  // must stay null.
  EXPECT_EQ(f->BindToObject(unknown, nullptr, shell::IShellFolder::iid, none.put_void()), E_FAIL);
  EXPECT_FALSE(none);
  Ferovan::LVCOLUMNA c{};
  EXPECT_EQ(f->GetListViewColumn(4, &c), S_FALSE);
  com::CoTaskMemFree(unknown);
  com::CoTaskMemFree(member);
}

TEST_F(GatekeeperTest, AFailedSearchIsShownOnceAndTheNextListingReadsAgain) {
  domains = {domain(1, "Berlin")};
  fail_search = true;
  auto f = root();
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), com::E_UNEXPECTED);
  EXPECT_EQ(host.pending(), 0u);
  // A failed fill must not count as filled, or the next listing would take the empty cache for a
  // system without domains.
  EXPECT_FALSE(frvgatekeeper::CurrentDomains().filled());
  fail_search = false;
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(items_.size(), 1u);
}

// Online folders register for the trunk-group profile once, only when the options ask for it; a
// notification of the profile makes the root read its domains again.
TEST_F(GatekeeperTest, OnlineFoldersListenToTheTrunkGroupProfileWhenTheOptionsAskForIt) {
  domains = {domain(1, "Berlin")};
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  // Made with default options: listing works, but the registered client must not hear from it.
  auto quiet = root();
  ASSERT_EQ(list(quiet.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(client->count("FrvRegisterClient"), 0u);

  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = root();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  // Listed twice on purpose: the registration belongs to the folder's first listing and must not
  // be repeated.
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(client->count("FrvRegisterClient"), 1u);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_BNDL});
  // A profile nobody registered for is turned down and leaves the cache alone. The right one only
  // empties the cache; the domains are read again at the next listing.
  EXPECT_EQ(client->Fire(4), E_INVALIDARG);
  EXPECT_TRUE(frvgatekeeper::CurrentDomains().filled());
  EXPECT_EQ(client->Fire(VS_NOTIFICATIONPROFILE_BNDL), S_OK);
  EXPECT_FALSE(frvgatekeeper::CurrentDomains().filled());
}

// ---- the domain folder

TEST_F(GatekeeperTest, ADomainBindsToItsSubscribersWithNumberNameImageAndOrder) {
  domains = {domain(1, "Berlin", "81"), domain(2, "Munich", "82")};
  const std::string sixteen = "Sixteen-chars-ab";
  // The three states cover the images expected below: the barred one gets image 3, the other two
  // image 2. The subscriber of the second domain must not appear at all.
  subscribers = {subscriber(10, domains[0], "23", sixteen, VS_BTZUS_GESPERRT),
                 subscriber(11, domains[0], "100", "Second", VS_BTZUS_NICHT_GESPERRT),
                 subscriber(12, domains[0], "9", "Third", VS_BTZUS_NONE),
                 subscriber(13, domains[1], "5", "Elsewhere")};
  auto r = root();
  ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto f = domain_folder(r.get(), items_[0]);
  ASSERT_TRUE(f);
  // The mirror image of the root: subscribers are not folders, so asking for folders gives nothing
  // and starts no search.
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(server_->count("h323tlnsearch_begin"), 0u);

  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(subscriber_search, VS_H323TLNSEARCH_DOMAIN);
  EXPECT_EQ(searched_domain, 1u);
  ASSERT_EQ(items_.size(), 3u);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"81-23", "81-100", "81-9"}));
  EXPECT_EQ(column(f.get(), 1), (std::vector<std::string>{sixteen, "Second", "Third"}));
  EXPECT_EQ(column(f.get(), 2), (std::vector<std::string>{"Berlin", "Berlin", "Berlin"}));
  int images[3] = {};
  for (int i = 0; i < 3; ++i) cell(f.get(), items_[static_cast<size_t>(i)], 0, &images[i]);
  EXPECT_EQ(std::vector<int>(images, images + 3), (std::vector<int>{3, 2, 2}));  // barred, free, none
  // The number alone sorts, as text: "100" < "23" < "9".
  EXPECT_EQ(order(f.get(), 0, items_[1], items_[0]), -1);
  // Compared as numbers, 9 would come before 23; as text it comes after.
  EXPECT_EQ(order(f.get(), 0, items_[2], items_[0]), 1);
  EXPECT_EQ(order(f.get(), 1, items_[0], items_[1]), 1);  // "Sixteen..." after "Second"
  EXPECT_EQ(f->CompareIDs(4, items_[0], items_[1]), E_INVALIDARG);
  // Id 10 is also a subscriber's id, so only the tag tells them apart. This folder answers E_FAIL
  // for a foreign tag, where the root answers E_INVALIDARG.
  shell::LPITEMIDLIST dom_item = frvgatekeeper::MakeItem(frvgatekeeper::kDomainTag, id_of(10));
  EXPECT_EQ(f->CompareIDs(0, items_[0], dom_item), E_FAIL);
  com::CoTaskMemFree(dom_item);
  // The row needs its domain's record: once the service no longer has it, the row fails.
  f->InvalidateContent();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  // Erased only after the listing, so that the items exist and it is the drawing of the row that
  // fails.
  domains.erase(domains.begin());
  host.expect_message("", ui::IDOK);
  Ferovan::LVITEMA it{};
  char text[64] = {};
  it.mask = Ferovan::LVIF_TEXT;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  // Called directly because cell() would report the failure as an error of the test.
  EXPECT_EQ(f->GetListViewItem(items_[0], &it, 0), E_FAIL);
}

// ---- deleting domains

TEST_F(GatekeeperTest, DeletingDomainsBarsEachFirstAndPollsOnTheHostClockWithABound) {
  // One row per course the delete can take. The numbers belong together: a waiting count of 3
  // means 4 polls and 3000 ms, and a domain that stays in use costs kMaxLockPolls polls but one
  // pause fewer.
  struct Case {
    const char* what;
    int chain;
    int count;                // domains selected, ids 1..count
    std::map<uint32_t, int> waiting;
    bool fail_next;
    // Zero for none. The refused domain is still barred and polled, so it appears in `locked` but
    // not in `deleted`.
    uint32_t refuse;          // the domain whose delete fails
    HRESULT answer;
    std::vector<uint32_t> locked;  // domains barred, in order
    size_t nexts;
    size_t ends;
    std::vector<uint32_t> deleted;
    // Time on the scripted host's clock, so the long waits cost the test no real time.
    int64_t waited_ms;
    std::vector<std::string> messages;  // parts of the boxes after the question
  } cases[] = {
      {"one domain", 10, 1, {}, false, 0, S_OK, {1}, 1, 1, {1}, 0, {}},
      {"objects still waiting for three polls", 10, 1, {{1, 3}}, false, 0, S_OK, {1}, 4, 1, {1}, 3000, {}},
      {"three, the second delete failing", 10, 3, {}, false, 2, kRefused, {1, 2}, 2, 2, {1}, 0, {""}},
      {"a domain that stays in use", 10, 1, {{1, -1}}, false, 0, Ferovan::kLockPollTimeout, {1},
       static_cast<size_t>(frvgatekeeper::kMaxLockPolls), 1, {},
       1000 * (frvgatekeeper::kMaxLockPolls - 1), {"is still in use"}},
      {"a failing poll", 10, 1, {}, true, 0, kRefused, {1}, 1, 1, {}, 0, {""}},
      {"a server without ITelvo6", 5, 1, {}, false, 0, com::E_NOINTERFACE, {}, 0, 0, {}, 0, {"ITelvo6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds a fresh server for each case: the call counts start at zero, and the version-5 server
    // of one case does not reach the next.
    online(10);
    domains.clear();
    for (int i = 1; i <= c.count; ++i) domains.push_back(domain(static_cast<uint32_t>(i), "Dom" + std::to_string(i)));
    waiting = c.waiting;
    fail_next = c.fail_next;
    refuse_delete = c.refuse;
    locked.clear();
    events.clear();
    auto f = root();
    ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
    // Copies of the pointers only; the items stay owned by items_, which must not be listed again
    // before the command has run.
    std::vector<shell::LPCITEMIDLIST> chosen(items_.begin(), items_.end());
    // Swapped after the listing, because reading the domains already needs ITelvo6; the delete is
    // then the first to miss it.
    if (c.chain != 10) swap_server(c.chain);
    host.expect_message(c.count == 1 ? "Do you really want to delete the H.323 domain 'Dom1'?"
                                     : "Do you really want to delete these 3 H.323 domains?",
                        ui::IDYES);
    // Queued behind the question in the order the boxes appear. A successful delete queues none,
    // so an unexpected box would show.
    for (const std::string& m : c.messages) host.expect_message(m, ui::IDOK);
    const uint32_t cookie = listen();
    const int64_t start = host.clock().now_ms();
    EXPECT_EQ(invoke(f.get(), chosen, frvgatekeeper::ID_DELETE_DOMAINS), c.answer);
    shell::remove_change_listener(cookie);
    EXPECT_EQ(host.pending(), 0u);
    // The wait cursor must be gone on each way out, including the timeout, which returns from the
    // middle of the loop, and the errors, which throw.
    EXPECT_EQ(host.wait_cursor_depth(), 0);
    EXPECT_EQ(host.clock().now_ms() - start, c.waited_ms);
    std::vector<uint32_t> barred;
    for (const Lock& l : locked) {
      EXPECT_EQ(l.btzus, VS_BTZUS_GESPERRT);
      EXPECT_EQ(l.obj, VS_LOCKOBJ_H323DOM);
      EXPECT_EQ(l.type, VS_LOCKTYPE_USUAL);
      barred.push_back(l.id);
    }
    EXPECT_EQ(barred, c.locked);
    EXPECT_EQ(server_->count("lock_next"), c.nexts);
    EXPECT_EQ(server_->count("lock_end"), c.ends);
    // A refused delete was still called. With three domains and the second refused that makes two
    // calls, one for the deleted domain and one for the refused; the third is not reached.
    EXPECT_EQ(server_->count("h323dom_delete"), c.deleted.size() + (c.refuse ? 1u : 0u));
    // The deleted domains leave the server, the container and the view; the others stay.
    EXPECT_EQ(domains.size(), static_cast<size_t>(c.count) - c.deleted.size());
    // The cache must agree with the server after a partial failure too: three domains with one
    // deleted leave two in both.
    EXPECT_EQ(frvgatekeeper::CurrentDomains().size(), static_cast<size_t>(c.count) - c.deleted.size());
    EXPECT_EQ(events.size(), c.deleted.size());
    for (const auto& e : events) EXPECT_EQ(e, (std::pair<int32_t, std::string>{shell::SHCNE_RMDIR, "h32"}));
  }
}

TEST_F(GatekeeperTest, NoToTheQuestionDeletesNothing) {
  domains = {domain(1, "Berlin")};
  subscribers = {subscriber(10, domains[0], "23")};
  auto r = root();
  ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
  // Kept from the root's listing and used up before the subscribers are listed, which frees it.
  auto dom = items_[0];
  host.expect_message("Do you really want to delete the H.323 domain 'Berlin'?", ui::IDNO);
  EXPECT_EQ(invoke(r.get(), {dom}, frvgatekeeper::ID_DELETE_DOMAINS), S_FALSE);
  auto f = domain_folder(r.get(), dom);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  host.expect_message("Do you really want to delete the H.323 subscriber 81-23?", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvgatekeeper::ID_DELETE_SUBSCRIBERS), S_FALSE);
  // The counts are unsigned, so their sum is zero only when each of them is.
  EXPECT_EQ(server_->count("lock_begin") + server_->count("h323dom_delete") + server_->count("h323tln_delete"), 0u);
  EXPECT_EQ(host.pending(), 0u);
}

// ---- the subscriber menu answers what its commands did

TEST_F(GatekeeperTest, SubscriberCommandsAnswerTheirOwnResults) {
  domains = {domain(1, "Berlin")};
  subscribers = {subscriber(10, domains[0], "23"), subscriber(11, domains[0], "24"), subscriber(12, domains[0], "25")};
  auto r = root();
  ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto f = domain_folder(r.get(), items_[0]);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  const uint32_t cookie = listen();
  // The second of two fails: the first is gone, the error is shown, the failure answered.
  refuse_delete = 11;
  host.expect_message("Do you really want to delete the 2 H.323 subscribers?", ui::IDYES);
  host.expect_message("", ui::IDOK);
  // Two of the three subscribers are selected; the third is kept for the commands further down.
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1]}, frvgatekeeper::ID_DELETE_SUBSCRIBERS), kRefused);
  shell::remove_change_listener(cookie);
  EXPECT_EQ(subscribers.size(), 2u);
  // One event for the one deleted subscriber; the refused one must not leave the view.
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{shell::SHCNE_DELETE, "htl"}}));

  // A failed write in the subscriber dialog is answered, and nothing is stored.
  auto dialog = make_fake<FakeH323TlnDialog>();
  FakeClassRegistration registered(FakeH323TlnDialog::clsid, dialog->unknown());
  dialog->answer<&Ferovan::IFrvH323TlnDialog::SetData>(S_OK);
  // The dialog opens and then reports a failure, so the menu must return before GetData and leave
  // the cache untouched.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(E_FAIL);
  EXPECT_EQ(invoke(f.get(), {items_[2]}, frvgatekeeper::ID_SUBSCRIBER_PROPERTIES), E_FAIL);
  EXPECT_EQ(dialog->count("GetData"), 0u);
  auto m = menu(f.get(), {items_[2]});
  // By name the command reaches the same dialog and so the same failure.
  EXPECT_EQ(run(m.get(), "properties"), E_FAIL);
  // Verbs are matched with their case: the table has "delete". No box is queued here, because the
  // refusal comes before the question.
  EXPECT_EQ(run(m.get(), "Delete"), E_INVALIDARG);

  // Without ITelvo6 nothing is deleted, and the user and the caller are told.
  swap_server(5);
  host.expect_message("Do you really want to delete the H.323 subscriber 81-25?", ui::IDYES);
  host.expect_message("ITelvo6", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {items_[2]}, frvgatekeeper::ID_DELETE_SUBSCRIBERS), com::E_NOINTERFACE);
  EXPECT_EQ(server_->count("h323tln_delete"), 0u);
  EXPECT_EQ(host.pending(), 0u);
}

// ---- dialogs, wizards and the menus' shape

TEST_F(GatekeeperTest, TheDomainDialogStoresWhatItReturnedOnlyAfterOk) {
  domains = {domain(1, "Berlin"), domain(2, "Munich")};
  auto f = root();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto dialog = make_fake<FakeH323DomDialog>();
  FakeClassRegistration registered(FakeH323DomDialog::clsid, dialog->unknown());
  std::vector<uint32_t> given;
  dialog->on<&Ferovan::IFrvH323DomDialog::SetData>([&](const vs_h323dominfo_t* records, shell::LPCITEMIDLIST const*,
                                                       uint32_t count) {
    // Notes the ids as the dialog receives them, which proves that records are passed in the order
    // of the selection.
    for (uint32_t i = 0; i < count; ++i) given.push_back(key(records[i].h323domid));
    return S_OK;
  });
  // Returns the second domain under a new name in task memory, which the menu has to free.
  dialog->on<&Ferovan::IFrvH323DomDialog::GetData>([&](vs_h323dominfo_t** out, uint32_t* count) {
    *out = task_copy(domain(2, "Hamburg"));
    *count = 1;
    return S_OK;
  });
  const uint32_t cookie = listen();
  // A cancelled dialog: it has been given its data, but nothing may be fetched, stored or
  // announced.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1]}, frvgatekeeper::ID_PROPERTIES), S_FALSE);
  EXPECT_EQ(given, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(dialog->count("GetData"), 0u);
  EXPECT_TRUE(events.empty());
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  EXPECT_EQ(invoke(f.get(), {items_[1]}, frvgatekeeper::ID_PROPERTIES), S_OK);
  shell::remove_change_listener(cookie);
  // The folder is not listed again, so the new name can only come from the record the menu stored
  // in the cache.
  EXPECT_EQ(cell(f.get(), items_[1], 0), "Hamburg");
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{shell::SHCNE_UPDATEITEM, "h32"}}));
}

TEST_F(GatekeeperTest, TheBackgroundMenusAddWhatTheWizardsMade) {
  domains = {domain(1, "Berlin")};
  auto r = root();
  ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto domain_wizard = make_fake<FakeH323DomWizard>();
  FakeClassRegistration dw(FakeH323DomWizard::clsid, domain_wizard->unknown());
  domain_wizard->answer<&Ferovan::IFrvH323DomWizard::DoModal>(S_FALSE);
  EXPECT_EQ(background(r.get(), frvgatekeeper::ID_NEW_DOMAIN), S_FALSE);
  EXPECT_EQ(frvgatekeeper::CurrentDomains().size(), 1u);
  domain_wizard->answer<&Ferovan::IFrvH323DomWizard::DoModal>(S_OK);
  domain_wizard->on<&Ferovan::IFrvH323DomWizard::GetData>([](vs_h323dominfo_t** out) {
    *out = task_copy(domain(5, "Hamburg"));
    return S_OK;
  });
  uint32_t cookie = listen();
  EXPECT_EQ(background(r.get(), frvgatekeeper::ID_NEW_DOMAIN), S_OK);
  shell::remove_change_listener(cookie);
  // The server still has one domain. The second is in the cache because the wizard's record was
  // added there, without a new search.
  EXPECT_EQ(frvgatekeeper::CurrentDomains().size(), 2u);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{shell::SHCNE_MKDIR, "h32"}}));

  auto f = domain_folder(r.get(), items_[0]);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  auto member_wizard = make_fake<FakeH323TlnWizard>();
  FakeClassRegistration tw(FakeH323TlnWizard::clsid, member_wizard->unknown());
  member_wizard->answer<&Ferovan::IFrvH323TlnWizard::DoModal>(S_OK);
  std::vector<vs_h323tlninfo_t> made;
  member_wizard->on<&Ferovan::IFrvH323TlnWizard::GetData>([&](vs_h323tlninfo_t** out, uint32_t* count) {
    *out = nullptr;
    // An empty result is a null pointer with count 0, which the menu must take as success with
    // nothing to add.
    if (!made.empty()) {
      *out = static_cast<vs_h323tlninfo_t*>(com::CoTaskMemAlloc(sizeof(vs_h323tlninfo_t) * made.size()));
      std::memcpy(static_cast<void*>(*out), made.data(), sizeof(vs_h323tlninfo_t) * made.size());
    }
    *count = static_cast<uint32_t>(made.size());
    return S_OK;
  });
  EXPECT_EQ(background(f.get(), frvgatekeeper::ID_NEW_SUBSCRIBER), S_OK);  // nothing made
  // Drops the event of the new domain, so that the three counted below belong to the three
  // subscribers.
  events.clear();
  made = {subscriber(20, domains[0], "30"), subscriber(21, domains[0], "31"), subscriber(22, domains[0], "32")};
  cookie = listen();
  EXPECT_EQ(background(f.get(), frvgatekeeper::ID_NEW_SUBSCRIBER), S_OK);
  shell::remove_change_listener(cookie);
  EXPECT_EQ(events.size(), 3u);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);  // filled: no new search
  // `subscribers` was left empty in this test, so these rows cannot come from the server.
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"81-30", "81-31", "81-32"}));
}

TEST_F(GatekeeperTest, MenusFollowTheSelectionAndTheirVerbTables) {
  domains = {domain(1, "Berlin"), domain(2, "Munich")};
  subscribers = {subscriber(10, domains[0], "23")};
  auto r = root();
  ASSERT_EQ(list(r.get(), shell::SHCONTF_FOLDERS), S_OK);
  struct Case {
    size_t selected;
    uint32_t flags;
    unsigned default_id;  // 0: none
  } cases[] = {{1, shell::CMF_EXPLORE, frvgatekeeper::ID_EXPLORE}, {1, 0, frvgatekeeper::ID_OPEN}, {2, 0, 0}};
  // One domain opens with Explore or Open as its default, depending on the flag; two domains have
  // both commands in the menu but no default.
  for (const Case& c : cases) {
    auto m = menu(r.get(), std::vector<shell::LPCITEMIDLIST>(items_.begin(), items_.begin() + c.selected));
    ui::Menu shown;
    ASSERT_TRUE(com::SUCCEEDED(m->QueryContextMenu(shown, 0, 100, 200, c.flags)));
    ASSERT_NE(shown.find(100 + frvgatekeeper::ID_DELETE_DOMAINS - 0x8000), nullptr);
    for (unsigned id : {frvgatekeeper::ID_EXPLORE, frvgatekeeper::ID_OPEN})
      EXPECT_EQ(shown.find(100 + id - 0x8000)->is_default, id == c.default_id) << c.selected << " " << id;
  }
  auto m = menu(r.get(), {items_[0]});
  // The domain dialog is reached by id only, as its verb table has no "properties".
  EXPECT_EQ(run(m.get(), "properties"), E_INVALIDARG);
  EXPECT_EQ(run(m.get(), "Delete"), E_INVALIDARG);
  char text[64] = {};
  EXPECT_EQ(m->GetCommandString(10, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), E_INVALIDARG);
  // Offsets, not menu positions: 13 is the delete command and has a help text, while 10 above has
  // none.
  EXPECT_EQ(m->GetCommandString(13, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Deletes the selection.");

  auto f = domain_folder(r.get(), items_[0]);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  auto sm = menu(f.get(), {items_[0]});
  ui::Menu none;
  // Asked for the default alone, the subscriber menu succeeds and adds nothing.
  EXPECT_EQ(sm->QueryContextMenu(none, 0, 100, 200, shell::CMF_DEFAULTONLY), S_OK);
  EXPECT_EQ(none.count(), 0u);
  EXPECT_EQ(sm->GetCommandString(5, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), E_INVALIDARG);
  // Here "properties" is a verb, at offset 6, unlike in the domain menu.
  EXPECT_EQ(sm->GetCommandString(6, shell::GCS_VERBA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "properties");
  com::ComPtr<shell::IExtractIconA> icon;
  // Subscribers offer no icon object; their images come with the list-view cells instead.
  EXPECT_EQ(f->GetUIObjectOf(0, 1, const_cast<shell::LPCITEMIDLIST*>(&items_[0]), shell::IExtractIconA::iid, nullptr,
                             icon.put_void()),
            com::E_NOINTERFACE);
}

}  // namespace
