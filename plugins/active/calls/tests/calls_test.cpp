// The active-calls dialog as a user works it, over a FakeTelvo of interface versions 9 and 10:
// the merge of several objects into the calls page, what OK writes, and the extension groups.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "../../tests/dialog_fixture.h"
#include "record_values.h"
#include "calls_dialog.h"
#include "ui/list_control.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace calls_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvactivecallsdlg;
namespace ui = platform::ui;
namespace com = platform::com;

// Builds a served record whose fields stay zero unless they are set here.
// AMixedBoxWritesItsNewValueIntoEveryRecord relies on that: it expects VS_TRISTATE_OFF in a field
// of record 1 that no line sets.
vs_aktlmanrufeinfo2_t object(uint32_t id, const char* rnr, vs_aktlmtyp_t type) {
  vs_aktlmanrufeinfo2_t r{};
  r.objectid = id_of(id);
  put(r.rnr.tlnrnr, rnr);
  r.type = type;
  return r;
}
// `out` becomes hs_zust, whether the object is out of the group now; `may` becomes hs, the
// authorisation to switch it. The name is derived from the number: "71" gives "Group 71".
vs_aktlmsasinfo_t group(uint32_t id, const char* rnr, bool out, bool may) {
  vs_aktlmsasinfo_t m{};
  m.sasid = id_of(id);
  put(m.sasrnr.tlnrnr, rnr);
  put(m.sasname.sasname, (std::string("Group ") + rnr).c_str());
  m.hs_zust = out ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  m.hs = may ? vs_bool_true : vs_bool_false;
  return m;
}

