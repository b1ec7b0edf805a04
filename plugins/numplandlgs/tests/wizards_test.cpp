// The numbering-plan wizards over a fake server: the pages the delete wizard shows for what
// depends on a number, the order of its removals and their failures; the change wizard's input,
// check and write; the welcome pages' memory and the permission gate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvnumplandlgs/numplandlgs.h"
#include "frvtools/server_choice.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvnumplandlgs;
using com::S_OK;

// Builds one dependency record with everything else zeroed. The variant goes as a raw byte into
// the first character of the additional number, so variant 10 is one byte of value 10 and not the
// text "10". A test that needs a real additional number there overwrites that field afterwards.
vs_rnpdependenciesinfo_t Dep(vs_rnpdependencies_type_t kind, const char* number = "", int8_t variant = 0,
                             vs_sassuchart_t hunt = static_cast<vs_sassuchart_t>(0)) {
  vs_rnpdependenciesinfo_t d{};
  d.abhaengigkeit = kind;
  put(d.rnprnr.tlnrnr, number);
  d.zusatzrnr.rnr.rnr[0] = static_cast<char>(variant);
  d.sastyp = hunt;
  return d;
}

// Leaves the member list empty; the search handler attaches the fixture's members when it hands
// the group out.
vs_mfsinfo_t Group(const char* master) {
  vs_mfsinfo_t g{};
  put(g.mastertarnr.tlnrnr, master);
  return g;
}

