// The DHCP-lease folder over a fake service server of an online system: leases read in batches,
// shown in five columns, sorted by a strict order per column, and the failures of a reading.
#include "ipgrants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/com/test_support.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using namespace frvtools::testing;
using frvipgrants::CDhcpLeasePidl;
using frvipgrants::DhcpLease;

// Drives the folder through its shell interfaces while a fake server answers the lease search from
// the vector `leases_`. A test fills that vector, calls list() to enumerate, and then checks the
// items through cell() and order(). The server's handlers note the batch sizes asked for, the
// number of calls and the cursor the search ended with, so the course of a reading can be checked
// too. `next_` is the server's position and is not put back by a new search: a test that reads
// twice has to reset it.
constexpr com::GUID kSystemId = com::make_guid("5A1D0070-7E57-4D00-8A00-0000000000B1");

// The built MAC text is exactly 16 characters, so the copy fills the field without a NUL: n = 1
// gives "00-1a-2b3c-00-01", n = 256 ends in "01-00". A MAC passed in must have at least 16 bytes.
// Different n up to 65535 give different MACs, which keeps the records apart in the folder's
// cache.
DhcpLease lease(int n, const char* ip, const char* mac = nullptr, uint32_t valid = 0) {
  DhcpLease l{};
  char text[20];
  std::snprintf(text, sizeof text, "00-1a-2b3c-%02x-%02x", (n / 256) & 0xFF, n % 256);
  std::memcpy(l.mac, mac ? mac : text, 16);
  std::snprintf(l.name, sizeof l.name, "Device %d", n);
  l.validuntil = valid;
  // The record starts zeroed and only the text is copied, so a shorter address ends in NULs and
  // one of 16 characters fills the field.
  std::memcpy(l.ipaddr, ip, strnlen(ip, sizeof l.ipaddr));
  l.dhcpaddr1 = static_cast<uint32_t>(n);
  l.dhcpaddr2 = 7;
  return l;
}

class LeaseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry lives in memory and the language is fixed, as the tests compare English titles
    // and must not depend on the machine.
    reg::set_store(reg::make_memory_store());
    ui::set_language(ui::Lang::En);
    system_ = make_fake<FakeSystem>(make_system_info(kSystemId, u"Online", false));
    system_->logged_in = true;
    system_->connection = make_fake<FakeConnection>();
    system_->connection->details = {0xC0A80A14, 0, 6, 2, 1, 0};
    FrvSetCurrentSystem(system_.get());
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, true, true, false});
    server_->answer<&ITelvo::CloseSession>(com::S_OK);
    server_->answer<&ITelvo5::OpenSession2>(com::S_OK);
    server_->answer<&ITelvo13::OpenSession3>(com::S_OK);
    // The handlers look at `leases_` when they are called, so a test may fill the vector after
    // SetUp.
    serve_leases();
    // Registered under the class id the session asks for, so the folder's own session code ends up
    // at the fake server.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    ASSERT_EQ(frvipgrants::CreateDhcpLeaseFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), com::S_OK);
    // The leases are cached per system and the tests share one system id; without this a test
    // could be served the leases of the one before.
    folder_->InvalidateContent();
  }
  // Items go back to the shell allocator first, then the folder is released while its server and
  // system are still in place; the COM state is reset last.
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    folder_.reset();
    registration_.reset();
    reset_current_systems();
    ui::set_language(std::nullopt);
    reg::set_store(nullptr);
    com::testing::reset_com_state();
  }

  // The search over `leases_`: the cursor is one byte, the index of the next lease, and a call
  // with another cursor than the one handed out last fails.
  void serve_leases() {
    server_->on<&ITelvo13::dhcpleasesearch_begin>([](vs_cookie_t** out) {
      *out = cursor_at(0);
      return com::S_OK;
    });
    server_->on<&ITelvo13::dhcpleasesearch_next>(
        [this](vs_cookie_t* cookie, unsigned max, vs_dhcpleasesearchinfo_t** out) {
          // The length is tested before the byte is read. Comparing with `next_` proves that the
          // folder hands back the cursor of the latest batch and not an older one.
          if (cookie->cookie.cookie_len != 1 || cookie->cookie.cookie_val[0] != static_cast<char>(next_))
            return com::E_INVALIDARG;
          ++batches_;
          // With 45 leases and a maximum of 20 this gives 20, 20, 5 and then 0, the empty batch
          // that ends the search.
          const size_t n = std::min<size_t>(max, leases_.size() - next_);
          auto* batch = static_cast<vs_dhcpleasesearchinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_dhcpleasesearchinfo_t)));
          // Zeroing leaves the list pointer null for an empty batch, for which nothing is
          // allocated below.
          std::memset(batch, 0, sizeof *batch);
          batch->dhcpleaseinfolist.vs_dhcpleaseinfolist_t_len = static_cast<u_int>(n);
          if (n) {
            auto* list = static_cast<vs_dhcpleaseinfo_t*>(com::CoTaskMemAlloc(n * sizeof(vs_dhcpleaseinfo_t)));
            std::memcpy(list, leases_.data() + next_, n * sizeof(DhcpLease));
            batch->dhcpleaseinfolist.vs_dhcpleaseinfolist_t_val = list;
          }
          next_ += n;
          // Copying the struct passes its one-byte buffer on to the batch, so only the outer block
          // is freed here; freeing the buffer as well would leave the batch with a dangling
          // pointer.
          vs_cookie_t* c = cursor_at(next_);
          batch->cookie = *c;
          com::CoTaskMemFree(c);
          *out = batch;
          asked_.push_back(max);
          return com::S_OK;
        });
    server_->on<&ITelvo13::dhcpleasesearch_end>([this](vs_cookie_t* cookie) {
      // -1 stands for a cursor of the wrong length, and the initial -2 for a search that was never
      // ended.
      ended_at_ = cookie->cookie.cookie_len == 1 ? cookie->cookie.cookie_val[0] : -1;
      return com::S_OK;
    });
  }
  // Two blocks from the COM allocator, the struct and its byte; whoever receives the cursor has to
  // free both.
  static vs_cookie_t* cursor_at(size_t index) {
    auto* c = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
    c->cookie.cookie_len = 1;
    c->cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c->cookie.cookie_val[0] = static_cast<char>(index);
    return c;
  }

  // Frees the items of the previous listing first, so pointers taken from `items_` do not survive
  // another call. Without a window the folder reports no error on screen, and a failed enumeration
  // leaves `items_` empty.
  HRESULT list(ui::Handle window = 0) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = folder_->EnumObjects(window, shell::SHCONTF_NONFOLDERS, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == com::S_OK) items_.push_back(item);
    return hr;
  }
  // Asks for the text the way a list view does, so the folder's column handling is tested along
  // with the formatting.
  std::string cell(shell::LPCITEMIDLIST item, int column) {
    char text[200] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(folder_->GetListViewItem(item, &it, 0), com::S_OK);
    return text;
  }
  int order(int column, shell::LPCITEMIDLIST a, shell::LPCITEMIDLIST b) {
    HRESULT hr = folder_->CompareIDs(column, a, b);
    EXPECT_TRUE(com::SUCCEEDED(hr)) << std::hex << hr;
    // A comparison result travels in the low 16 bits of a successful HRESULT and is signed: 0xFFFF
    // has to become -1, not 65535.
    return static_cast<int16_t>(hr & 0xFFFF);
  }

  ui::ScriptedHost host_;
  // Declared after host_, so it is destroyed before the host it refers to.
  ui::HostScope scope_{host_};
  com::ComPtr<FakeSystem> system_;
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  std::vector<DhcpLease> leases_;
  size_t next_ = 0;
  int batches_ = 0;
  int ended_at_ = -2;
  std::vector<unsigned> asked_;
  std::vector<shell::LPITEMIDLIST> items_;
};

TEST_F(LeaseFolderTest, LeasesArriveInBatchesOfTwentyAndAllAppear) {
  for (int n = 0; n < 45; ++n) leases_.push_back(lease(n, ("10.0.0." + std::to_string(n + 1)).c_str()));
  ASSERT_EQ(list(), com::S_OK);
  EXPECT_EQ(items_.size(), 45u);
  EXPECT_EQ(asked_, (std::vector<unsigned>{20, 20, 20, 20}));  // 20, 20, 5, then the empty batch
  // The cursor given to the end call is the one from the empty batch, which stands behind the last
  // lease.
  EXPECT_EQ(ended_at_, 45);
  // One session serves all four calls.
  EXPECT_EQ(server_->count("CloseSession"), 1u);

  // A second listing comes from the cache; after InvalidateContent it reads again.
  ASSERT_EQ(list(), com::S_OK);
  EXPECT_EQ(batches_, 4);
  ASSERT_EQ(folder_->InvalidateContent(), com::S_OK);
  // A new search starts with cursor 0; with `next_` still at 45 the first batch would be refused
  // with E_INVALIDARG.
  next_ = 0;
  ASSERT_EQ(list(), com::S_OK);
  EXPECT_EQ(batches_, 8);
}

