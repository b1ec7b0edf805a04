// The active-forwarding dialog as a user works it, over a FakeTelvo: the merge of several
// objects, what OK writes, failed and unconfirmed writes, unreadable records and the checks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "../../tests/dialog_fixture.h"
#include "record_values.h"
#include "forward_dialog.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace forward_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvactiveforwarddlg;
namespace ui = platform::ui;
namespace com = platform::com;

vs_aktlmumltginfo_t object(uint32_t id, const char* rnr, vs_aktlmtyp_t type) {
  vs_aktlmumltginfo_t r{};
  r.objectid = id_of(id);
  put(r.rnr.tlnrnr, rnr);
  r.type = type;
  r.umltgsofortfest.zustand = VS_TRISTATE_INDETERMINATE;
  return r;
}
vs_aktlmid_t key_of(const vs_aktlmumltginfo_t& r) {
  vs_aktlmid_t k{};
  k.objectid = r.objectid;
  k.rnr = r.rnr;
  k.type = r.type;
  return k;
}

class ForwardTest : public active_test::ActiveDialogTest<&module_resources> {
 protected:
  void online(int version = 10) {
    TelvoAnswers answers;
    answers.chain = version < 10 ? version : 10;
    ASSERT_NO_FATAL_FAILURE(serve(version, answers));
    server_->on<&ITelvo8::aktlmumltginfo_get>([this](vs_aktlmid_t key, vs_aktlmumltginfo_t** out) {
      auto it = records.find(number_of(key.objectid));
      if (it == records.end() || unreadable == number_of(key.objectid)) return com::E_FAIL;
      *out = task_copy(it->second);
      return S_OK;
    });
    server_->on<&ITelvo8::aktlmumltginfo_set>([this](vs_aktlmumltginfo_t* in, vs_bool_t** out) {
      ++sets;
      if (failing_sets > 0) {
        --failing_sets;
        return com::E_FAIL;
      }
      records[number_of(in->objectid)] = *in;
      if (unconfirmed > 0) {
        --unconfirmed;
        return S_OK;
      }
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    connect();
  }

  HRESULT show(std::vector<uint32_t> ids) {
    std::vector<vs_aktlmid_t> keys;
    for (uint32_t id : ids) keys.push_back(key_of(records.count(id) ? records[id] : object(id, "9999", VS_AKTLMTYP_VUDARE)));
    com::ComPtr<Ferovan::IFrvactiveforwarddlg> dialog;
    EXPECT_EQ(CActLmUmltgDialog::create(nullptr, Ferovan::IFrvactiveforwarddlg::iid, dialog.put_void()), S_OK);
    return dialog->DoModalForObjects(0, static_cast<uint32_t>(keys.size()), keys.data(), 0);
  }

  std::map<uint32_t, vs_aktlmumltginfo_t> records;
  uint32_t unreadable = 0;
  int failing_sets = 0, unconfirmed = 0, sets = 0;
};

constexpr int kBusy = 2;  // on busy: box 251, list 231, destination 223

TEST_F(ForwardTest, DifferingDestinationsAreEmptyAndATypedOneReachesEveryRecord) {
  auto a = object(1, "2011", VS_AKTLMTYP_VUDARE), b = object(2, "2012", VS_AKTLMTYP_VUDARE);
  a.umltgbbesetzt = {VS_TRISTATE_ON, VS_VERBINDUNGSART_EXTERN, {}};
  put(a.umltgbbesetzt.zielrnr.zielrnr, "0301");
  b.umltgbbesetzt = {VS_TRISTATE_OFF, VS_VERBINDUNGSART_NONE, {}};
  put(b.umltgbbesetzt.zielrnr.zielrnr, "0302");
  b.umltgsofort = {VS_TRISTATE_ON, VS_VERBINDUNGSART_INTERN, {}};
  records = {{1, a}, {2, b}};
  online();
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NUMBERS), "2011, 2012");
    EXPECT_EQ(page.check_state(IDC_BOX[kBusy]), 2) << "on for one, off for the other";
    EXPECT_EQ(page.text(IDC_DEST[kBusy]), "");
    EXPECT_FALSE(page.is_enabled(IDC_DEST[kBusy]));
    EXPECT_FALSE(page.is_enabled(IDC_BOX[3])) << "immediately fixed is unavailable for both";
    page.click(IDC_BOX[kBusy]);
    EXPECT_EQ(page.check_state(IDC_BOX[kBusy]), 1);
    page.select(IDC_LIST[kBusy], page.ctl(IDC_LIST[kBusy]).find_string_exact("Internal/external"));
    page.type(IDC_DEST[kBusy], "555");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1, 2}), S_OK);
  EXPECT_EQ(sets, 2);
  for (uint32_t id : {1u, 2u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(records[id].umltgbbesetzt.zustand, VS_TRISTATE_ON);
    EXPECT_EQ(records[id].umltgbbesetzt.verbart, VS_VERBINDUNGSART_INTEXT);
    EXPECT_EQ(frvtools::record_text(records[id].umltgbbesetzt.zielrnr.zielrnr), "555");
    EXPECT_EQ(records[id].umltgsofortfest.zustand, VS_TRISTATE_INDETERMINATE) << "an unavailable kind is never written";
  }
  EXPECT_EQ(records[2].umltgsofort.zustand, VS_TRISTATE_ON) << "kinds not touched keep each object's own value";
  EXPECT_EQ(records[1].umltgsofort.zustand, VS_TRISTATE_OFF);
}

