// The procedure-code table, folder and sheet as a user meets them, over a FakeTelvo.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/testing/folder_rows.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "procedures.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace procedures_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvprocedures;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

// The rows are listed as non-folders: SHCONTF_FOLDERS alone gives an empty list, which the fill
// test checks, so the other tests ask with both flags.
constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;
// D occurs in the default list alone and E in the numbering plan alone; they give the fill test a
// default without a row and a code without a candidate.
const auto A = static_cast<vs_rnpproz_t>(1), B = static_cast<vs_rnpproz_t>(2), C = static_cast<vs_rnpproz_t>(3),
           D = static_cast<vs_rnpproz_t>(9), E = static_cast<vs_rnpproz_t>(4);

// Puts n into the first four bytes of an otherwise zero record id. key() reads it back the same
// way, so a test can tell by a plain number which record a request named.
vs_id_t id(uint32_t n) {
  vs_id_t out{};
  std::memcpy(out.id, &n, 4);
  return out;
}
uint32_t key(const vs_id_t& v) {
  uint32_t n;
  std::memcpy(&n, v.id, 4);
  return n;
}

// A procedure with its groups, as the candidate and default lists give it.
vs_prozinfo_t info(vs_rnpproz_t typ, const char* code, std::initializer_list<size_t> groups) {
  // The indexes in groups follow the pointer table below, 0 to 6: {0, 4} sets int1 and amt, {0, 6}
  // sets int1 and nachwahl. At most four characters of the code are copied, without a terminator;
  // a shorter code is ended by the zeroes of q.
  vs_prozinfo_t q{};
  std::memcpy(q.rnr.tlnrnr, code, strnlen(code, 4));
  q.typ = typ;
  bool_t* g[] = {&q.int1, &q.int2, &q.int3, &q.int4, &q.amt, &q.fv, &q.nachwahl};
  for (size_t i : groups) *g[i] = 1;
  return q;
}
// A numbering-plan record of a procedure code.
vs_rnpinfo_t plan(vs_rnpproz_t typ, const char* code, uint32_t group, uint32_t record) {
  // The group number does not run like the indexes of info(). In the rows the fill test expects,
  // group 1 lands in the internal cell, 5 in post, 6 in CO and 7 in tie, so a number taken from
  // the other scheme would put the code in the wrong column.
  vs_rnpinfo_t r{};
  std::memcpy(r.rnr.kw, code, strnlen(code, 4));
  r.type = VS_RNPPROZEDUR;
  r.infostruct.proz = typ;
  r.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(group);
  r.rnrid = id(record);
  return r;
}

// Builds a counted list as a service call hands it out: header and array are separate task memory
// blocks, which the receiver has to free one by one.
template <class List, class Value>
List* task_list(const std::vector<Value>& values) {
  auto* list = task_copy(List{});
  // The binding relies on List having exactly two members, the length and then the array pointer,
  // whatever their names are.
  auto& [len, val] = *list;
  len = static_cast<u_int>(values.size());
  // One element more than needed is allocated, so an empty list still has a block of nonzero size
  // behind it.
  val = static_cast<Value*>(com::CoTaskMemAlloc(sizeof(Value) * (values.size() + 1)));
  if (!values.empty()) std::memcpy(static_cast<void*>(val), values.data(), sizeof(Value) * values.size());
  return list;
}