TEST_F(LeaseFolderTest, AnEmptyFirstBatchEndsTheReading) {
  ASSERT_EQ(list(), com::S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(batches_, 1);
  // The end call is made for an empty search as well, with the cursor at 0.
  EXPECT_EQ(ended_at_, 0);
}

TEST_F(LeaseFolderTest, TheColumnsShowTheLeaseRecord) {
  // 86400 * 365 seconds are the 365 days of 1970, so the date shown is 01/01/71. The MAC is given
  // with colons to show that the folder writes its own separators.
  leases_ = {lease(1, "192.168.1.20", "00:1a:2b3c:4d:5e", 86400 * 365), lease(2, "10.0.0.2")};
  ASSERT_EQ(list(), com::S_OK);
  ASSERT_EQ(items_.size(), 2u);
  EXPECT_EQ(cell(items_[0], 0), "192.168.1.20");
  EXPECT_EQ(cell(items_[0], 1), "01/01/71 00:00:00");
  EXPECT_EQ(cell(items_[0], 2), "Device 1");
  EXPECT_EQ(cell(items_[0], 3), "00-1a-2b-3c-4d-5e");
  EXPECT_EQ(cell(items_[0], 4), "1/7");
  EXPECT_EQ(cell(items_[1], 1), "");  // valid until 0: empty

  char title[64] = {};
  Ferovan::LVCOLUMNA column{};
  column.pszText = title;
  column.cchTextMax = sizeof title;
  ASSERT_EQ(folder_->GetListViewColumn(1, &column), com::S_OK);
  EXPECT_STREQ(title, "Valid until");
  // Column 5 is one past the last; S_FALSE tells the caller that the columns have ended.
  EXPECT_EQ(folder_->GetListViewColumn(5, &column), com::S_FALSE);
  // Each column has the room of the texts it shows (the address and the name keep their 100
  // pixels; the date with its time and the MAC address need more).
  for (int c = 0; c < 5; ++c) {
    ASSERT_EQ(folder_->GetListViewColumn(c, &column), com::S_OK);
    SCOPED_TRACE(title);
    EXPECT_GE(column.cx, 100);
    for (const auto item : items_) EXPECT_GT(column.cx, host_.text_width("default", cell(item, c))) << cell(item, c);
  }

  // Known items have no attributes and no item objects; foreign ones are refused.
  com::ULONG attributes = ~0u;
  shell::LPCITEMIDLIST one[] = {items_[0]};
  EXPECT_EQ(folder_->GetAttributesOf(1, one, &attributes), com::S_OK);
  EXPECT_EQ(attributes, 0u);
  void* menu = nullptr;
  EXPECT_EQ(folder_->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, &menu), com::E_NOINTERFACE);
  // Lease 99 was never listed: its item has the right form but no record. Attributes and name
  // refuse it with E_INVALIDARG, while comparing reaches the record lookup and gives E_FAIL.
  DhcpLease other = lease(99, "1.1.1.1");
  shell::LPITEMIDLIST unknown = CDhcpLeasePidl::Create(other);
  shell::LPCITEMIDLIST foreign[] = {unknown};
  EXPECT_EQ(folder_->GetAttributesOf(1, foreign, &attributes), com::E_INVALIDARG);
  EXPECT_EQ(folder_->CompareIDs(0, unknown, items_[0]), com::E_FAIL);
  shell::STRRET name;
  EXPECT_EQ(folder_->GetDisplayNameOf(unknown, shell::SHGDN_INFOLDER, &name), com::E_INVALIDARG);
  ASSERT_EQ(folder_->GetDisplayNameOf(items_[1], shell::SHGDN_INFOLDER, &name), com::S_OK);
  char text[64];
  ASSERT_EQ(shell::StrRetToBufA(&name, items_[1], text, sizeof text), com::S_OK);
  EXPECT_STREQ(text, "Device 2");
  com::CoTaskMemFree(unknown);
}

