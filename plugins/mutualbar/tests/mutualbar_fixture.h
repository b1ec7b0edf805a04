// Common set-up of the group-barring tests: an online system of interface version 10 whose
// FakeTelvo keeps the barring groups, the group-barring members, the DDI barring subscribers and
// the speed-dial numbers, logs every write in order and fails the writes a test names. The
// group-barring dialog class is registered in process, so the folder opens the real dialog.
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "didbardlg.h"
#include "digitgroupsdlg.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/online_system.h"
#include "mutualbar.h"
#include "mutualbardlg.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace mutualbar_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;

// The struct starts zeroed, so a text shorter than the field leaves zero bytes behind it, which
// text_of needs to find the end.
inline vs_tlnrnr_t number(const char* text) {
  vs_tlnrnr_t n{};
  put(n.tlnrnr, text);
  return n;
}
// A number of four characters fills the field without a terminating zero, so the length is
// bounded: "1234" reads back whole, while "20" stops at its first zero byte.
inline std::string text_of(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, 4)); }

// The digit-evaluation group zbg tells apart two members with the same call number. grnr is taken
// unchecked, so a test can place a member outside 1..15, for example in group 20.
inline vs_ggatlninfo_t member(const char* call, const char* name, uint32_t grnr, uint32_t zbg = 1) {
  vs_ggatlninfo_t m{};
  m.grnr = grnr;
  m.tlnrnr = number(call);
  put(m.name.tlnname, name);
  m.ggatlntyp.ggatlntypex = VS_GGATLNTYPEX_NONE;
  m.zifbewgrp = static_cast<vs_ziffbewertgrp_t>(zbg);
  return m;
}

inline vs_dwsptlninfo_t subscriber(const char* call, const char* name, uint32_t grnr) {
  vs_dwsptlninfo_t s{};
  s.grnr = grnr;
  s.tlnrnr = number(call);
  put(s.name.tlnname, name);
  return s;
}

// An empty string stands for a missing number and shows up in the write log as nothing before the
// ">", as in "1:6:>11".
inline vs_rnrzbginfo_t numbers(uint32_t id, const char* internal, const char* exchange, const char* tie) {
  vs_rnrzbginfo_t r{};
  r.internid = id_of(id);
  r.intern1rnr = number(internal);
  r.amtrnr = number(exchange);
  r.fvrnr = number(tie);
  return r;
}

// The 15 groups in ascending order, each barred against nobody.
inline std::vector<vs_ggainfo_t> open_groups() {
  std::vector<vs_ggainfo_t> out;
  // A set bit means "not barred" and its position is the other group's number. Barring a group
  // against group 5 therefore clears 1u << 5 in its mask.
  for (uint32_t g = 1; g <= 15; ++g) out.push_back({g, 0xFFFFFFFFu});
  return out;
}

// One batch of a search: the records from the cursor's count on, at most n, and the cursor
// counting them.
template <class Info, class T>
Info* batch(const std::vector<T>& all, const vs_cookie_t& cursor, unsigned n) {
  // The cursor is one byte holding the count already delivered; the empty cookie of a search's
  // begin call means 0. The unsigned char keeps counts from 128 on from turning negative, and one
  // byte limits a list to 255 records.
  const size_t at = cursor.cookie.cookie_len ? static_cast<unsigned char>(cursor.cookie.cookie_val[0]) : 0;
  // The inner min keeps the subtraction from wrapping below zero. With 25 records and n = 10 the
  // cursors 0, 10, 20 and 25 give batches of 10, 10, 5 and 0.
  const size_t count = std::min<size_t>(n, all.size() - std::min(at, all.size()));
  auto* answer = task_copy(Info{});
  // The binding goes by position, so one template serves each answer type that has a cookie
  // followed by a list, whatever the list member is called.
  auto& [cookie, list] = *answer;
  auto* block = task_list<std::remove_reference_t<decltype(list)>>(
      std::vector<T>(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + count)));
  // The list head is copied shallowly: the element array now belongs to the answer, and just the
  // emptied outer block is freed.
  list = *block;
  com::CoTaskMemFree(block);
  cookie.cookie.cookie_len = 1;
  cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
  cookie.cookie.cookie_val[0] = static_cast<char>(at + count);
  return answer;
}