// Runs the folder against a fake server whose answers come from the vectors below. The handlers
// read those members when they are called, so a test fills them after SetUp but before the first
// listing, which loads the table.
class ProceduresTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_sysparam_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    // The handlers use the comma operator: the out pointer is set first, then S_OK is returned.
    server_->on<&ITelvo2::prozlist_cand>([this](vs_prozinfolist_t** out) {
      return *out = task_list<vs_prozinfolist_t>(candidates), S_OK;
    });
    server_->on<&ITelvo2::prozlist_default>([this](vs_prozinfo_t*, vs_prozinfolist_t** out) {
      return *out = task_list<vs_prozinfolist_t>(defaults), S_OK;
    });
    server_->on<&ITelvo::rnpsearch_begin>([](unsigned* filter, vs_cookie_t** out) {
      EXPECT_EQ(*filter, 0x1000u);
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    // The cookie drives a search of two steps. The first call comes with length 0 and gets the
    // whole plan plus a cookie of one byte; the next call brings that byte back and gets an empty
    // batch, which ends the reader's loop.
    server_->on<&ITelvo::rnpsearch_next>([this](vs_rnpsearch_next_arg_t* arg, vs_rnpsearchinfolistinfo_t** out) {
      auto* answer = task_copy(vs_rnpsearchinfolistinfo_t{});
      if (arg->cookie.cookie.cookie_len == 0) {
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
        vs_rnpinfolist_t* list = task_list<vs_rnpinfolist_t>(numbers);
        answer->rnpinfolist = *list;
        // Only the header block is freed. The array it pointed to now belongs to the answer, and
        // the caller frees it there.
        com::CoTaskMemFree(list);
      }
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo::rnpsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned int** out) { return *out = task_copy(4u), S_OK; });
    // Code "00" is offered no group, which the sheet reports as already in use; other codes get
    // the groups in offered.
    server_->on<&ITelvo2::proz_cand>([this](vs_prozinfo_t* in, vs_prozinfo_t** out) {
      const std::string code(in->rnr.tlnrnr, strnlen(in->rnr.tlnrnr, 4));
      vs_prozinfo_t answer = code == "00" ? vs_prozinfo_t{} : offered;
      return *out = task_copy(answer), S_OK;
    });
    server_->on<&ITelvo2::proz_create>([this](vs_proz_t* in, vs_proz_t** out) {
      created.push_back(*in);
      vs_proz_t answer = *in;
      // The size is taken after the push, so the first created code gets id 701. A later change
      // must carry this id, which proves that the sheet took over the server's answer.
      answer.id_int1 = id(700 + static_cast<uint32_t>(created.size()));
      return *out = task_copy(answer), S_OK;
    });
    server_->on<&ITelvo2::proz_set>([this](vs_proz_t* in, vs_proz_t** out) {
      // The request is recorded before the failure is decided, so a refused write counts in
      // changed too.
      changed.push_back(*in);
      if (fail_write) return com::E_FAIL;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo2::proz_delete>([this](vs_proz_t* in, vs_bool_t** out) {
      deleted.push_back(*in);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    system_ = online_->system;
    // The table is reached through a global function and outlives the folder objects. Without this
    // a test would see the rows an earlier one loaded instead of its own vectors.
    CurrentProzContainer().Forget();
  }
  // The two scopes end in reverse order of SetUp and before the base fixture is torn down; left to
  // the destructors they would end after CoreTest::TearDown.
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateProzFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // Item 77 merely gives the folder a position of its own; it is no row of the table.
    LPITEMIDLIST self = MakeProzItem(77);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  // Listing also loads the table, so a test has to call this before it reads entries from
  // CurrentProzContainer().
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f, uint32_t flags = kAll) {
    return frvtools::testing::folder_items(f, flags);
  }
  std::string cell(shell::IShellFolder* f, const Ferovan::CPidl& item, int column) {
    return frvtools::testing::folder_cell(f, item.list(), column);
  }
  // Each row's code, group cells and default as "code|internal|co|tie|post|default|count".
  std::vector<std::string> rows(shell::IShellFolder* f) {
    std::vector<std::string> out;
    for (const auto& item : list(f)) {
      const ProzEntry e = CurrentProzContainer().Get(*ProzKey(item.list()));
      std::string s = CodeOf(e.rnr);
      for (int c = 1; c <= 5; ++c) s += "|" + cell(f, item, c);
      out.push_back(s + "|" + std::to_string(e.count));
    }
    return out;
  }
  ComPtr<shell::IContextMenu> menu_of(shell::IShellFolder* f, const Ferovan::CPidl& item) {
    ComPtr<shell::IContextMenu> menu;
    LPCITEMIDLIST l = item.list();
    EXPECT_EQ(f->GetUIObjectOf(0, 1, &l, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    return menu;
  }
  com::HRESULT invoke(shell::IShellFolder* f, const Ferovan::CPidl& item, unsigned command) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // A command travels as a small number in the pointer field, counted from 0x8000: command
    // 0x8003, for instance, is passed as 3.
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return menu_of(f, item)->InvokeCommand(&info);
  }
  // The standard system: A and B may have codes; A's default is "11".
  void standard() {
    // The three candidates become the rows with keys 0, 1 and 2. A may have codes internally and
    // on CO, B internally and for post, C internally.
    candidates = {info(A, "", {0, 4}), info(B, "", {0, 6}), info(C, "", {0})};
    defaults = {info(A, "11", {0}), info(D, "99", {0})};
  }

  std::vector<vs_prozinfo_t> candidates, defaults;
  std::vector<vs_rnpinfo_t> numbers;
  // Holds int1, amt and nachwahl but not fv, which is why the tie box stays disabled for a typed
  // code.
  vs_prozinfo_t offered = info(A, "", {0, 4, 6});
  std::vector<vs_proz_t> created, changed, deleted;
  bool fail_write = false;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

// ---- the table

TEST_F(ProceduresTest, TheFillJoinsCandidatesDefaultsAndTheNumberingPlan) {
  standard();
  // The first code of a procedure goes into its candidate's row and further codes are appended,
  // hence "a2b" and "41" after C's row. A's two records share one code and so make one row with
  // two cells.
  numbers = {plan(A, "11", 1, 5), plan(A, "11", 6, 6),                    // one code in two groups
             plan(B, "21", 1, 7), plan(B, "a2b", 5, 8),                   // two codes of one procedure
             plan(E, "41", 7, 9),                                         // a procedure without candidates
             plan(C, "31", 9, 10)};                                       // a group outside 1-7
  numbers.push_back(plan(A, "77", 1, 11));
  numbers.back().type = static_cast<vs_rnptype_t>(1);  // no procedure record: ignored
  auto f = folder();
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());
  // A "-" marks a group the procedure may not use, an empty cell one that is allowed but has no
  // code. The cell shows "a2b" as "*2#". C's code in group 9 keeps its row but fills no cell, and
  // D's default makes no row.
  EXPECT_EQ(rows(f.get()), (std::vector<std::string>{
                               "11|11|11|-|-|(11)|1",
                               "21|21|-|-|||3",
                               "31||-|-|-||1",
                               "a2b||-|-|*2#||3",
                               "41|-|-|41|-||3",
                           }));
}

TEST_F(ProceduresTest, UnknownItemsAreRefused) {
  standard();
  auto f = folder();
  list(f.get());
  EXPECT_THROW(CurrentProzContainer().Get(99), NotHeld);
  EXPECT_THROW(CurrentProzContainer().Remove(99), NotHeld);
  LPITEMIDLIST a = MakeProzItem(0), b = MakeProzItem(99);
  // One unknown key is enough for the refusal, though item 0 is held. The container throws, while
  // the folder's interface answers with an error code.
  EXPECT_EQ(f->CompareIDs(0, a, b), com::E_FAIL);
  shell::free_list(a);
  shell::free_list(b);
}

// ---- the menu and Delete

TEST_F(ProceduresTest, TheMenuOffersWhatTheRowAllows) {
  standard();
  numbers = {plan(A, "11", 1, 5), plan(E, "41", 1, 9)};
  auto f = folder();
  const auto items = list(f.get());  // A with code, B and C without, E without candidates
  ASSERT_EQ(items.size(), 4u);
  struct Case {
    size_t row;
    unsigned default_command;
    bool properties, fresh, erase;
  } cases[] = {{0, ID_PROPERTIES, true, true, true}, {1, ID_NEW, false, true, false}, {3, ID_DELETE, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ui::Menu menu;
    // A successful QueryContextMenu may carry a number in its result, so the test asks for
    // SUCCEEDED instead of S_OK. With 1 as the first id, a command appears as 1 + command -
    // 0x8000.
    ASSERT_TRUE(com::SUCCEEDED(menu_of(f.get(), items[c.row])->QueryContextMenu(menu, 0, 1, 100, 0)));
    auto enabled = [&](unsigned command) {
      for (const auto& i : menu.items())
        if (i.id == 1 + command - 0x8000) return !i.grayed;
      // A command that is absent counts the same as a grayed one.
      return false;
    };
    EXPECT_EQ(menu.default_item(), 1 + c.default_command - 0x8000);
    EXPECT_EQ(enabled(ID_PROPERTIES), c.properties);
    EXPECT_EQ(enabled(ID_NEW), c.fresh);
    EXPECT_EQ(enabled(ID_DELETE), c.erase);
  }
}

TEST_F(ProceduresTest, DeleteKeepsTheOnlyCodesRowAndRemovesAFurtherCode) {
  standard();
  numbers = {plan(A, "11", 1, 5), plan(B, "21", 1, 7), plan(B, "22", 1, 8)};
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 4u);  // A 11, B 21, C, B 22
  host.expect_message("11", ui::IDNO);
  // Answering No ends with S_FALSE and sends nothing to the server.
  EXPECT_EQ(invoke(f.get(), items[0], ID_DELETE), com::S_FALSE);
  EXPECT_TRUE(deleted.empty());
  host.expect_message("11", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), items[0], ID_DELETE), S_OK);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(key(deleted[0].id_int1), 5u);
  EXPECT_TRUE(deleted[0].int1);
  // The candidate row keeps key 0 with an empty code and count 0, so that a new code can still be
  // added from it.
  const ProzEntry kept = CurrentProzContainer().Get(0);
  EXPECT_EQ(CodeOf(kept.rnr), "");
  EXPECT_EQ(kept.count, 0u);
  host.expect_message("22", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), items[3], ID_DELETE), S_OK);
  // B's further code had a row of its own, which goes away with its key; the row of "21" stays and
  // shows the lower count.
  EXPECT_THROW(CurrentProzContainer().Get(*ProzKey(items[3].list())), NotHeld);
  EXPECT_EQ(CurrentProzContainer().Get(1).count, 2u);
}

