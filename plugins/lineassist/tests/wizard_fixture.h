// The line wizard's test fixture: an online system whose fake server holds free lines, two
// trunk groups and serves every call the wizard makes, recording what it was sent.
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "wizard.h"

namespace lineassist_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;
namespace com = platform::com;
using frvlineassist::CXltgWizSheet;
using frvlineassist::WizardData;

// The fake's general failure answer: besides a line creation told to fail, reading a line or trunk
// group with an unknown id returns it, and tests compare against it to see that a failure reaches
// the caller unchanged.
inline constexpr HRESULT E_WRITE = static_cast<HRESULT>(0x80040311);

// `annr` and `knr` are the port and the channel on it. Every line sits on module 40, so
// `bginfo2_get` answers `module_type` for it rather than the fixed type of module 41.
inline vs_xltginfo_t line(uint32_t id, unsigned annr, unsigned knr) {
  vs_xltginfo_t r{};
  r.xltgid = id_of(id);
  r.bgid = id_of(40);
  r.annr = annr;
  r.knr = knr;
  r.xltgtyp = VS_XLTGTYP_S0AS;
  r.rea = {1, 4, annr};
  return r;
}

inline vs_bndlinfo2_t group(uint32_t id, unsigned number) {
  vs_bndlinfo2_t r{};
  r.bndlid = id_of(id);
  r.bndlnr = number;
  r.xltgtyp = VS_XLTGTYP_S0AS;
  r.antyp = VS_ANTYP_AS;
  return r;
}