// The MAC text is read within its length: a short text shows the pairs it holds, never the
// bytes of the record behind its end.
TEST_F(LeaseFolderTest, MacTextsAreReadWithinTheirLength) {
  // The Z bytes stand behind the NUL and would show up in the result if the text were read too
  // far. The last case ends in half a pair, which is left out.
  struct Case {
    const char bytes[16];
    const char* shown;
  };
  const Case cases[] = {
      {{'0', '0', ':', '1', 'a', ':', '2', 'b', '3', 'c', ':', '4', 'd', ':', '5', 'e'}, "00-1a-2b-3c-4d-5e"},
      {{'0', '0', '-', '1', 'a', 0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}, "00-1a"},
      {{0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}, ""},
      {{'0', '0', '-', '1', 'a', '-', '2', 0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}, "00-1a"},
  };
  for (const Case& c : cases) {
    char mac[16];
    std::memcpy(mac, c.bytes, 16);
    EXPECT_EQ(frvipgrants::MacText(mac), c.shown);
  }
}

// Sorting by address is a strict order: dotted quads by value first, other texts after them by
// their bytes, the same answer in both directions.
TEST_F(LeaseFolderTest, AddressSortingIsAStrictOrder) {
  const char* texts[] = {"10.0.0.1", "9.255.0.1", "fe80::1", "unknown", "256.1.1.1", "10.0.0.1x", "", "1.2.3.4"};
  for (int i = 0; i < 8; ++i) leases_.push_back(lease(i, texts[i]));
  ASSERT_EQ(list(), com::S_OK);
  ASSERT_EQ(items_.size(), 8u);
  // The pairs include each item with itself, where only 0 equals its own negation.
  for (auto* a : items_)
    for (auto* b : items_) EXPECT_EQ(order(0, a, b), -order(0, b, a)) << cell(a, 0) << " / " << cell(b, 0);
  std::vector<shell::LPITEMIDLIST> sorted = items_;
  // A copy of the pointers is sorted: `items_` stays the owner and keeps the listing order the
  // index checks below rely on.
  std::stable_sort(sorted.begin(), sorted.end(), [&](auto a, auto b) { return order(0, a, b) < 0; });
  std::vector<std::string> shown;
  for (auto* item : sorted) shown.push_back(cell(item, 0));
  EXPECT_EQ(shown, (std::vector<std::string>{"1.2.3.4", "9.255.0.1", "10.0.0.1", "", "10.0.0.1x", "256.1.1.1",
                                             "fe80::1", "unknown"}));
  // The other columns: name, MAC, DHCP address pair, valid until.
  EXPECT_EQ(order(2, items_[0], items_[1]), -1);
  EXPECT_EQ(order(3, items_[1], items_[0]), 1);
  EXPECT_EQ(order(4, items_[2], items_[1]), 1);
  // Both leases have the expiry 0, so equal values must compare as 0 even though the items differ.
  EXPECT_EQ(order(1, items_[2], items_[1]), 0);
  EXPECT_EQ(folder_->CompareIDs(5, items_[0], items_[1]), com::E_INVALIDARG);
}

TEST_F(LeaseFolderTest, AFailingReadingIsShownAndFailsTheEnumeration) {
  for (int n = 0; n < 25; ++n) leases_.push_back(lease(n, "10.1.1.1"));
  // Replaces the handler from SetUp, so none of the 25 leases is delivered. The text set on the
  // thread is what the folder is expected to show.
  server_->on<&ITelvo13::dhcpleasesearch_next>([this](vs_cookie_t*, unsigned, vs_dhcpleasesearchinfo_t**) {
    set_thread_error(u"The lease table is busy");
    ++batches_;
    return com::E_FAIL;
  });
  host_.expect_message("The lease table is busy", ui::IDOK);
  EXPECT_EQ(list(/*window=*/1), com::E_FAIL);
  EXPECT_EQ(ended_at_, 0);  // the search is ended all the same
  // Nothing left pending means the scripted message was really shown.
  EXPECT_EQ(host_.pending(), 0u);
  // Without a window nothing is shown.
  EXPECT_EQ(list(), com::E_FAIL);
}

TEST_F(LeaseFolderTest, AServerWithoutTheLeaseInterfaceIsRefused) {
  // The old registration goes before the server is replaced, as the new one uses the same class
  // id.
  registration_.reset();
  server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
  server_->answer<&ITelvo::CloseSession>(com::S_OK);
  server_->answer<&ITelvo5::OpenSession2>(com::S_OK);
  registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  EXPECT_EQ(list(), com::E_NOINTERFACE);
  // The refusal comes from the missing interface, before a search is tried.
  EXPECT_EQ(server_->count("dhcpleasesearch_begin"), 0u);
}

}  // namespace