// ---- the sheet

// New: an empty code with the boxes and Standard disabled; a typed code enables the offered
// groups, checked where the procedure may have a code. Apply creates; OK afterwards changes the
// created code instead of creating it a second time.
TEST_F(ProceduresTest, ApplyThenOkInNewModeCreatesOnce) {
  standard();
  auto f = folder();
  const auto items = list(f.get());
  host.expect_sheet("Add new procedure", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_CODE), "");
    EXPECT_FALSE(page.is_enabled(IDC_INTERNAL));
    EXPECT_FALSE(page.is_enabled(IDC_STANDARD));
    // Typing a code makes the page ask proz_cand, whose answer decides which boxes are enabled.
    page.set_text(IDC_CODE, "15");
    EXPECT_TRUE(page.is_enabled(IDC_INTERNAL));
    EXPECT_TRUE(page.is_enabled(IDC_POST));
    EXPECT_FALSE(page.is_enabled(IDC_TIE));
    EXPECT_EQ(page.check_state(IDC_INTERNAL), 1);  // A may have codes internally and on CO
    EXPECT_EQ(page.check_state(IDC_CO), 1);
    // Post is offered for the code, but A's candidate entry lacks it, so the box is enabled and
    // unchecked.
    EXPECT_EQ(page.check_state(IDC_POST), 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    page.set_check(IDC_CO, 0);
    page.set_modified();
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), items[0], ID_NEW), S_OK);
  ASSERT_EQ(created.size(), 1u);
  // Two bytes are compared because the code field need not end in a terminator.
  EXPECT_EQ(std::string(created[0].rnr.tlnrnr, 2), "15");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(key(changed[0].id_int1), 701u);  // the created record's id
  EXPECT_FALSE(changed[0].amt);
  // The plan was empty, so there were three candidate rows before; the created code adds a fourth.
  EXPECT_EQ(list(f.get()).size(), 4u);  // the new row is in the table
}