class CallsTest : public active_test::ActiveDialogTest<&module_resources> {
 protected:
  // Installs the answers of a server of the given interface version. The handlers read `records`
  // and `groups` when they are called, so a test may fill these before or after this, but it must
  // run before show(). Old and new record calls are both answered, whatever the version.
  void online(int version) {
    TelvoAnswers answers;
    answers.chain = version;
    ASSERT_NO_FATAL_FAILURE(serve(version, answers));
    server_->on<&ITelvo10::aktlmanrufeinfo2_get>([this](vs_aktlmid_t key, vs_aktlmanrufeinfo2_t** out) {
      *out = task_copy(records.at(number_of(key.objectid)));
      return S_OK;
    });
    server_->on<&ITelvo10::aktlmanrufeinfo2_set>([this](vs_aktlmanrufeinfo2_t* in, vs_bool_t** out) {
      records[number_of(in->objectid)] = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // The old record is cut from the front of the new one, which needs both structures to share
    // their leading layout. Fields behind sizeof old do not reach the dialog.
    server_->on<&ITelvo8::aktlmanrufeinfo_get>([this](vs_aktlmid_t key, vs_aktlmanrufeinfo_t** out) {
      vs_aktlmanrufeinfo_t old;
      std::memcpy(&old, &records.at(number_of(key.objectid)), sizeof old);
      *out = task_copy(old);
      return S_OK;
    });
    // The leading sizeof *in bytes are replaced; the later fields of the stored record keep their
    // values.
    server_->on<&ITelvo8::aktlmanrufeinfo_set>([this](vs_aktlmanrufeinfo_t* in, vs_bool_t** out) {
      std::memcpy(&records[number_of(in->objectid)], in, sizeof *in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // The key is ignored: whichever object is asked about gets the same groups. One spare element
    // keeps the allocation above zero bytes when there are no groups, while the length still says
    // 0.
    server_->on<&ITelvo8::aktlmsaslist_get>([this](vs_aktlmid_t, vs_aktlmsaslist_t** out) {
      *out = task_copy(vs_aktlmsaslist_t{});
      (*out)->vs_aktlmsaslist_t_len = static_cast<u_int>(groups.size());
      (*out)->vs_aktlmsaslist_t_val = static_cast<vs_aktlmsasinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_aktlmsasinfo_t) * (groups.size() + 1)));
      if (!groups.empty()) std::memcpy(static_cast<void*>((*out)->vs_aktlmsaslist_t_val), groups.data(), sizeof(vs_aktlmsasinfo_t) * groups.size());
      return S_OK;
    });
    // Logs the switch as number and direction, "71 out" for example, in the order of the calls.
    // `groups` is left as it was, so another show() would list the old states.
    server_->on<&ITelvo8::aktlmanrufesas_set>([this](vs_aktlmanrufesasinfo_t* in, vs_bool_t** out) {
      switched.push_back(frvtools::record_text(in->sasinfo.sasrnr.tlnrnr) + (in->sasinfo.hs_zust == VS_TRISTATE_ON ? " out" : " in"));
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    connect();
  }

  // Runs the dialog modally and returns its answer: S_OK after OK, S_FALSE after Cancel. The
  // sheet's script has to be queued with expect_sheet first, because it runs inside this call. An
  // id missing from `records` makes at() throw.
  HRESULT show(std::vector<uint32_t> ids) {
    std::vector<vs_aktlmid_t> keys;
    for (uint32_t id : ids) {
      vs_aktlmid_t k{};
      k.objectid = records.at(id).objectid;
      k.rnr = records.at(id).rnr;
      k.type = records.at(id).type;
      keys.push_back(k);
    }
    com::ComPtr<Ferovan::IFrvactivecallsdlg> dialog;
    EXPECT_EQ(CActLmAnrufeDialog::create(nullptr, Ferovan::IFrvactivecallsdlg::iid, dialog.put_void()), S_OK);
    return dialog->DoModalForObjects(0, static_cast<uint32_t>(keys.size()), keys.data(), 0);
  }
  // Counts over all runs so far, not since the last show(): the mixed-box test sees 1 after its
  // first OK and still 1 after the second.
  size_t calls(const char* name) const { return server_->count(name); }

  std::map<uint32_t, vs_aktlmanrufeinfo2_t> records;
  std::vector<vs_aktlmsasinfo_t> groups;
  std::vector<std::string> switched;
};

// Two keys that differ in team ringing: indeterminate; one click and OK write it on into both,
// the other fields keep each record's own value. OK without a change writes nothing.
TEST_F(CallsTest, AMixedBoxWritesItsNewValueIntoEveryRecord) {
  auto a = object(1, "2011", VS_AKTLMTYP_TASTE), b = object(2, "2012", VS_AKTLMTYP_TASTE);
  a.rufzusch = VS_TRISTATE_ON;
  b.vertretungsperren = VS_TRISTATE_ON;
  records = {{1, a}, {2, b}};
  // A group is served although no page for it is expected, so that the single page follows from
  // the selection of two keys and not from an empty list.
  groups = {group(9, "70", false, true)};
  online(10);
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 1) << "no extension groups for several keys";
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.check_state(IDC_TEAM), 2);
    EXPECT_FALSE(page.is_enabled(IDC_NO_RINGER)) << "a key has no terminal features";
    EXPECT_FALSE(page.is_enabled(IDC_PICKUP));
    page.click(IDC_TEAM);
    EXPECT_EQ(page.check_state(IDC_TEAM), 1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1, 2}), S_OK);
  EXPECT_EQ(records[1].rufzusch, VS_TRISTATE_ON);
  EXPECT_EQ(records[2].rufzusch, VS_TRISTATE_ON);
  EXPECT_EQ(records[2].vertretungsperren, VS_TRISTATE_ON);
  EXPECT_EQ(records[1].vertretungsperren, VS_TRISTATE_OFF);
  EXPECT_EQ(calls("aktlmanrufeinfo2_set"), 1u) << "the record already on is not written";

  // The records still differ in vertretungsperren, so this sheet has a mixed box that nobody
  // touches. OK must not settle it in either direction; the count stays at the 1 of the first run.
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_EQ(show({1, 2}), S_OK);
  EXPECT_EQ(calls("aktlmanrufeinfo2_set"), 1u);
}

// A server without ITelvo10: pick-up, its signal and CLIP are unavailable, and only the first
// fifteen fields are written.
TEST_F(CallsTest, AnOlderServerLeavesThePickUpFeaturesOut) {
  auto a = object(1, "2011", VS_AKTLMTYP_VUDARE);
  a.pickupdisplay.state = VS_TRISTATE_ON;  // bytes an older record does not have
  records = {{1, a}};
  online(9);
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    for (int id : {IDC_PICKUP, IDC_PICKUP_SIGNAL, IDC_CLIP}) EXPECT_FALSE(page.is_enabled(id)) << id;
    EXPECT_TRUE(page.is_enabled(IDC_NO_RINGER));
    EXPECT_FALSE(page.is_enabled(IDC_TEAM)) << "a system telephone has no key features";
    page.click(IDC_NO_RINGER);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1}), S_OK);
  EXPECT_EQ(calls("aktlmanrufeinfo_set"), 1u);
  EXPECT_EQ(records[1].messageohneton, VS_TRISTATE_ON);
}

