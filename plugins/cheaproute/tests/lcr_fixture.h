// Common set-up of the LCR tests: two online systems whose LCR tables a fake server keeps apart
// (the one that is current answers), and the host that plays the user.
#pragma once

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
#include "lcr_dialog.h"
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

namespace lcr_test {

using namespace frvtools_test;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

// The LCR tables of one system as the fake server keeps them.
struct Store {
  // Dates in the form day() returns, kept in the order they were added.
  std::vector<uint32_t> holidays;
  std::vector<vs_lcrprovinfo_t> providers;
  std::vector<vs_lcrarearnrinfo_t> prefixes;       // areas exist while they have a prefix
  std::map<uint32_t, std::string> extra_areas;     // areas without prefixes (time tests)
  std::vector<vs_lcrtimeinfo_t> times;
  // One counter serves new providers and new areas: the first of either gets 100, the next 101.
  uint32_t next_id = 100;
  // Filled before the fake looks for the date, so a delete that fails is recorded too.
  std::vector<uint32_t> deleted_holidays;
  bool echo_request = false;  // lcrarearnr_create answers the request (a new area's id left out)
  std::vector<vs_lcrtimeinfo_t> deleted_times;
  // Requests exactly as sent, before a new area gets its id.
  std::vector<vs_lcrarearnrinfo_t> created_prefixes;