TEST_F(ProceduresTest, TheSheetRefusesBadCodesAndKeepsItsDataAfterAFailedWrite) {
  standard();
  numbers = {plan(A, "11", 1, 5)};
  auto f = folder();
  const auto items = list(f.get());
  host.expect_sheet("Properties of the procedure", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_CODE), "11");
    EXPECT_TRUE(page.is_enabled(IDC_STANDARD));
    struct Case {
      const char* code;
      // These three are refused before a write: no code, a character that is not allowed, and a
      // code for which the server offers no group.
      const char* message;
    } cases[] = {{"", "missing"}, {"1x", "invalid characters"}, {"00", "already being used"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      page.set_text(IDC_CODE, c.code);
      host.expect_message(c.message, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    }
    page.set_text(IDC_CODE, "12");
    page.set_check(IDC_INTERNAL, 0);
    page.set_check(IDC_CO, 0);
    host.expect_message("No validity", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    // After the refusal the focus is on the first of the group boxes, where the user can put it
    // right.
    EXPECT_EQ(page.focus(), IDC_INTERNAL);
    page.set_check(IDC_INTERNAL, 1);
    fail_write = true;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    fail_write = false;
    // The second OK succeeds without retyping, so the failed write must have left code and boxes
    // as they were.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), items[0], ID_PROPERTIES), S_OK);
  // One failed and one successful write; the four refusals before them sent nothing.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(key(changed[1].id_int1), 5u);
  EXPECT_EQ(CodeOf(CurrentProzContainer().Get(0).rnr), "12");
  EXPECT_TRUE(created.empty());
}

// Change mode writes the code on every OK, an unchanged one too, under the row's ids; the table
// keeps the row as it was.
TEST_F(ProceduresTest, AnUnchangedOkInChangeModeWritesTheCodeOnceMore) {
  standard();
  numbers = {plan(A, "11", 1, 5)};
  auto f = folder();
  const auto items = list(f.get());
  host.expect_sheet("Properties of the procedure", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_CODE), "11");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), items[0], ID_PROPERTIES), S_OK);
  // Exactly one write is expected even though no field was touched.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(std::string(changed[0].rnr.tlnrnr, 2), "11");
  EXPECT_EQ(key(changed[0].id_int1), 5u);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(CodeOf(CurrentProzContainer().Get(0).rnr), "11");
  EXPECT_EQ(list(f.get()).size(), items.size());
}

}  // namespace
}  // namespace procedures_test