// The dialog's trace names its steps and the objects' count and type, its values filled in.
TEST_F(CallsTest, TheTraceNamesTheStepsWithTheirValues) {
  ::setenv("FRV_TRACE", "frvactivecallsdlg:1", 1);  // the fixture restores it
  platform::trace_reload_settings();
  records = {{1, object(1, "2011", VS_AKTLMTYP_VUDARE)}, {2, object(2, "2012", VS_AKTLMTYP_VUDARE)}};
  online(10);
  host.expect_sheet("Active features", [](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel)); });
  show({1, 2});
  const std::string trace = trace_text();
  // The line end belongs to the searched text: without it "size: 2" would also match a size of 20.
  for (const char* line : {"ATLM_CActLmAnrufeSheet::Initialize", "ATLM_m_listObjId.size: 2\n", "ATLM_m_listObj.size: 2\n"})
    EXPECT_NE(trace.find(line), std::string::npos) << line << " in: " << trace;
  EXPECT_EQ(trace.find('%'), std::string::npos) << trace;
}

// What the calls page writes into two objects, by what the user did.
TEST_F(CallsTest, TheMergeOfTheCallsPage) {
  // One row of the table: arrange sets up the two records, act works the open page before OK, and
  // expect runs on each record afterwards, so it may state just what holds for both.
  struct Case {
    const char* what;
    vs_aktlmtyp_t type;
    std::function<void(vs_aktlmanrufeinfo2_t&, vs_aktlmanrufeinfo2_t&)> arrange;
    std::function<void(ui::PropertyPage&)> act;
    std::function<void(const vs_aktlmanrufeinfo2_t&)> expect;  // for both records
  } cases[] = {
      {"secretarial function with a typed number", VS_AKTLMTYP_TASTE,
       [](auto& a, auto& b) {
         a.vertretung = b.vertretung = VS_TRISTATE_ON;
         put(a.vertretungrnr.tlnrnr, "2050");
         put(b.vertretungrnr.tlnrnr, "2051");
       },
       [](ui::PropertyPage& p) {
         EXPECT_EQ(p.text(IDC_SECRETARY_NUMBER), "") << "numbers differ";
         EXPECT_TRUE(p.is_enabled(IDC_SECRETARY_NUMBER));
         p.type(IDC_SECRETARY_NUMBER, "2077");
       },
       [](const auto& r) {
         EXPECT_EQ(r.vertretung, VS_TRISTATE_ON);
         EXPECT_EQ(frvtools::record_text(r.vertretungrnr.tlnrnr), "2077");
       }},
      {"ticking 251 clears 252 on the page only", VS_AKTLMTYP_TASTE,
       [](auto& a, auto& b) {
         a.vertretungsperren = b.vertretungsperren = VS_TRISTATE_ON;
       },
       [](ui::PropertyPage& p) {
         // The page clears 252 as a consequence of this click, but that does not count as a change
         // of 252 itself, so both records keep vertretungsperren on.
         p.click(IDC_SECRETARY);
         EXPECT_EQ(p.check_state(IDC_SECRETARY_OFF), 0);
         // Without a number OK would be refused, as ASecretarialFunctionNeedsANumber shows.
         p.type(IDC_SECRETARY_NUMBER, "2099");
       },
       [](const auto& r) {
         EXPECT_EQ(r.vertretung, VS_TRISTATE_ON);
         EXPECT_EQ(r.vertretungsperren, VS_TRISTATE_ON) << "252 itself was not clicked";
       }},
      {"clearing pick-up clears its signal", VS_AKTLMTYP_VUDARE,
       [](auto& a, auto& b) {
         a.pickupdisplay = b.pickupdisplay = {VS_VERBINDUNGSART_EXTERN, VS_TRISTATE_ON};
         a.pickupakustik = b.pickupakustik = {VS_VERBINDUNGSART_EXTERN, VS_TRISTATE_ON};
       },
       [](ui::PropertyPage& p) {
         // The box goes from ticked to clear. The signal box is then disabled, yet its state is
         // still written: pickupakustik ends off although it was on in both records and not
         // clicked.
         p.click(IDC_PICKUP);
         EXPECT_FALSE(p.is_enabled(IDC_PICKUP_SIGNAL));
       },
       [](const auto& r) {
         EXPECT_EQ(r.pickupdisplay.state, VS_TRISTATE_OFF);
         EXPECT_EQ(r.pickupakustik.state, VS_TRISTATE_OFF);
       }},
      {"a display type chosen while pick-up differs", VS_AKTLMTYP_VUDARE,
       [](auto& a, auto& b) {
         a.pickupdisplay = {VS_VERBINDUNGSART_INTERN, VS_TRISTATE_ON};
         b.pickupdisplay = {VS_VERBINDUNGSART_INTERN, VS_TRISTATE_OFF};
       },
       [](ui::PropertyPage& p) {
         EXPECT_EQ(p.check_state(IDC_PICKUP), 2);
         // Choosing a type counts as switching pick-up on: record b goes from off to on without a
         // click on the box, and the signal takes over the chosen type too.
         p.select(IDC_PICKUP_TYPE, 1);
       },
       [](const auto& r) {
         EXPECT_EQ(r.pickupdisplay.state, VS_TRISTATE_ON);
         EXPECT_EQ(r.pickupdisplay.typ, VS_VERBINDUNGSART_EXTERN);
         EXPECT_EQ(r.pickupakustik.typ, VS_VERBINDUNGSART_EXTERN);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = object(1, "2011", c.type), b = object(2, "2012", c.type);
    c.arrange(a, b);
    records = {{1, a}, {2, b}};
    online(10);
    host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
      c.act(sheet.page(0));
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(show({1, 2}), S_OK);
    c.expect(records[1]);
    c.expect(records[2]);
  }
}

// A ticked box with an empty number is refused: OK shows the message, keeps the sheet open and
// moves the focus to the field, and nothing is written.
TEST_F(CallsTest, ASecretarialFunctionNeedsANumber) {
  records = {{1, object(1, "2011", VS_AKTLMTYP_TASTE)}};
  online(10);
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.click(IDC_SECRETARY);
    // Queued before the press because the box appears while press() is running.
    host.expect_message("One or more input fields contain an invalid value.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_SECRETARY_NUMBER);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(show({1}), S_FALSE);
  EXPECT_EQ(calls("aktlmanrufeinfo2_set"), 0u);
}

// One key, unlike two, gets the second page. The groups cover a switchable one that is in, one
// without authorisation, and a switchable one that is out.
TEST_F(CallsTest, AKeysExtensionGroupsSwitchOnlyWhereAuthorised) {
  records = {{1, object(1, "2011", VS_AKTLMTYP_TASTE)}};
  groups = {group(7, "71", false, true), group(8, "72", false, false), group(9, "73", true, true)};
  online(10);
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    ui::ListControl& list = *page.ctl(IDC_GROUPS).list;
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.item_state(1) & ui::LVIS_DROPHILITED);
    list.click_check(1);
    EXPECT_FALSE(list.checked(1)) << "no authorisation: the row keeps its state";
    page.click(IDC_EXCLUDE_ALL);
    EXPECT_TRUE(list.checked(0));
    EXPECT_FALSE(list.checked(1));
    list.click_check(2);  // 73 back in
    list.click_check(2);  // and out again: nothing to write for it
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1}), S_OK);
  // 73 was clicked twice and ends as it began, so what is written depends on the final state
  // against the one read, not on the number of clicks.
  EXPECT_EQ(switched, (std::vector<std::string>{"71 out"}));
}

// The first click on the number column sorts descending, the first on the name column ascending;
// a row's box still switches its own group.
TEST_F(CallsTest, SortedGroupsKeepTheirOwnRows) {
  records = {{1, object(1, "2011", VS_AKTLMTYP_MSN)}};
  // The numbers tell the orders apart: by value descending they run 700, 71, 9, by text descending
  // 9, 71, 700.
  groups = {group(7, "71", false, true), group(8, "9", false, true), group(9, "700", true, true)};
  online(10);
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::ListControl& list = *sheet.page(1).ctl(IDC_GROUPS).list;
    list.column_click(0);
    EXPECT_EQ(list.item_text(0, 0), "700");
    EXPECT_EQ(list.item_text(2, 0), "9") << "by value, not by text";
    list.column_click(1);
    EXPECT_EQ(list.item_text(0, 1), "Group 700");
    // Row 0 now shows the group that was served third. A lookup by row number would switch 71, the
    // first one served; "700 in" shows that the row keeps its own group.
    list.click_check(0);  // 700 back in
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1}), S_OK);
  EXPECT_EQ(switched, (std::vector<std::string>{"700 in"}));
}

}  // namespace
}  // namespace calls_test