// The server's handlers capture `this` and read the members when they are called, not when
// `online()` runs. A test may therefore change `module_type`, `free_lines` or `check_flags`
// afterwards, even while the sheet is open. The recorded vectors and `creates` are not cleared by
// `online()`, `SetUp()` or `TearDown()`.
class WizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();  // the wizard's marks, never the user's hive
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvlineassist::module_resources());
  }
  // The registration goes before the server it was made from, and the base fixture is torn down
  // last. Some tests call this and `SetUp()` again inside a loop, so each pointer has to be reset
  // here rather than left to the destructor.
  void TearDown() override {
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // Lets a caller run sheets without the scripted host while the wizard's resources stay loaded.
  // The later reset in `TearDown()` then finds an empty pointer and does nothing.
  void release_host() { scope_.reset(); }

  // An online system whose server answers ITelvo..ITelvo<chain> and serves the wizard's calls.
  void online(int chain = 10) {
    TelvoAnswers a;
    a.chain = chain;
    // A second `online()` in one test brings a new server, so `writes()` starts from an empty call
    // list.
    server_ = make_fake<FakeTelvo>(a);
    system_ = make_online(6, 2);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    FakeTelvo& s = *server_.get();
    s.answer<&ITelvo::OpenSession>(S_OK);
    s.answer<&ITelvo5::OpenSession2>(S_OK);
    s.answer<&ITelvo13::OpenSession3>(S_OK);
    s.answer<&ITelvo::CloseSession>(S_OK);
    // The filter is only recorded, not applied: every search restarts at the first free line. Two
    // ports added to one wizard thus find the same lines twice.
    s.on<&ITelvo::xltgsearch_begin>([this](vs_xltgsearchfilter_t* filter, vs_cookie_t** out) {
      filters.push_back(*filter);
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    // Hands out at most `arg->n` lines and moves the cursor on. With three free lines and `n` = 2,
    // the calls answer 2, 1 and then 0 lines.
    s.on<&ITelvo::xltgsearch_next>([this](vs_xltgsearch_next_arg_t* arg, vs_xltgsearchinfolistinfo_t** out) {
      std::vector<vs_xltginfo_t> batch;
      for (; next_ < free_lines.size() && batch.size() < arg->n; ++next_) batch.push_back(free_lines[next_]);
      auto* answer = task_copy(vs_xltgsearchinfolistinfo_t{});
      vs_xltginfolist_t* list = task_list<vs_xltginfolist_t>(batch);
      // The list's fields are copied by value into the answer, so only the outer block is freed;
      // anything they point to now belongs to the answer.
      answer->xltginfolist = *list;
      com::CoTaskMemFree(list);
      answer->n = static_cast<unsigned>(batch.size());
      *out = answer;
      return S_OK;
    });
    s.on<&ITelvo::xltgsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      *out = task_copy(vs_bool_t{});
      return S_OK;
    });
    s.on<&ITelvo3::bginfo2_get>([this](vs_id_t id, vs_bginfo2_t** out) {
      vs_bginfo2_t r{};
      r.bgtyp = number_of(id) == 41 ? VS_BGTYP_WT_A4 : module_type;
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::bndlidlist_get>([this](vs_xltgtyp_t, vs_bndlidlist_t** out) {
      std::vector<vs_id_t> ids;
      for (const auto& g : groups) ids.push_back(g.bndlid);
      *out = task_list<vs_bndlidlist_t>(ids);
      return S_OK;
    });
    s.on<&ITelvo5::bndlinfo2_get>([this](vs_id_t id, vs_bndlinfo2_t** out) {
      for (const auto& g : groups)
        if (frvtools::same_id(g.bndlid, id)) return *out = task_copy(g), S_OK;
      return E_WRITE;
    });
    // Knows only the lines in `stored`, by default ids 11 and 12; asking for 13 is how a test gets
    // a read failure.
    s.on<&ITelvo::xltginfo_get>([this](vs_id_t id, vs_xltginfo_t** out) {
      for (const auto& l : stored)
        if (std::memcmp(&l.xltgid, &id, sizeof id) == 0) {
          *out = task_copy(l);
          return S_OK;
        }
      return E_WRITE;
    });
    s.on<&ITelvo::xltginfo_default>([](vs_id_t bg, unsigned annr, vs_xltgtyp_t type, vs_xltginfo_t** out) {
      vs_xltginfo_t r{};
      r.bgid = bg;
      r.annr = annr;
      // A channel no test line has, so a created line that kept the default instead of its own
      // channel stands out.
      r.knr = 99;
      r.xltgtyp = type;
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::xltg_create>([this](vs_xltginfo_t* in, vs_xltginfo_t** out) {
      // Counting comes before the comparison, so `fail_create_at` is 1-based and its default 0
      // fails nothing. A failed call uses up a number too: with 2, the first line gets id 601, the
      // second fails and is not recorded, and a third would get 603.
      if (++creates == fail_create_at) return E_WRITE;
      vs_xltginfo_t r = *in;
      r.xltgid = id_of(600 + creates);
      created.push_back(r);
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::xltginfo_set>([this](vs_xltginfo_t* in, vs_xltginfo_t** out) {
      set.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    s.on<&ITelvo5::bndl_create2>([](vs_bndlinfo2_t* in, vs_bndlinfo2_t** out) {
      vs_bndlinfo2_t r = *in;
      // Differs from the 701 of `bndl_create`, so the id on lines, codes and MSN entries shows
      // which method created the group.
      r.bndlid = id_of(700);
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::bndl_create>([](vs_bndlinfo_t* in, vs_bndlinfo_t** out) {
      vs_bndlinfo_t r = *in;
      r.bndlid = id_of(701);
      *out = task_copy(r);
      return S_OK;
    });
    // The generic first parameter lets one handler serve four calls with different record types.
    auto ok = [](auto*, vs_bool_t** out) {
      *out = task_copy(vs_bool_t{});
      return S_OK;
    };
    s.on<&ITelvo::belkzinfo_set>(ok);
    s.on<&ITelvo::rbelkzinfo_set>(ok);
    s.on<&ITelvo::bndlinfo_set>(ok);
    s.on<&ITelvo5::bndlinfo2_set>(ok);
    s.on<&ITelvo5::msnziel_create>([this](vs_msnziel_create_arg_t* arg, vs_msnziel_t** out) {
      msn_bundles.push_back(arg->bndlid);
      *out = task_copy(arg->msnziel);
      return S_OK;
    });
    serve_new_groups();
  }

  // What a new trunk group starts from, and what the numbering plan says of a code.
  void serve_new_groups() {
    FakeTelvo& s = *server_.get();
    s.on<&ITelvo::xltgtyplist_get_cand>([this](vs_xltgtyplist_get_cand_arg_t* arg, vs_xltgtyplist_t** out) {
      type_queries.push_back(*arg);
      std::vector<vs_xltgtyp_t> types{VS_XLTGTYP_S0AS};
      // Mask 4 asks for the line type of a new trunk group, so the answer follows the access type.
      // The next line adds a second candidate when a test wants the choice to be ambiguous.
      if (arg->mask == 4) types = {frvlineassist::NewBundleLineType(VS_XLTGTYP_S0AS, arg->antyp)};
      if (arg->mask == 4 && arg->antyp == two_types_for) types.push_back(VS_XLTGTYP_S0FV);
      *out = task_list<vs_xltgtyplist_t>(types);
      return S_OK;
    });
    s.on<&ITelvo6::antyplist_get_cand3>([](vs_antyplist_get_cand3_arg_t*, vs_antyplist_t** out) {
      *out = task_list<vs_antyplist_t>(std::vector<vs_antyp_t>{VS_ANTYP_AS, VS_ANTYP_FV, VS_ANTYP_S0MSN});
      return S_OK;
    });
    s.on<&ITelvo5::bndlinfo2_default>([this](vs_xltgtyp_t type, vs_bndlinfo2_t** out) {
      default_types.push_back(type);
      vs_bndlinfo2_t r{};
      r.xltgtyp = type;
      // The properties page must show this number, which differs from those of the existing
      // groups.
      r.bndlnr = 7;
      r.vkr = VS_VERK_GEH;
      r.durchwahl = VS_TRISTATE_OFF;
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::belkzinfo_default>([](vs_xltgtyp_t, vs_belkzinfo_t** out) {
      vs_belkzinfo_t r{};
      std::memcpy(r.belkz.tlnrnr, "81", 2);
      r.wahlbewmask = 0x10;
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::rbelkzinfo_default>([](vs_xltgtyp_t, vs_rbelkzinfo_t** out) {
      vs_rbelkzinfo_t r{};
      // The same code as the access code default, so a page left untouched has a backward-seizure
      // code that matches the group's new access code.
      std::memcpy(r.rbelkz.tlnrnr, "81", 2);
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_MSNTABELLESIZE_VAL ? 10u : 12u);
      return S_OK;
    });
    s.on<&ITelvo::verkehrsrichtunglist_get_cand>([](vs_xltgtyp_t, vs_verkehrsrichtunglist_t** out) {
      *out = task_list<vs_verkehrsrichtunglist_t>(std::vector<vs_verkehrsrichtung_t>{VS_VERK_GEH, VS_VERK_KOM, VS_VERK_GEH_KOM});
      return S_OK;
    });
    s.on<&ITelvo5::msnziel_check>([this](vs_msnziel_check_arg_t, unsigned** out) {
      *out = task_copy(check_flags);
      return S_OK;
    });
    // Both bits can be set at once. Under a full mask, "55" listed only in `used_numbers` gives 0,
    // "83" listed only in `access_codes` gives 0x80004000, and a code in neither set gives
    // 0x80000000. The handlers below copy this lambda, since it is local to the function.
    auto type_of = [this](const vs_tlnrnr_t& code, unsigned mask) {
      const std::string c = frvtools::record_text(code.tlnrnr);
      unsigned answer = 0;
      if (!used_numbers.contains(c)) answer |= 0x80000000u;
      if (access_codes.contains(c)) answer |= 0x4000u;
      return answer & mask;
    };
    s.on<&ITelvo::rnrtyp_get>([type_of](vs_rnrtyp_get_arg_t arg, unsigned** out) {
      *out = task_copy(type_of(arg.tlnrnr, arg.rnrtypmask));
      return S_OK;
    });
    s.on<&ITelvo10::rnrtyp_get2>([type_of](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      m.rnrtypmask = type_of(arg.tlnrnr, arg.rnrtypmask);
      *out = task_copy(m);
      return S_OK;
    });
  }

  // The names of the calls that write, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    // `bndl_create2` ends in neither suffix, hence the separate prefix test.
    for (const auto& c : server_->calls())
      if (c.name.ends_with("_set") || c.name.ends_with("_create") || c.name.starts_with("bndl_create"))
        out.push_back(c.name);
    return out;
  }

  // Lists every page the sheet holds, including those the current mode and access type skip on the
  // way through.
  static std::vector<int> templates(ui::PropertySheet& sheet) {
    std::vector<int> out;
    for (int i = 0; i < sheet.page_count(); ++i) out.push_back(sheet.page(i).template_id());
    return out;
  }
  static ui::ListControl& list_of(ui::PropertySheet& sheet) { return *sheet.active_page()->ctl(234).list; }
  // Through the pages as a user: the rows `lines` of the line list (set-up only), then row
  // `group` of the trunk-group list, to the completion page.
  static void choose(ui::PropertySheet& sheet, std::vector<int> lines, int group) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    // Assignment mode has no line page, so `lines` may be empty there; in set-up it needs at least
    // one row.
    if (sheet.active_page()->template_id() == frvlineassist::IDD_LINES) {
      ui::ListControl& list = list_of(sheet);
      list.user_select(lines[0]);
      // State and mask are both `LVIS_SELECTED`, which adds the row and leaves the earlier ones
      // selected.
      for (size_t i = 1; i < lines.size(); ++i) list.set_item_state(lines[i], ui::LVIS_SELECTED, ui::LVIS_SELECTED);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    }
    ASSERT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_BNDL_SELECT);
    list_of(sheet).user_select(group);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_COMPLETION);
  }
  // Next may jump over pages, so the loop watches the index, not a number of presses. A refused
  // Next returns through the ASSERT instead of looping forever.
  static void to_completion(ui::PropertySheet& sheet) {
    while (sheet.active_index() + 1 < sheet.page_count()) ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
  }

  com::ComPtr<Ferovan::IFrvXltgWizard> make_wizard() {
    com::ComPtr<Ferovan::IFrvXltgWizard> wizard;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(frvlineassist::CreateXltgWizard(nullptr, Ferovan::IFrvXltgWizard::iid, wizard.put_void()), S_OK);
    return wizard;
  }
  static std::vector<vs_xltginfo_t> lines_of(Ferovan::IFrvXltgWizard* wizard) {
    vs_xltginfo_t* block = nullptr;
    // Starts at a wrong value so that an empty wizard has to write 0 itself. The block must be
    // non-null even then, and the caller frees it.
    uint32_t count = 7;
    EXPECT_EQ(wizard->GetLines(&block, &count), S_OK);
    EXPECT_NE(block, nullptr);
    std::vector<vs_xltginfo_t> out(block, block + count);
    com::CoTaskMemFree(block);
    return out;
  }

  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::vector<vs_xltginfo_t> stored = {line(11, 1, 1), line(12, 1, 2)};
  std::vector<vs_xltginfo_t> created, set;
  std::vector<vs_id_t> msn_bundles;
  std::vector<vs_xltgsearchfilter_t> filters;
  // Two channels of port 1 and one of port 2, enough to tell one row per port from one row per
  // line.
  std::vector<vs_xltginfo_t> free_lines = {line(21, 1, 1), line(22, 1, 2), line(23, 2, 1)};
  std::vector<vs_bndlinfo2_t> groups = {group(101, 1), group(102, 2)};
  vs_bgtyp_t module_type = VS_BGTYP_WT_S04;
  std::vector<vs_xltgtyplist_get_cand_arg_t> type_queries;
  std::vector<vs_xltgtyp_t> default_types;
  vs_antyp_t two_types_for = VS_ANTYP_NONE;  // the access type whose candidates are two line types
  std::set<std::string> used_numbers, access_codes;
  unsigned check_flags = 0x01;  // the system's answer to an MSN entry
  // The search cursor shared by `xltgsearch_begin` and `xltgsearch_next`.
  size_t next_ = 0;
  int creates = 0, fail_create_at = 0;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace lineassist_test