// Holds the fake server's data, the writes it logged and the failures it is told to produce. SetUp
// prepares the host and the registry but no system: a derived fixture calls online() itself before
// it opens a dialog.
class MutualBarTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    com::register_class_override(kDialogClass);
  }
  // The system goes first, then the remaining references to its parts, then the host scope, so
  // that the scripted host is still in place while the system ends.
  void TearDown() override {
    com::unregister_class_override(kDialogClass);
    online_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  // The handlers capture this and read the fields at call time, so a test may change the records
  // or the failing sets after online(), even while a sheet is open.
  void online() {
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    server_->on<&ITelvo::ggainfolist_get>([this](vs_ggainfolist_t** out) {
      if (fail_reads) return com::E_FAIL;
      *out = task_list<vs_ggainfolist_t>(groups);
      return S_OK;
    });
    server_->on<&ITelvo::ggainfo_set>([this](vs_ggainfo_t* in, vs_ggainfo_t** out) {
      // The refusal comes before the log and the update, so a failed write leaves no trace in
      // group_writes or groups.
      if (failing.count(in->gr)) return com::E_FAIL;
      group_writes.push_back(*in);
      for (auto& g : groups)
        if (g.gr == in->gr) g = *in;
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&ITelvo::ggatlnsearch_begin>([](vs_ggatlnsearchfilter_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo::ggatlnsearch_next>([this](vs_ggatlnsearch_next_arg_t* arg, vs_ggatlninfolistinfo_t** out) {
      *out = batch<vs_ggatlninfolistinfo_t>(members, arg->cookie, arg->n);
      return S_OK;
    });
    server_->on<&ITelvo::ggatlnsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo::ggatlninfo_set>([this](vs_ggatlninfo_t* in, vs_bool_t** out) {
      // The write is logged but members stays as it was, so a later search still delivers the old
      // group.
      member_writes.push_back(*in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo2::dwsptlnsearch_begin>([](vs_dwsptlnsearchfilter_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo2::dwsptlnsearch_next>([this](vs_dwsptlnsearch_next_arg_t* arg, vs_dwsptlninfolistinfo_t** out) {
      *out = batch<vs_dwsptlninfolistinfo_t>(subscribers, arg->cookie, arg->n);
      // Logs the size of each batch delivered, the empty last one included, so a test can check
      // how the search was paged.
      batch_sizes.push_back((*out)->dwsptlninfolist.vs_dwsptlninfolist_t_len);
      return S_OK;
    });
    server_->on<&ITelvo2::dwsptlnsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo2::dwsptlninfo_set>([this](vs_dwsptlninfo_t* in, vs_bool_t** out) {
      if (failing_numbers.count(text_of(in->tlnrnr))) return com::E_FAIL;
      // The log entry reads call number, "=", new group: moving 107 to group 2 gives "107=2".
      subscriber_writes.push_back(text_of(in->tlnrnr) + "=" + std::to_string(in->grnr));
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::rnrzbginfo_set>([this](vs_rnrzbginfo_set_arg_t* in, vs_bool_t** out) {
      // The entry reads record id, zbg, old number, ">", new number. Changing the exchange number
      // of record 3 from 520 to 99 gives "3:6:520>99"; a tie-line change carries 7 instead of 6.
      const std::string w = std::to_string(number_of(in->internid)) + ":" + std::to_string(in->zbg) + ":" +
                            text_of(in->oldrnr) + ">" + text_of(in->newrnr);
      if (failing_numbers.count(text_of(in->newrnr))) return com::E_FAIL;
      number_writes.push_back(w);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([this](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      // The answer holds the speed-dial bit if the caller asked for it and the number is in
      // speed_dial; otherwise the mask stays 0.
      if (speed_dial.count(text_of(arg.tlnrnr))) m.rnrtypmask = arg.rnrtypmask & frvdigitgroupsdlg::kSpeedDialType;
      *out = task_copy(m);
      return S_OK;
    });
    // Each system parameter answers the same value, whichever one is asked for.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned int** out) { return *out = task_copy(4u), S_OK; });
    system_ = online_->system;
  }

  // Calls the class's own create function, so the test gets the dialog without going through the
  // class registration.
  com::ComPtr<Ferovan::IFrvGegeneinanderAnrufsperreDialog> barring_dialog() {
    com::ComPtr<Ferovan::IFrvGegeneinanderAnrufsperreDialog> d;
    EXPECT_EQ(frvmutualbardlg::CGGADialog::create(nullptr, Ferovan::IFrvGegeneinanderAnrufsperreDialog::iid,
                                                  d.put_void()),
              S_OK);
    return d;
  }
  com::ComPtr<Ferovan::IFrvDwspDialog> ddi_dialog() {
    com::ComPtr<Ferovan::IFrvDwspDialog> d;
    EXPECT_EQ(frvdidbardlg::CDwspDialog::create(nullptr, Ferovan::IFrvDwspDialog::iid, d.put_void()), S_OK);
    return d;
  }
  com::ComPtr<Ferovan::IFrvZbgDialog> numbers_dialog() {
    com::ComPtr<Ferovan::IFrvZbgDialog> d;
    EXPECT_EQ(frvdigitgroupsdlg::CZbgDialog::create(nullptr, Ferovan::IFrvZbgDialog::iid, d.put_void()), S_OK);
    return d;
  }

  // Leaves the host in place that was there before (uishot's own).
  void release_host() { scope_.reset(); }

  std::vector<vs_ggainfo_t> groups = open_groups();
  std::vector<vs_ggatlninfo_t> members;
  std::vector<vs_dwsptlninfo_t> subscribers;
  std::set<uint32_t> failing;              // groups whose ggainfo_set fails
  std::set<std::string> failing_numbers;   // call numbers whose dwsptlninfo_set / rnrzbginfo_set fails
  std::set<std::string> speed_dial;        // internal numbers that are speed-dial numbers
  bool fail_reads = false;
  // Accepted writes in the order they arrived; refused ones are missing, so the size tells how
  // many got through.
  std::vector<vs_ggainfo_t> group_writes;
  std::vector<vs_ggatlninfo_t> member_writes;
  std::vector<std::string> subscriber_writes, number_writes;
  std::vector<size_t> batch_sizes;

  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  // Declared after host, so it is destroyed before the host it refers to.
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
  // Static, so the same object serves for registering in SetUp and unregistering in TearDown.
  static inline const com::ClassInfo kDialogClass{Ferovan::CLSID_FrvGegeneinanderAnrufsperreDialog, "", "", "",
                                                  "Apartment", &frvmutualbardlg::CGGADialog::create, nullptr};
};

}  // namespace mutualbar_test