// The fixture is both the fake system's data and its log. The handlers installed by serve()
// capture this and read the fields when they are called, so a test can change deps, groups or the
// failure switches after serve() and reuse the same server for several wizard runs.
class WizardsTest : public CoreTest {
 protected:
  // The memory store takes the values the welcome pages write, and the scope makes host the one
  // that plays the sheets and messages. Both must stand before a wizard is opened.
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
  }
  // The class registration was built on the server's object, so it goes before the server. The
  // base class is torn down last, mirroring SetUp.
  void TearDown() override {
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  // An online system at release table index `release` (9: interface version 10) whose session
  // holds the rights `perm1`.
  void serve(size_t release = 9, uint32_t perm1 = 0xFFFFFFFF) {
    FRVOZKRELEASEINFO info{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(release, info), S_OK);
    // The fake is made with the same answers for each release, so it is the release of the system
    // made next that brings the interface version below 4 for serve(2).
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10});
    system_ = make_online(info.uMajor, info.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    server_->answer<&telvo::ITelvo::OpenSession>(S_OK);
    server_->answer<&telvo::ITelvo5::OpenSession2>(S_OK);
    server_->answer<&telvo::ITelvo::CloseSession>(S_OK);
    // perm1 is captured by value because the handler runs long after serve() has returned.
    server_->on<&telvo::ITelvo8::sessionperminfo_get>([perm1](vs_id_t uid, vs_apptyp_t type, vs_sessionperminfo_t** out) {
      return *out = task_copy(vs_sessionperminfo_t{uid, type, perm1, 0xFFFFFFFF}), S_OK;
    });
    server_->on<&telvo::ITelvo::rnprnr_get>([this](vs_rnpdependencies_arg_t* key, vs_rnprnr_t** out) {
      // The error text is set on the thread together with the failure code; the wizard takes its
      // message from there, which is how a test can expect this exact wording.
      if (fail_get) return frvtools::testing::set_thread_error(u"number unreadable"), com::E_FAIL;
      vs_rnprnr_t r{};
      r.rnrid = key->identifier;
      const uint32_t n = number_of(key->identifier);
      // Identifiers from 100 up read as their own decimal value, so the change tests get distinct
      // numbers; smaller ones, such as the 7 of the delete tests, read as the fixture's number.
      put(r.rnr.tlnrnr, n >= 100 ? std::to_string(n).c_str() : number);
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&telvo::ITelvo::rnpdependencies_get>([this](vs_rnpdependencies_arg_t*, vs_rnpdependenciesinfolist_t** out) {
      *out = task_list<vs_rnpdependenciesinfolist_t>(deps);
      return S_OK;
    });
    server_->on<&telvo::ITelvo4::mfssearch_begin>([this](vs_mfssearchfilter_t* f, vs_cookie_t** out) {
      EXPECT_EQ(f->mfssearchmask, 1u);
      // Each search starts again at the first group, so several wizard runs can share one server.
      next_group_ = 0;
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&telvo::ITelvo4::mfssearch_next>([this](vs_mfssearch_next_arg_t* arg, vs_mfssearchinfolistinfo_t** out) {
      ++nexts;
      std::vector<vs_mfsinfo_t> batch;
      // The position survives between calls, and a batch ends at the size asked for or at the last
      // group. With 23 groups and a size of 10 the calls give 10, 10 and 3; after exactly 10
      // groups the next call gives an empty batch.
      for (; next_group_ < groups.size() && batch.size() < arg->n; ++next_group_) {
        vs_mfsinfo_t g = groups[next_group_];
        // Every group gets the same members, so the number of member keys is the number of groups
        // times the size of members.
        std::vector<vs_mfsta_t> keys = members;
        auto* list = task_list<vs_mfstalist_t>(keys);
        g.mehrfachtalist = *list;
        g.mehrfachtaanzahl = static_cast<unsigned>(keys.size());
        // Frees the outer structure alone, since g now refers to its element array. The group list
        // below is treated alike.
        com::CoTaskMemFree(list);
        batch.push_back(g);
      }
      auto* answer = task_copy(vs_mfssearchinfolistinfo_t{});
      auto* list = task_list<vs_mfsinfolist_t>(batch);
      answer->mfsinfolist = *list;
      com::CoTaskMemFree(list);
      *out = answer;
      return S_OK;
    });
    server_->on<&telvo::ITelvo4::mfssearch_end>([](vs_cookie_t, vs_bool_t** out) {
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&telvo::ITelvo::tainfo_unset>([this](vs_id_t* id, vs_bool_t** out) {
      // Logged before the failure switch is looked at, so a refused attempt appears in calls too.
      calls.push_back("unset " + std::to_string(number_of(*id)));
      if (fail_unset) return frvtools::testing::set_thread_error(u"key refused"), com::E_FAIL;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&telvo::ITelvo::rnprnr_delete>([this](vs_rnpdependencies_arg_t* key, vs_bool_t** out) {
      // The entry reads identifier/kind, for instance "delete 7/2" for key 7. The call itself
      // succeeds even when delete_answer is false, which lets a test tell a refused removal from a
      // failed call.
      calls.push_back("delete " + std::to_string(number_of(key->identifier)) + "/" + std::to_string(key->rnpidtype));
      return *out = task_copy(delete_answer), S_OK;
    });
    server_->on<&telvo::ITelvo10::rnrtyp_get2>([this](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      // At most four characters are read, so a number that fills all four places needs no
      // terminator.
      const std::string n(arg.tlnrnr.tlnrnr, strnlen(arg.tlnrnr.tlnrnr, 4));
      // The count shows whether the wizard asked number by number or had the whole set checked in
      // one call.
      ++type_queries;
      const bool free = std::find(taken.begin(), taken.end(), n) == taken.end();
      return *out = task_copy(vs_rnrtypmask_t{free ? 0x80000000u : 0x1u, 0, 0, 0}), S_OK;
    });
    server_->on<&telvo::ITelvo::rnprnr_set>([this](vs_rnprnr_t* r, vs_bool_t** out) {
      // A refused number is not added to written, so that list holds just the writes that went
      // through.
      if (number_of(r->rnrid) == refuse_write) return frvtools::testing::set_thread_error(u"number refused"), com::E_FAIL;
      written.emplace_back(r->rnr.tlnrnr, strnlen(r->rnr.tlnrnr, 4));
      return *out = task_copy(vs_bool_true), S_OK;
    });
  }

  // DeleteNumber for the entry `id` of `kind` with `script` working the wizard.
  com::HRESULT Delete(vs_rnpidtyp_t kind, uint32_t id, const ui::ScriptedHost::SheetScript& script) {
    com::ComPtr<Ferovan::IFrvRnpDelDialog> dialog;
    EXPECT_EQ(CRnpDelDialog::create(nullptr, Ferovan::IFrvRnpDelDialog::iid, dialog.put_void()), S_OK);
    // ASSERT_ macros cannot be used in a function that returns a value, so a missing dialog is
    // answered with a code that none of the tests expects.
    if (!dialog) return com::E_UNEXPECTED;
    if (script) host.expect_sheet("Delete call number", script);  // the title names the number once a page shows
    const vs_id_t entry = id_of(id);
    const com::HRESULT hr = dialog->DeleteNumber(0, kind, &entry);
    EXPECT_EQ(host.pending(), 0u);
    return hr;
  }
  // Unlike Delete, this one always expects the sheet, so it suits only runs in which the wizard
  // really opens. The position in entries decides which derived number an entry gets.
  com::HRESULT Change(std::vector<uint32_t> entries, const ui::ScriptedHost::SheetScript& script) {
    com::ComPtr<Ferovan::IFrvRnpChangeDialog> dialog;
    EXPECT_EQ(CRnpChangeDialog::create(nullptr, Ferovan::IFrvRnpChangeDialog::iid, dialog.put_void()), S_OK);
    if (!dialog) return com::E_UNEXPECTED;
    host.expect_sheet("Change call numbers wizard", script);
    std::vector<vs_id_t> ids;
    for (uint32_t e : entries) ids.push_back(id_of(e));
    const com::HRESULT hr = dialog->ChangeNumbers(0, static_cast<uint32_t>(ids.size()), ids.data());
    EXPECT_EQ(host.pending(), 0u);
    return hr;
  }
  static std::vector<int> Templates(ui::PropertySheet& w) {
    std::vector<int> t;
    for (int i = 0; i < w.page_count(); ++i) t.push_back(w.page(i).template_id());
    return t;
  }
  // Joins both columns with a bar, so a row without a number ends in "|", as the rows for multiple
  // line keys do.
  static std::vector<std::string> Rows(ui::PropertyPage& page) {
    std::vector<std::string> rows;
    ui::ListControl& list = *page.ctl(IDC_DEL_LIST).list;
    for (int i = 0; i < list.count(); ++i) rows.push_back(list.item_text(i, 0) + "|" + list.item_text(i, 1));
    return rows;
  }
  // Starts from whichever page is active. The assertion leaves the loop when a page refuses Next;
  // without it the index would never advance and the loop would not end. It ends only this helper,
  // and the calling script goes on.
  static void ToLastPage(ui::PropertySheet& w) {
    while (w.active_index() < w.page_count() - 1) ASSERT_TRUE(w.press(ui::SheetButton::Next));
  }

  // Declared before scope_, so it is destroyed after it.
  ui::ScriptedHost host;
  const char* number = "31";
  std::vector<vs_rnpdependenciesinfo_t> deps;
  std::vector<vs_mfsinfo_t> groups;
  std::vector<vs_mfsta_t> members;
  // calls logs attempted removals in order and written the accepted new numbers, while taken is
  // input: the numbers the single check reports as in use.
  std::vector<std::string> calls, taken, written;
  vs_bool_t delete_answer = vs_bool_true;
  bool fail_get = false, fail_unset = false;
  int nexts = 0, type_queries = 0;
  // Identifier of the entry whose write is refused; 0 refuses none of the entries used here.
  uint32_t refuse_write = 0;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;

 private:
  size_t next_group_ = 0;
  std::unique_ptr<ui::HostScope> scope_;
};

// What depends on the number decides the pages between the list and the last page, in a fixed
// order, and the rows of the list.
TEST_F(WizardsTest, TheDependenciesDecideThePagesAndTheRows) {
  serve();
  struct Case {
    const char* name;
    vs_rnpidtyp_t kind;
    std::vector<vs_rnpdependenciesinfo_t> deps;
    std::vector<int> pages;
    std::vector<std::string> rows;
  };
  // The second case gives its records in a different order from the pages, which shows that the
  // page order is fixed. In the third, three records yield no row: the key with 31, the number
  // being deleted itself; the hunt group with the unknown type 7, while type 0 gets the plain
  // name; and the record of kind NONE. The last case shows that a second number is listed for a
  // terminal or a key but not for a plain number.
  const std::vector<Case> cases = {
      {"nothing depends", VS_RNPIDTYP_EG, {}, {IDD_DEL_INTRO, IDD_DEL_LIST, IDD_DEL_FINISH}, {}},
      {"all four own pages",
       VS_RNPIDTYP_EG,
       {Dep(VS_RNPDEPENDENCIESTYPE_VARIANTE, "", 2), Dep(VS_RNPDEPENDENCIESTYPE_GEBUEHREN),
        Dep(VS_RNPDEPENDENCIESTYPE_LETZTESAMT), Dep(VS_RNPDEPENDENCIESTYPE_AMTINKW)},
       {IDD_DEL_INTRO, IDD_DEL_LIST, IDD_DEL_AMTKW, IDD_DEL_AMT, IDD_DEL_CHARGES, IDD_DEL_CALLVAR, IDD_DEL_FINISH},
       {}},
      {"list rows of a terminal",
       VS_RNPIDTYP_EG,
       {Dep(VS_RNPDEPENDENCIESTYPE_ZWEITRNR, "32"), Dep(VS_RNPDEPENDENCIESTYPE_RNRTASTE, "31"),
        Dep(VS_RNPDEPENDENCIESTYPE_RNRTASTE, "33"), Dep(VS_RNPDEPENDENCIESTYPE_SAS, "40", 0, static_cast<vs_sassuchart_t>(2)),
        Dep(VS_RNPDEPENDENCIESTYPE_SAS, "41", 0, static_cast<vs_sassuchart_t>(1)),
        Dep(VS_RNPDEPENDENCIESTYPE_SAS, "42"), Dep(VS_RNPDEPENDENCIESTYPE_SAS, "43", 0, static_cast<vs_sassuchart_t>(7)),
        Dep(VS_RNPDEPENDENCIESTYPE_VTELGRP, "50"), Dep(VS_RNPDEPENDENCIESTYPE_NONE, "51")},
       {IDD_DEL_INTRO, IDD_DEL_LIST, IDD_DEL_FINISH},
       {"Call number to terminal 31|32", "Key with call number|33", "Cyclic hunt group|40", "Linear hunt group|41",
        "Hunt group|42", "Call number of a VTel terminal|50"}},
      {"a second number of a key", VS_RNPIDTYP_TASTE, {Dep(VS_RNPDEPENDENCIESTYPE_ZWEITRNR, "32")},
       {IDD_DEL_INTRO, IDD_DEL_LIST, IDD_DEL_FINISH}, {"Call number to key 31|32"}},
      {"a second number of a plain number", VS_RNPIDTYP_RNR, {Dep(VS_RNPDEPENDENCIESTYPE_ZWEITRNR, "32")},
       {IDD_DEL_INTRO, IDD_DEL_LIST, IDD_DEL_FINISH}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server is enough for all cases, since its handler reads deps anew on each call.
    deps = c.deps;
    EXPECT_EQ(Delete(c.kind, 7, [&](ui::PropertySheet& w) {
                // Compared while the welcome page is still active: the set of pages is settled
                // when the wizard opens, not as the user moves on.
                EXPECT_EQ(Templates(w), c.pages);
                ASSERT_TRUE(w.press(ui::SheetButton::Next));
                EXPECT_EQ(w.page(1).text(IDC_DEL_TOP), "The following objects have connections to number 31:");
                EXPECT_EQ(w.title(), "Delete call number 31 Wizard");
                EXPECT_EQ(Rows(w.page(1)), c.rows);
                w.press(ui::SheetButton::Cancel);
              }),
              com::E_FAIL)
        << "a cancelled wizard deletes nothing";
  }
  // Neither a member key nor a number was touched in any of the cancelled runs.
  EXPECT_TRUE(calls.empty());
}

TEST_F(WizardsTest, TheTrunkGroupChargesAndVariantPagesShowTheirRecords) {
  serve();
  auto trunk = [](const char* area, const char* number) {
    auto d = Dep(VS_RNPDEPENDENCIESTYPE_LETZTESAMT);
    put(d.zusatzrnr.onkz.onkz, area);
    put(d.zusatzrnr.rnr.rnr, number);
    return d;
  };
  // The empty trunk record comes second on purpose, so that simply taking the last one would fail.
  // The variants arrive as 10, 3, 1, 3 and are expected in text order, which puts 10 before 3.
  deps = {trunk("089", "123456"), trunk("", ""), Dep(VS_RNPDEPENDENCIESTYPE_GEBUEHREN),
          Dep(VS_RNPDEPENDENCIESTYPE_VARIANTE, "", 10), Dep(VS_RNPDEPENDENCIESTYPE_VARIANTE, "", 3),
          Dep(VS_RNPDEPENDENCIESTYPE_VARIANTE, "", 1), Dep(VS_RNPDEPENDENCIESTYPE_VARIANTE, "", 3)};
  EXPECT_EQ(Delete(VS_RNPIDTYP_EG, 7, [&](ui::PropertySheet& w) {
              ToLastPage(w);
              // No record asks for the IDD_DEL_AMTKW page, so the indexes close up: 2 is the trunk
              // group, 3 the charges, 4 the variants.
              EXPECT_EQ(w.page(2).text(IDC_AMT_TEXT),
                        "The last access code is deleted for the trunk group with the subscriber number 089 123456.")
                  << "an empty record does not win over the last one with a number";
              EXPECT_EQ(w.page(3).text(IDC_CHARGES_TEXT),
                        "Charging is activated on the call number 31. The charge data cannot be backed up.");
              const ui::Control& box = w.page(4).ctl(IDC_CALLVAR_LIST);
              std::vector<std::string> shown;
              for (const auto& item : box.items) shown.push_back(item.text);
              EXPECT_EQ(shown, (std::vector<std::string>{"1", "10", "3"})) << "each variant once, 1 beside 10";
              w.press(ui::SheetButton::Cancel);
            }),
            com::E_FAIL);
}

// A key without dependencies: the group whose master key has the key's number is listed, and
// its member keys go before the key. The members were read from answers freed long before.
TEST_F(WizardsTest, AKeysMultipleLineGroupIsListedAndItsMembersGoFirst) {
  serve();
  // The first group has a foreign master number and must be passed over; the second matches; the
  // third matches as well but must add nothing, or four rows would appear instead of two.
  groups = {Group("77"), Group("31"), Group("31")};
  members = {{id_of(501), {}}, {id_of(502), {}}};
  put(members[0].egrnr.tlnrnr, "20");
  put(members[1].egrnr.tlnrnr, "21");
  EXPECT_EQ(Delete(VS_RNPIDTYP_TASTE, 7, [&](ui::PropertySheet& w) {
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              EXPECT_EQ(Rows(w.page(1)), (std::vector<std::string>{"Multiple line key at terminal 20 to key 31|",
                                                                   "Multiple line key at terminal 21 to key 31|"}))
                  << "one group only: the rest of the answer is skipped";
              ToLastPage(w);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  // The number is deleted last, after both members are unset. The 2 after the slash is the value
  // of VS_RNPIDTYP_TASTE.
  EXPECT_EQ(calls, (std::vector<std::string>{"unset 501", "unset 502", "delete 7/2"}));
}

// Here the groups hang on a dependent key and not on the entry itself, and each matching group
// counts, not just the first.
TEST_F(WizardsTest, GroupsOfDependentNumbersAreSearchedTenAtATime) {
  serve();
  deps = {Dep(VS_RNPDEPENDENCIESTYPE_RNRTASTE, "33")};
  members = {{id_of(600), {}}};
  struct Case {
    size_t groups;
    int nexts;
  };
  // A batch with fewer than ten groups ends the search. Nine groups therefore need one call, ten
  // need a second that comes back empty, and 23 need three.
  for (Case c : {Case{0, 1}, Case{9, 1}, Case{10, 2}, Case{23, 3}}) {
    SCOPED_TRACE(c.groups);
    groups.assign(c.groups, Group("33"));
    // The log and the counter belong to the fixture and would otherwise add up over the cases.
    nexts = 0;
    calls.clear();
    EXPECT_EQ(Delete(VS_RNPIDTYP_EG, 7, [&](ui::PropertySheet& w) {
                ToLastPage(w);
                // One row for the dependent key 33 itself and one for the single member of each
                // group; 23 groups give 24 rows.
                EXPECT_EQ(Rows(w.page(1)).size(), c.groups + 1);
                EXPECT_TRUE(w.press(ui::SheetButton::Finish));
              }),
              S_OK);
    EXPECT_EQ(nexts, c.nexts);
    EXPECT_EQ(calls.size(), c.groups + 1) << "every member key and then the number";
  }
}

TEST_F(WizardsTest, BelowInterfaceVersionFourNoGroupIsSearched) {
  serve(2);
  com::ULONG version = 0;
  ASSERT_EQ(FrvGetTelvoVersion(&version), S_OK);
  // Guards the premise: if the release at index 2 ever reported version 4 or later, the test would
  // no longer cover the case without a search.
  ASSERT_LT(version, 4u);
  // A matching group is on offer, and its handlers are installed, so a search made in spite of the
  // version would show in nexts and as an extra "unset 501".
  groups = {Group("31")};
  members = {{id_of(501), {}}};
  EXPECT_EQ(Delete(VS_RNPIDTYP_TASTE, 7, [&](ui::PropertySheet& w) {
              ToLastPage(w);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(nexts, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"delete 7/2"}));
}

TEST_F(WizardsTest, FailuresAreShownAndNeverAnsweredAsADeletion) {
  serve();
  fail_get = true;
  host.expect_message("number unreadable", ui::IDOK);
  // Passing no script means no sheet is expected; the message alone reports the failure.
  EXPECT_EQ(Delete(VS_RNPIDTYP_EG, 7, nullptr), com::E_FAIL) << "no wizard without the number";
  fail_get = false;

  groups = {Group("31")};
  // Two members are needed to see that the run stops at the first refusal: 502 is not tried, and
  // the number is not deleted.
  members = {{id_of(501), {}}, {id_of(502), {}}};
  fail_unset = true;
  EXPECT_EQ(Delete(VS_RNPIDTYP_TASTE, 7, [&](ui::PropertySheet& w) {
              ToLastPage(w);
              // Expected just before Finish, because the removals run when that button is pressed.
              host.expect_message("key refused", ui::IDOK);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish)) << "the wizard closes whatever the result";
            }),
            com::E_FAIL);
  EXPECT_EQ(calls, (std::vector<std::string>{"unset 501"})) << "the number stays when a member key stays";

  // fail_unset stays set, but without groups there is no member key to unset, so this run reaches
  // the removal of the number itself.
  groups.clear();
  calls.clear();
  delete_answer = vs_bool_false;
  EXPECT_EQ(Delete(VS_RNPIDTYP_RNR, 7, [&](ui::PropertySheet& w) {
              ToLastPage(w);
              host.expect_message("The call number 31 has not been deleted.", ui::IDOK);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            com::E_FAIL)
      << "a removal answered with false is no success";
}

// The welcome page is remembered only on Finish; suppressed, the wizard opens on its second page
// and Back shows the welcome page with its box checked.
TEST_F(WizardsTest, TheWelcomePageIsRememberedOnlyOnFinish) {
  serve();
  // Reads the store afresh on each call. The optional keeps a value that was never written apart
  // from a stored 0.
  auto value = [] { return reg::get_dword(reg::Hive::CurrentUser, kIntroKey, kDelIntroValue); };
  EXPECT_EQ(Delete(VS_RNPIDTYP_EG, 7, [&](ui::PropertySheet& w) {
              EXPECT_EQ(w.active_index(), 0);
              w.page(0).click(IDC_INTRO_CHECK);
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              w.press(ui::SheetButton::Cancel);
            }),
            com::E_FAIL);
  EXPECT_FALSE(value().has_value()) << "Cancel writes nothing";
  EXPECT_EQ(Delete(VS_RNPIDTYP_EG, 7, [&](ui::PropertySheet& w) {
              // The cancelled run stored nothing, so the box starts unchecked again and a single
              // click checks it.
              w.page(0).click(IDC_INTRO_CHECK);
              ToLastPage(w);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(value(), 1u);
  EXPECT_EQ(Delete(VS_RNPIDTYP_EG, 7, [&](ui::PropertySheet& w) {
              EXPECT_EQ(w.active_index(), 1);
              ASSERT_TRUE(w.press(ui::SheetButton::Back));
              EXPECT_EQ(w.page(0).check_state(IDC_INTRO_CHECK), 1);
              // This click clears the box. Finish then stores 0 instead of leaving the old 1, so
              // the welcome page is shown again next time.
              w.page(0).click(IDC_INTRO_CHECK);
              ToLastPage(w);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(value(), 0u);
}

TEST_F(WizardsTest, WithoutTheHardwareRightNeitherClassIsMade) {
  // Takes away one single right and leaves all others, so the refusal can come from that bit
  // alone.
  serve(9, ~0x40000000u);
  com::ComPtr<com::IUnknown> object;
  // IUnknown is asked for because every COM object has it; the failure therefore cannot stem from
  // a missing interface.
  EXPECT_EQ(CRnpDelDialog::create(nullptr, com::IUnknown::iid, object.put_void()), com::E_ACCESSDENIED);
  EXPECT_EQ(CRnpChangeDialog::create(nullptr, com::IUnknown::iid, object.put_void()), com::E_ACCESSDENIED);
  EXPECT_FALSE(object);
}

// Works on the plain function, so no system is served. Leading zeros are kept, 0099 being followed
// by 0100, while 9 may grow to 10. The three numbers from 9998 would reach 10000, which has five
// digits, and the answer is then empty and not cut short. Empty text and text with a letter also
// give an empty list.
TEST_F(WizardsTest, DerivedNumbersCountUpInTheFirstNumbersWidth) {
  struct Case {
    const char* first;
    size_t count;
    std::vector<std::string> numbers;
  };
  for (const Case& c : std::vector<Case>{{"100", 3, {"100", "101", "102"}},
                                         {"0099", 2, {"0099", "0100"}},
                                         {"9", 2, {"9", "10"}},
                                         {"9998", 3, {}},
                                         {"", 1, {}},
                                         {"12a", 1, {}}}) {
    EXPECT_EQ(DeriveNumbers(c.first, c.count), c.numbers) << c.first;
  }
}

// The field keeps digits only, at most four; the check lists the taken numbers and keeps Finish
// off; a free set is written on Finish and answered with S_OK.
TEST_F(WizardsTest, TheChangeWizardChecksAndWritesTheDerivedNumbers) {
  serve();
  taken = {"201"};
  EXPECT_EQ(Change({100, 101}, [&](ui::PropertySheet& w) {
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              ui::PropertyPage& page = w.page(1);
              EXPECT_EQ(page.text(IDC_CHA_EXISTING), "100, 101");
              // Typing goes through the field's filter: the letter is dropped and 200 remains,
              // from which the two entries get 200 and 201.
              page.type(IDC_CHA_FIRST, "2a00");
              EXPECT_EQ(page.text(IDC_CHA_FIRST), "200");
              EXPECT_EQ(page.ctl(IDC_CHA_FIRST).limit, 4u);
              EXPECT_EQ(page.text(IDC_CHA_NEW), "200, 201");
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              EXPECT_EQ(w.page(2).text(IDC_CHA_TAKEN), "201\n");
              EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_DISABLEDFINISH);
              // The scripted sheet throws when a disabled button is pressed, which proves that
              // Finish cannot be reached while a number is taken.
              EXPECT_THROW(w.press(ui::SheetButton::Finish), std::exception);
              ASSERT_TRUE(w.press(ui::SheetButton::Back));
              EXPECT_EQ(page.text(IDC_CHA_EXISTING), "100, 101") << "each entry once after Back";
              // The second visit to the check page must start from an empty list; a leftover 201
              // would keep Finish disabled.
              page.set_text(IDC_CHA_FIRST, "300");
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              EXPECT_EQ(w.page(2).text(IDC_CHA_TAKEN), "");
              EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  // Two entries times two visits, first with 200 and 201, then with 300 and 301.
  EXPECT_EQ(type_queries, 4) << "each entry checked once per visit of the check page";
  EXPECT_EQ(written, (std::vector<std::string>{"300", "301"}));
  // The welcome box was left alone, yet Finish stores its state as 0.
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, kIntroKey, kChaIntroValue), 0u);

  written.clear();
  // With the field left empty, Next reports the problem and stays on the page. A cancelled change
  // answers S_FALSE, unlike the delete wizard, whose cancel answers E_FAIL.
  EXPECT_EQ(Change({100}, [&](ui::PropertySheet& w) {
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              host.expect_message("Please enter the first new call number.", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Next));
              w.press(ui::SheetButton::Cancel);
            }),
            com::S_FALSE)
      << "nothing written, nothing reported";
  EXPECT_TRUE(written.empty());
}

// A refused write keeps the wizard open; what was written stays written and is reported even
// when the user then cancels.
TEST_F(WizardsTest, ARefusedWriteKeepsTheChangeWizardOpen) {
  serve();
  // Entry 100 receives 300 first and is accepted; entry 101 should receive 301 and is refused. The
  // order matters, since the result S_OK rests on one write having gone through before the
  // failure.
  refuse_write = 101;
  EXPECT_EQ(Change({100, 101}, [&](ui::PropertySheet& w) {
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              w.page(1).type(IDC_CHA_FIRST, "300");
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              host.expect_message("number refused", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Finish));
              // Still the check page: a failed Finish neither closes the sheet nor moves it, and
              // Cancel remains available.
              EXPECT_EQ(w.active_index(), 2);
              w.press(ui::SheetButton::Cancel);
            }),
            S_OK);
  EXPECT_EQ(written, (std::vector<std::string>{"300"}));
}

TEST_F(WizardsTest, TheServicesCheckIsUsedWhereItAnswers) {
  serve();
  // serve() installs no answer for this call, so the other change tests go through the check
  // number by number. With an answer in place the whole set is judged at once.
  server_->on<&telvo::ITelvo::rnprnrsetcheck_get>(
      [](vs_rnprnrsetcheckinfolist_t* in, vs_rnprnrsetcheckinfolist_t** out) {
        // The answer starts as a copy of the request, so each record keeps its entry and new
        // number and only the verdict is filled in.
        std::vector<vs_rnprnrsetcheckinfo_t> r(in->vs_rnprnrsetcheckinfolist_t_val,
                                               in->vs_rnprnrsetcheckinfolist_t_val + in->vs_rnprnrsetcheckinfolist_t_len);
        for (auto& x : r) x.usable = std::strncmp(x.newrnr.tlnrnr, "401", 3) == 0 ? vs_bool_false : vs_bool_true;
        *out = task_list<vs_rnprnrsetcheckinfolist_t>(r);
        return S_OK;
      });
  EXPECT_EQ(Change({100, 101, 102}, [&](ui::PropertySheet& w) {
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              w.page(1).type(IDC_CHA_FIRST, "400");
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              EXPECT_EQ(w.page(2).text(IDC_CHA_TAKEN), "401\n");
              w.press(ui::SheetButton::Cancel);
            }),
            com::S_FALSE);
  // Zero shows that the set check replaced the single queries and did not merely come before them.
  EXPECT_EQ(type_queries, 0);
}

// The system tells whether a number is free; an entry's own present number, which the system
// finds taken by that entry, stays its own.
TEST_F(WizardsTest, TheServicesCheckLeavesAnEntryItsOwnNumber) {
  serve();
  server_->on<&telvo::ITelvo::rnprnrsetcheck_get>(
      [](vs_rnprnrsetcheckinfolist_t* in, vs_rnprnrsetcheckinfolist_t** out) {
        std::vector<vs_rnprnrsetcheckinfo_t> r(in->vs_rnprnrsetcheckinfolist_t_val,
                                               in->vs_rnprnrsetcheckinfolist_t_val + in->vs_rnprnrsetcheckinfolist_t_len);
        // Only 103 is reported free. The entries' present numbers 100, 101 and 102 are all
        // reported as taken, so any of them that passes must have been let through by the wizard's
        // own comparison.
        for (auto& x : r) x.usable = std::strncmp(x.newrnr.tlnrnr, "103", 3) == 0 ? vs_bool_true : vs_bool_false;
        *out = task_list<vs_rnprnrsetcheckinfolist_t>(r);
        return S_OK;
      });
  EXPECT_EQ(Change({100, 101, 102}, [&](ui::PropertySheet& w) {
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              w.page(1).type(IDC_CHA_FIRST, "101");  // 101, 102, 103: the first is 101's own
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              // The comparison is made entry by entry, not against the set: 101 and 102 belong to
              // entries of this same change, yet not to the ones that would receive them. 103 is
              // free and stays off the list.
              EXPECT_EQ(w.page(2).text(IDC_CHA_TAKEN), "101\n102\n") << "100 would take 101, 101 would take 102";
              ASSERT_TRUE(w.press(ui::SheetButton::Back));
              w.page(1).type(IDC_CHA_FIRST, "100");  // every entry keeps its own number
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              // Nothing is listed although the service called all three numbers unusable, because
              // each one is already held by the entry it is meant for.
              EXPECT_EQ(w.page(2).text(IDC_CHA_TAKEN), "");
              w.press(ui::SheetButton::Cancel);
            }),
            com::S_FALSE);
}

TEST_F(WizardsTest, DoModalOfTheChangeWizardWantsSetReady) {
  serve();
  com::ComPtr<Ferovan::IFrvRnpChangeDialog> dialog;
  ASSERT_EQ(CRnpChangeDialog::create(nullptr, Ferovan::IFrvRnpChangeDialog::iid, dialog.put_void()), S_OK);
  // No sheet is expected at this point, so the refusal has to come before any wizard opens.
  EXPECT_EQ(dialog->DoModal(0), com::E_INVALIDARG);
  EXPECT_EQ(dialog->SetReady(1), S_OK);
  host.expect_sheet("Change call numbers wizard", [](ui::PropertySheet& w) { w.press(ui::SheetButton::Cancel); });
  // Once SetReady has been given, the same call opens the wizard, and the cancel is answered as in
  // ChangeNumbers.
  EXPECT_EQ(dialog->DoModal(0), com::S_FALSE);
  void* block = nullptr;
  ASSERT_EQ(dialog->AllocInfo(&block), S_OK);
  // The block belongs to the caller and comes from the COM task allocator, so it is released with
  // the matching function.
  com::CoTaskMemFree(block);
}

}  // namespace