  // Builds the areas anew on each call, keyed and ordered by id. The numbers "089" and "0811" of
  // area 5 give one area, and if names differ for one id, the last prefix wins. An area disappears
  // with its last prefix unless extra_areas holds it.
  std::map<uint32_t, std::string> areas() const {
    std::map<uint32_t, std::string> out = extra_areas;
    for (const auto& p : prefixes) out[number_of(p.lcrareaid)] = p.lcrareaname.tlnname;
    return out;
  }
};

// The record is zeroed first, so fields that are not set here have a defined value.
inline vs_lcrprovinfo_t provider(uint32_t id, const char* prefix, const char* name) {
  vs_lcrprovinfo_t p{};
  p.provid = id_of(id);
  put(p.provrnr.tbedialnr, prefix);
  put(p.provname.lcrprovname, name);
  return p;
}
inline vs_lcrarearnrinfo_t prefix(uint32_t area, const char* number, const char* name) {
  vs_lcrarearnrinfo_t r{};
  r.lcrareaid = id_of(area);
  put(r.lcrarearnr.tbedialnr, number);
  put(r.lcrareaname.tlnname, name);
  return r;
}
// `time` counts seconds from midnight, and `days` is a bit mask. Only the first provider slot is
// filled; the others stay 0, which stands for no provider.
inline vs_lcrtimeinfo_t entry(uint32_t area, uint32_t days, uint32_t time, uint32_t first) {
  vs_lcrtimeinfo_t t{};
  t.lcrtimeareaid = id_of(area);
  t.lcrvaliddays = days;
  t.lcrtime = time;
  t.lcrprovidlist[0] = id_of(first);
  return t;
}

// The fake's handlers call store() when they are called, not when they are set. A test can
// therefore fill the tables after SetUp(), and use() switches the answers to the other system
// without new handlers.
class LcrTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ::setenv("TZ", "UTC", 1);
    // The C library reads TZ again here; without it, local times could still follow the zone used
    // before.
    tzset();
    platform::registry::testing::use_memory_store();
    // Options cached by an earlier test would otherwise outlive the registry store they were read
    // from.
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
    // Unlike the other deletes of this fake, this one fails when the entry is missing, which lets
    // a test see how an error is handled.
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
      // The id in the request is ignored. The stored record and the answer both carry the new one,
      // so the caller learns it from the answer.
      p.provid = id_of(store().next_id++);
      store().providers.push_back(p);
      *out = task_copy(p);
      return S_OK;
    });
    // An unknown id removes nothing and still succeeds.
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
      store().created_prefixes.push_back(*in);
      // Id 0 asks for a new area, while any other id adds the number to that area. The area name
      // is not compared, so finding an existing area by its name is the caller's task.
      if (number_of(r.lcrareaid) == 0) r.lcrareaid = id_of(store().next_id++);
      store().prefixes.push_back(r);
      *out = task_copy(store().echo_request ? *in : r);
      return S_OK;
    });
    server_->on<&ITelvo::lcrarearnr_delete>([this](vs_lcrarearnrinfo_t* in, vs_bool_t** out) {
      auto& v = store().prefixes;
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) {
                // The number alone decides, whatever area the request names. The std::string makes
                // this a comparison of texts; two plain char operands would compare addresses.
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
    // An entry is identified by area, days and start time together; its providers are not
    // compared. Deleting 07:30 for one set of days leaves 07:30 for another set in place.
    server_->on<&ITelvo::lcrtime_delete>([this](vs_lcrtimeinfo_t* in, vs_bool_t** out) {
      auto& v = store().times;
      store().deleted_times.push_back(*in);
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& t) {
                return number_of(t.lcrtimeareaid) == number_of(in->lcrtimeareaid) && t.lcrvaliddays == in->lcrvaliddays &&
                       t.lcrtime == in->lcrtime;
              }),
              v.end());
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // Duplicates are accepted, so a test that expects none is checking the dialog and not the
    // fake.
    server_->on<&ITelvo::lcrtime_create>([this](vs_lcrtimeinfo_t* in, vs_bool_t** out) {
      store().times.push_back(*in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    system_a_ = system(2, u"Head office A");
    system_b_ = system(3, u"Head office B");
    // Needs system_a_ to exist, because use() compares against it to choose the store.
    use(system_a_.get());
    // Each test's systems start with empty caches (the caches live as long as the module).
    for (uint32_t n : {2u, 3u}) Ferovan::GetSystemContainer<frvcheaproute::CLcrPidlContainer>(test_id(n)).Clear();
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // The folder opens the real LCR dialog, created in process.
    com::register_class_override(kDialogClass);
  }
  // The registration goes before the server whose interface it was given, and the base class comes
  // last. Resetting the scope is also right after release_host(), when it is already empty.
  void TearDown() override {
    com::unregister_class_override(kDialogClass);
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
  // The current system and the store index must change together, or the fake would answer with the
  // tables of the other system. Any pointer other than system A selects the second store.
  void use(FakeSystem* s) {
    FrvSetCurrentSystem(s);
    current_ = s == system_a_.get() ? 0 : 1;
  }
  // The reference stays with the system that was current at the time of the call; after use() it
  // has to be fetched again.
  Store& store() { return stores_[current_]; }
  // Leaves the host in place that was there before (uishot's own).
  void release_host() { scope_.reset(); }

  ComPtr<Ferovan::IFrvShellFolder> folder() {
    ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvcheaproute::CreateLcrFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // One item and the end mark: the size 6 counts its own two bytes and the four that follow, and
    // the final size of 0 ends the list.
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  // Frees the items of the previous call first, so pointers taken from items_ are valid only until
  // the next list() or TearDown(). After a failure items_ is empty.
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
    // Zeroed, so a folder that writes no text yields an empty string.
    char text[400] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    return text;
  }
  // Needs a list() before it: at() throws for an index that the last listing did not fill.
  std::vector<std::string> row(Ferovan::IFrvShellFolder* f, size_t index) {
    std::vector<std::string> out;
    for (int c = 0; c < 4; ++c) out.push_back(cell(f, items_.at(index), c));
    return out;
  }
  // Runs a command of the folder's background menu by its verb text. The menu is never filled
  // first, so the verb must work without QueryContextMenu.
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
    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  // Owned by the fixture and freed with CoTaskMemFree.
  std::vector<shell::LPITEMIDLIST> items_;
  // Index 0 belongs to system A and index 1 to system B.
  Store stores_[2];
  int current_ = 0;
  ComPtr<FakeSystem> system_a_, system_b_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<FakeClassRegistration> registration_;
  // Static, so the object outlives each single test and the same one is passed when the override
  // is registered and withdrawn.
  static inline const com::ClassInfo kDialogClass{Ferovan::CLSID_Frvcheaproutedlg, "", "", "", "Apartment",
                                                  &frvcheaproutedlg::CLcrDialog::create, nullptr};
};

// The result counts in seconds, so a time of day can be added to it, as in day(1, 6, 2024) + 8 *
// 3600 for eight o'clock.
inline uint32_t day(int d, int m, int y) { return frvcheaproute::HolidayDate(d, m, y).value(); }

}  // namespace lcr_test