// A write that fails, or that the server accepts without a result block, keeps the sheet open
// with the change: the next OK writes again.
TEST_F(ForwardTest, AFailedOrUnconfirmedWriteIsRetriedByTheNextOk) {
  struct Case {
    int failing, unconfirmed;
    const char* message;
  } cases[] = {{1, 0, ""}, {0, 1, "did not confirm the change of the call forwarding of 2011"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    records = {{1, object(1, "2011", VS_AKTLMTYP_VUDARE)}};
    online();
    sets = 0;
    failing_sets = c.failing;
    unconfirmed = c.unconfirmed;
    host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.click(IDC_BOX[0]);
      page.type(IDC_DEST[0], "777");
      host.expect_message(c.message, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_FALSE(sheet.ended());
      EXPECT_TRUE(page.modified());
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(show({1}), S_OK);
    EXPECT_EQ(sets, 2);
    EXPECT_EQ(frvtools::record_text(records[1].umltgsofort.zielrnr.zielrnr), "777");
    EXPECT_EQ(host.pending(), 0u);
  }
}

TEST_F(ForwardTest, TypesListsAndChecks) {
  records = {{1, object(1, "2011", VS_AKTLMTYP_MSN)}, {2, object(2, "2012", VS_AKTLMTYP_VUDARE)}};
  online();
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_TYPE), "Different types of objects");
    ASSERT_EQ(page.ctl(IDC_LIST[0]).items.size(), 1u);
    EXPECT_EQ(page.ctl(IDC_LIST[0]).items[0].text, "Internal/external");
    // Ticked without a destination: the input error, on the destination.
    page.click(IDC_BOX[1]);
    host.expect_message("One or more input fields contain an invalid value.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_DEST[1]);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(show({1, 2}), S_FALSE);
  EXPECT_EQ(sets, 0);
  EXPECT_EQ(show({}), E_FAIL);
}

// A record that cannot be read is shown with its error and never merged or written; when none
// can be read there is no sheet.
TEST_F(ForwardTest, AnUnreadableRecordIsLeftOut) {
  auto a = object(1, "2011", VS_AKTLMTYP_VUDARE), b = object(2, "2012", VS_AKTLMTYP_VUDARE);
  a.umltgnzeit = {VS_TRISTATE_ON, VS_VERBINDUNGSART_EXTERN, {}};
  put(a.umltgnzeit.zielrnr.zielrnr, "0301");
  records = {{1, a}, {2, b}};
  online();
  unreadable = 2;
  host.expect_message("", ui::IDOK);
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NUMBERS), "2011");
    EXPECT_EQ(page.check_state(IDC_BOX[1]), 1) << "not merged with a zero record";
    EXPECT_EQ(page.text(IDC_DEST[1]), "0301");
    page.type(IDC_DEST[1], "0309");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1, 2}), S_OK);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(frvtools::record_text(records[1].umltgnzeit.zielrnr.zielrnr), "0309");

  unreadable = 1;
  records.erase(2);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(show({1}), S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}

// Cancel after an Apply that wrote answers S_OK, so the folder reads the rows again; a session
// that cannot even be opened for the reads is shown once and ends the dialog before its sheet.
TEST_F(ForwardTest, CancelAfterAWrittenApplyAndARefusedSession) {
  records = {{1, object(1, "2011", VS_AKTLMTYP_VUDARE)}};
  online();
  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(IDC_BOX[0]);
    sheet.page(0).type(IDC_DEST[0], "2099");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(show({1}), S_OK);
  EXPECT_EQ(sets, 1);

  server_->answer<&ITelvo::OpenSession>(com::E_ACCESSDENIED);
  server_->answer<&ITelvo5::OpenSession2>(com::E_ACCESSDENIED);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(show({1}), S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
}  // namespace forward_test
