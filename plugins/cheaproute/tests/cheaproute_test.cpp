// The LCR folder, the import and the public-holiday dialog over a fake server that keeps the LCR
// tables of each system apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <algorithm>
#include <string>
#include <vector>

#include "cheaproute.h"
#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "record_values.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

// The LCR tables of one system as the fake server keeps them.
struct Store {
  std::vector<uint32_t> holidays;
  std::vector<vs_lcrprovinfo_t> providers;
  std::vector<vs_lcrarearnrinfo_t> prefixes;       // areas exist while they have a prefix
  std::map<uint32_t, std::string> extra_areas;     // areas without prefixes (time tests)
  std::vector<vs_lcrtimeinfo_t> times;
  uint32_t next_id = 100;
  std::vector<uint32_t> deleted_holidays;

  std::map<uint32_t, std::string> areas() const {
    std::map<uint32_t, std::string> out = extra_areas;
    for (const auto& p : prefixes) out[number_of(p.lcrareaid)] = p.lcrareaname.tlnname;
    return out;
  }
};

vs_lcrprovinfo_t provider(uint32_t id, const char* prefix, const char* name) {
  vs_lcrprovinfo_t p{};
  p.provid = id_of(id);
  put(p.provrnr.tbedialnr, prefix);
  put(p.provname.lcrprovname, name);
  return p;
}
vs_lcrarearnrinfo_t prefix(uint32_t area, const char* number, const char* name) {
  vs_lcrarearnrinfo_t r{};
  r.lcrareaid = id_of(area);
  put(r.lcrarearnr.tbedialnr, number);
  put(r.lcrareaname.tlnname, name);
  return r;
}
vs_lcrtimeinfo_t entry(uint32_t area, uint32_t days, uint32_t time, uint32_t first) {
  vs_lcrtimeinfo_t t{};
  t.lcrtimeareaid = id_of(area);
  t.lcrvaliddays = days;
  t.lcrtime = time;
  t.lcrprovidlist[0] = id_of(first);
  return t;
}

class LcrTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ::setenv("TZ", "UTC", 1);
    tzset();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::lcrholiinfolist_get>([this](vs_lcrholiinfolist_t** out) {
      std::vector<vs_lcrholiinfo_t> v;
      for (uint32_t d : store().holidays) v.push_back({d});
      *out = task_list<vs_lcrholiinfolist_t>(v);
      return S_OK;
    });
    server_->on<&ITelvo::lcrholi_create>([this](vs_lcrholiinfo_t* in, vs_bool_t** out) {
      store().holidays.push_back(in->lcrholidate);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::lcrholi_delete>([this](vs_lcrholiinfo_t* in, vs_bool_t** out) {
      auto& h = store().holidays;
      store().deleted_holidays.push_back(in->lcrholidate);
      auto it = std::find(h.begin(), h.end(), in->lcrholidate);
      if (it == h.end()) return com::E_INVALIDARG;
      h.erase(it);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::lcrprovinfolist_get>([this](vs_lcrprovinfolist_t** out) {
      *out = task_list<vs_lcrprovinfolist_t>(store().providers);
      return S_OK;
    });
    server_->on<&ITelvo::lcrprov_create>([this](vs_lcrprovinfo_t* in, vs_lcrprovinfo_t** out) {
      vs_lcrprovinfo_t p = *in;
      p.provid = id_of(store().next_id++);
      store().providers.push_back(p);
      *out = task_copy(p);
      return S_OK;
    });
    server_->on<&ITelvo::lcrprov_delete>([this](vs_lcrprovinfo_t* in, vs_bool_t** out) {
      auto& v = store().providers;
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return number_of(p.provid) == number_of(in->provid); }), v.end());
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::lcrareaidinfolist_get>([this](vs_lcrareaidinfolist_t** out) {
      std::vector<vs_lcrareaidinfo_t> v;
      for (const auto& [id, name] : store().areas()) {
        vs_lcrareaidinfo_t a{};
        a.lcrareaid = id_of(id);
        put(a.lcrareaname.tlnname, name.c_str());
        v.push_back(a);
      }
      *out = task_list<vs_lcrareaidinfolist_t>(v);
      return S_OK;
    });
    server_->on<&ITelvo::lcrarearnrinfolist_get>([this](vs_id_t* id, vs_lcrarearnrinfolist_t** out) {
      std::vector<vs_lcrarearnrinfo_t> v;
      for (const auto& p : store().prefixes)
        if (number_of(p.lcrareaid) == number_of(*id)) v.push_back(p);
      *out = task_list<vs_lcrarearnrinfolist_t>(v);
      return S_OK;
    });
    server_->on<&ITelvo::lcrarearnr_create>([this](vs_lcrarearnrinfo_t* in, vs_lcrarearnrinfo_t** out) {
      vs_lcrarearnrinfo_t r = *in;
      if (number_of(r.lcrareaid) == 0) r.lcrareaid = id_of(store().next_id++);
      store().prefixes.push_back(r);
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&ITelvo::lcrarearnr_delete>([this](vs_lcrarearnrinfo_t* in, vs_bool_t** out) {
      auto& v = store().prefixes;
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) {
                return std::string(p.lcrarearnr.tbedialnr) == in->lcrarearnr.tbedialnr;
              }),
              v.end());
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::lcrtimeinfolist_get>([this](vs_id_t* id, vs_lcrtimeinfolist_t** out) {
      std::vector<vs_lcrtimeinfo_t> v;
      for (const auto& t : store().times)
        if (number_of(t.lcrtimeareaid) == number_of(*id)) v.push_back(t);
      *out = task_list<vs_lcrtimeinfolist_t>(v);
      return S_OK;
    });
    server_->on<&ITelvo::lcrtime_create>([this](vs_lcrtimeinfo_t* in, vs_bool_t** out) {
      store().times.push_back(*in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    system_a_ = system(2, u"Head office A");
    system_b_ = system(3, u"Head office B");
    use(system_a_.get());
    // Each test's systems start with empty caches (the caches live as long as the module).
    for (uint32_t n : {2u, 3u}) Ferovan::GetSystemContainer<frvcheaproute::CLcrPidlContainer>(test_id(n)).Clear();
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    registration_.reset();
    server_.reset();
    system_a_.reset();
    system_b_.reset();
    scope_.reset();
    ::unsetenv("TZ");
    tzset();
    CoreTest::TearDown();
  }

  ComPtr<FakeSystem> system(uint32_t n, const char16_t* name) {
    auto s = make_fake<FakeSystem>(make_system_info(test_id(n), name, false));
    s->logged_in = true;
    s->connection = make_fake<FakeConnection>();
    s->connection->details = {0xC0A80A14, 0, 4, 0, 47, 0};
    return s;
  }
  void use(FakeSystem* s) {
    FrvSetCurrentSystem(s);
    current_ = s == system_a_.get() ? 0 : 1;
  }
  Store& store() { return stores_[current_]; }

  ComPtr<Ferovan::IFrvShellFolder> folder() {
    ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvcheaproute::CreateLcrFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  HRESULT list(Ferovan::IFrvShellFolder* f) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    ComPtr<shell::IEnumIDList> e;
    HRESULT hr = f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column) {
    char text[400] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    return text;
  }
  std::vector<std::string> row(Ferovan::IFrvShellFolder* f, size_t index) {
    std::vector<std::string> out;
    for (int c = 0; c < 4; ++c) out.push_back(cell(f, items_.at(index), c));
    return out;
  }
  HRESULT invoke(Ferovan::IFrvShellFolder* f, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  std::vector<shell::LPITEMIDLIST> items_;
  Store stores_[2];
  int current_ = 0;
  ComPtr<FakeSystem> system_a_, system_b_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

uint32_t day(int d, int m, int y) { return frvcheaproute::HolidayDate(d, m, y).value(); }

// ---- the import

struct ImportCase {
  const char* name;
  const char* file;  // null: the file does not exist
  const char* refusal;  // part of the message; null: the import runs
  std::vector<uint32_t> holidays;
  std::vector<std::pair<std::string, std::string>> providers;  // prefix, name
  std::vector<std::pair<std::string, std::string>> prefixes;   // number, area name
  // area name, days, time, first provider's prefix ("" for the default provider)
  std::vector<std::tuple<std::string, uint32_t, uint32_t, std::string>> times;
};

TEST_F(LcrTest, TheImportReplacesTheDataOrRefusesTheWholeFile) {
  const ImportCase cases[] = {
      {"dates with the closing blank", "LH d241299 d010100 \n", nullptr, {day(24, 12, 1999), day(1, 1, 2000)}, {}, {}, {}},
      {"a last date that carries the line feed is not read", "LH d241299 d010100\n", nullptr, {day(24, 12, 1999)}, {}, {}, {}},
      {"bars stand for blanks; the line end is no part of a name", "LP p1 e01019 s|Carrier|One\r\n", nullptr, {},
       {{"01019", " Carrier One"}}, {}, {}},
      {"two prefixes of one area and three times",
       "LP p1 e01019 sOne p2 e01013 sTwo \nLZ k5 e089 sNorth k6 e0811 sNorth \n"
       "LR b0 k5 h8 p1 p2 h18 p255 b1 k6 h0 p2 \n",
       nullptr, {}, {{"01019", "One"}, {"01013", "Two"}}, {{"089", "North"}, {"0811", "North"}},
       {{"North", 0x1F, 8 * 3600, "01019"}, {"North", 0x1F, 18 * 3600, ""}, {"North", 0xE0, 0, "01013"}}},
      {"an undefined provider and area", "LZ k5 e089 sNorth \nLR b0 k9 h8 p7 b0 k5 h9 p7 b1 k9 h10 \n", nullptr, {}, {},
       {{"089", "North"}}, {{"", 0x1F, 8 * 3600, ""}, {"North", 0x1F, 9 * 3600, ""}, {"North", 0xE0, 10 * 3600, ""}}},
      {"empty, unknown and bare lines are skipped", "\nXX p1 e1 sA \nLH\nLP \n", nullptr, {}, {}, {}, {}},
      {"a missing file", nullptr, "cannot be read", {}, {}, {}, {}},
      {"a bad date in line 3", "LH d241299 \nLP p1 e01019 sOne \nLH d310299 \n", "Line 3", {}, {}, {}, {}},
      {"a prefix longer than its field", "LZ k1 e0123456789012345678901234 sFar \n", "Line 1", {}, {}, {}, {}},
      {"an area name longer than its field", "LZ k1 e089 sAVeryLongAreaNameX \n", "Line 1", {}, {}, {}, {}},
      {"an hour past the day", "LR b0 k1 h24 p1 \n", "Line 1", {}, {}, {}, {}},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store& s = store();
    s = Store{};
    s.holidays = {day(6, 1, 2020)};
    s.providers = {provider(7, "0100", "Old")};
    s.prefixes = {prefix(8, "030", "Old area")};
    const Store before = s;
    const std::string path = c.file ? write_file("import.lcr", c.file) : dir_ + "/missing.lcr";
    host.expect_file_dialog(path);
    if (c.refusal) host.expect_message(c.refusal, ui::IDOK);
    auto f = folder();
    EXPECT_EQ(invoke(f.get(), "importlcr"), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    if (c.refusal) {
      EXPECT_EQ(s.holidays, before.holidays);
      ASSERT_EQ(s.providers.size(), 1u);
      EXPECT_STREQ(s.providers[0].provname.lcrprovname, "Old");
      EXPECT_EQ(s.prefixes.size(), 1u);
      continue;
    }
    EXPECT_EQ(s.holidays, c.holidays);
    std::vector<std::pair<std::string, std::string>> providers, prefixes;
    for (const auto& p : s.providers) providers.emplace_back(p.provrnr.tbedialnr, p.provname.lcrprovname);
    for (const auto& p : s.prefixes) prefixes.emplace_back(p.lcrarearnr.tbedialnr, p.lcrareaname.tlnname);
    EXPECT_EQ(providers, c.providers);
    EXPECT_EQ(prefixes, c.prefixes);
    if (c.prefixes.size() == 2) {
      EXPECT_EQ(number_of(s.prefixes[0].lcrareaid), number_of(s.prefixes[1].lcrareaid));
    }
    std::vector<std::tuple<std::string, uint32_t, uint32_t, std::string>> times;
    const auto areas = s.areas();
    for (const auto& t : s.times) {
      std::string first;
      for (const auto& p : s.providers)
        if (number_of(p.provid) == number_of(t.lcrprovidlist[0]) && number_of(t.lcrprovidlist[0])) first = p.provrnr.tbedialnr;
      const auto a = areas.find(number_of(t.lcrtimeareaid));
      times.emplace_back(a == areas.end() ? "" : a->second, t.lcrvaliddays, t.lcrtime, first);
      EXPECT_EQ(number_of(t.lcrprovidlist[2]), 0u);
    }
    EXPECT_EQ(times, c.times);
  }
}

// ---- the folder

TEST_F(LcrTest, EntriesShowAreaDaysTimeAndFirstProvider) {
  Store& s = store();
  s.providers = {provider(1, "01019", "Carrier")};
  s.prefixes = {prefix(5, "089", "North")};
  s.times = {entry(5, 0x1F, 27000, 0), entry(5, 0xE0, 3600, 1), entry(5, 127, 0, 9), entry(6, 0x1F, 0, 1)};
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  ASSERT_EQ(items_.size(), 3u) << "area 6 is not listed by the system";
  EXPECT_EQ(row(f.get(), 0), (std::vector<std::string>{"North", "Mon. - Fri.", "07:30", "Default provider"}));
  EXPECT_EQ(row(f.get(), 1), (std::vector<std::string>{"North", "Sat., Sun.", "01:00", "Carrier"}));
  EXPECT_EQ(row(f.get(), 2), (std::vector<std::string>{"North", "", "00:00", ""})) << "every day; a deleted provider";

  // Column 0: the weekend entry first (bit 0 is set only in the weekday mask); others leave the order.
  EXPECT_EQ(static_cast<int16_t>(f->CompareIDs(0, items_[0], items_[1]) & 0xFFFF), 1);
  EXPECT_EQ(static_cast<int16_t>(f->CompareIDs(0, items_[1], items_[0]) & 0xFFFF), -1);
  EXPECT_EQ(f->CompareIDs(2, items_[0], items_[1]) & 0xFFFF, 0);
  EXPECT_EQ(f->CompareIDs(4, items_[0], items_[1]), com::E_INVALIDARG);
  uint8_t foreign[12] = {10, 0, 'L', 'c', 'x', 1, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(f->CompareIDs(0, reinterpret_cast<shell::LPCITEMIDLIST>(foreign), items_[0]), com::E_FAIL);

  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  char verb[32] = {};
  EXPECT_EQ(menu->GetCommandString(2, shell::GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
  EXPECT_STREQ(verb, "importlcr");
}

TEST_F(LcrTest, EachSystemListsItsOwnEntries) {
  stores_[0].prefixes = {prefix(5, "089", "North")};
  stores_[0].times = {entry(5, 0x1F, 8 * 3600, 0)};
  stores_[1].prefixes = {prefix(6, "040", "South")};
  stores_[1].times = {entry(6, 0xE0, 9 * 3600, 0), entry(6, 0x1F, 9 * 3600, 0)};
  auto a = folder();
  ASSERT_EQ(list(a.get()), S_OK);
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_EQ(cell(a.get(), items_[0], 0), "North");
  a.reset();  // the folder keeps its system current while it lives

  use(system_b_.get());
  auto b = folder();
  ASSERT_EQ(list(b.get()), S_OK);
  ASSERT_EQ(items_.size(), 2u);
  for (auto* item : items_) EXPECT_EQ(cell(b.get(), item, 0), "South");
}

TEST_F(LcrTest, KeysStayDistinctBeyondFourThousandEntries) {
  Store& s = store();
  s.prefixes = {prefix(5, "089", "North")};
  for (uint32_t i = 0; i < 5000; ++i) s.times.push_back(entry(5, 0x1F, (i % 1440) * 60, 0));
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  ASSERT_EQ(items_.size(), 5000u);
  std::set<std::string> keys;
  for (auto* item : items_) keys.insert(std::string(reinterpret_cast<const char*>(item) + 6, 4));
  EXPECT_EQ(keys.size(), 5000u);
  EXPECT_EQ(cell(f.get(), items_[4999], 2), "11:19");  // entry 5000: minute 4999 % 1440 = 679
}

// ---- public holidays

TEST_F(LcrTest, HolidaysShowFourDigitYearsAndAreRemovedByTheirStoredValue) {
  Store& s = store();
  s.holidays = {day(1, 1, 2070), day(24, 12, 1999), day(1, 1, 2000)};
  host.virtual_clock().set_wall_time(day(1, 1, 2000) + 3600);
  host.expect_dialog(frvcheaproute::IDD_HOLIDAYS, [&](ui::Dialog& d) {
    const auto& items = d.ctl(frvcheaproute::IDC_HOLI_LIST).items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "24.12.1999");
    EXPECT_EQ(items[1].text, "01.01.2000");
    EXPECT_EQ(items[2].text, "01.01.2070");
    EXPECT_FALSE(d.is_enabled(frvcheaproute::IDC_HOLI_REMOVE));
    // The picker shows today, which is listed: Add writes nothing.
    d.click(frvcheaproute::IDC_HOLI_ADD);
    EXPECT_EQ(server_->count("lcrholi_create"), 0u);
    d.select_items(frvcheaproute::IDC_HOLI_LIST, {0, 2});
    EXPECT_TRUE(d.is_enabled(frvcheaproute::IDC_HOLI_REMOVE));
    d.click(frvcheaproute::IDC_HOLI_REMOVE);
    EXPECT_FALSE(d.is_enabled(frvcheaproute::IDC_HOLI_REMOVE));
    ASSERT_EQ(d.ctl(frvcheaproute::IDC_HOLI_LIST).items.size(), 1u);
    d.set_time(frvcheaproute::IDC_HOLI_DATE, day(3, 10, 2030) + 7200);
    d.click(frvcheaproute::IDC_HOLI_ADD);
    d.click(ui::IDCANCEL);
  });
  auto f = folder();
  EXPECT_EQ(invoke(f.get(), "editholi"), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(s.deleted_holidays, (std::vector<uint32_t>{day(24, 12, 1999), day(1, 1, 2070)}));
  EXPECT_EQ(s.holidays, (std::vector<uint32_t>{day(1, 1, 2000), day(3, 10, 2030)}));
}

}  // namespace
