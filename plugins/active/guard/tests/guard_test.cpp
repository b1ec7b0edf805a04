// The active-protection dialog as a user works it, over a FakeTelvo with and without ITelvo15:
// which features a type has, the merge of several objects, failed writes and the checks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "../../tests/dialog_fixture.h"
#include "record_values.h"
#include "guard_dialog.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace guard_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvactiveguarddlg;
namespace ui = platform::ui;
namespace com = platform::com;

vs_aktlmschutzinfoX_t object(uint32_t id, const char* rnr, vs_aktlmtyp_t type) {
  vs_aktlmschutzinfoX_t x{};
  vs_aktlmschutzinfo_t& r = x.aktlmschutzinfo;
  r.objectid = id_of(id);
  put(r.rnr.tlnrnr, rnr);
  r.type = type;
  return x;
}
vs_aktlmid_t key_of(const vs_aktlmschutzinfoX_t& x) {
  vs_aktlmid_t k{};
  k.objectid = x.aktlmschutzinfo.objectid;
  k.rnr = x.aktlmschutzinfo.rnr;
  k.type = x.aktlmschutzinfo.type;
  return k;
}

class GuardTest : public active_test::ActiveDialogTest<&module_resources> {
 protected:
  // Interface 15 serves the records with automatic recording, 12 the older ones.
  void online(int version) {
    TelvoAnswers answers;
    answers.chain = 10;
    answers.later = version > 10 ? version : 0;
    ASSERT_NO_FATAL_FAILURE(serve(version, answers));
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->on<&ITelvo15::aktlmschutzinfoX_get>([this](vs_aktlmid_t key, vs_aktlmschutzinfoX_t** out) {
      *out = task_copy(records.at(number_of(key.objectid)));
      return S_OK;
    });
    server_->on<&ITelvo15::aktlmschutzinfoX_set>([this](vs_aktlmschutzinfoX_t* in, vs_bool_t** out) {
      ++sets;
      if (failing_sets > 0) return --failing_sets, com::E_FAIL;
      records[number_of(in->aktlmschutzinfo.objectid)] = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo8::aktlmschutzinfo_get>([this](vs_aktlmid_t key, vs_aktlmschutzinfo_t** out) {
      *out = task_copy(records.at(number_of(key.objectid)).aktlmschutzinfo);
      return S_OK;
    });
    server_->on<&ITelvo8::aktlmschutzinfo_set>([this](vs_aktlmschutzinfo_t* in, vs_aktlmschutzinfo_t** out) {
      ++old_sets;
      if (failing_sets > 0) return --failing_sets, com::E_FAIL;
      records[number_of(in->objectid)].aktlmschutzinfo = *in;
      *out = task_copy(*in);
      return S_OK;
    });
    connect();
  }

  HRESULT show(std::vector<uint32_t> ids) {
    std::vector<vs_aktlmid_t> keys;
    for (uint32_t id : ids) keys.push_back(key_of(records.at(id)));
    com::ComPtr<Ferovan::IFrvactiveguarddlg> dialog;
    EXPECT_EQ(CActLmSchutzDialog::create(nullptr, Ferovan::IFrvactiveguarddlg::iid, dialog.put_void()), S_OK);
    return dialog->DoModalForObjects(0, static_cast<uint32_t>(keys.size()), keys.data(), 0);
  }

  std::map<uint32_t, vs_aktlmschutzinfoX_t> records;
  int failing_sets = 0, sets = 0, old_sets = 0;
};

// What a type has: a key call protection and automatic recording only; a system telephone all.
TEST_F(GuardTest, TheFeaturesOfAType) {
  struct Case {
    vs_aktlmtyp_t type;
    std::vector<int> enabled, disabled;
  } cases[] = {
      {VS_AKTLMTYP_TASTE,
       {IDC_CALL_PROTECTION, IDC_RECORDING},
       {IDC_WAITING, IDC_INTRUSION, IDC_RESTRICTED, IDC_INTERCOM, IDC_HOTLINE, IDC_ROOM, IDC_SUBSCRIBER_PW, IDC_SYSTEM_PW}},
      {VS_AKTLMTYP_VUDARE,
       {IDC_CALL_PROTECTION, IDC_WAITING, IDC_HOTLINE, IDC_ROOM, IDC_SUBSCRIBER_PW, IDC_SYSTEM_PW, IDC_RECORDING},
       {}},
      {VS_AKTLMTYP_ANALOG, {IDC_CALL_PROTECTION, IDC_WAITING, IDC_HOTLINE}, {IDC_SUBSCRIBER_PW, IDC_SYSTEM_PW}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    records = {{1, object(1, "2011", c.type)}};
    online(15);
    host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
      for (int id : c.enabled) EXPECT_TRUE(sheet.page(0).is_enabled(id)) << id;
      for (int id : c.disabled) EXPECT_FALSE(sheet.page(0).is_enabled(id)) << id;
      sheet.press(ui::SheetButton::Cancel);
    });
    EXPECT_EQ(show({1}), S_FALSE);
  }
}

// The write fails once: the sheet stays open with its change, and the next OK writes again.
// The failed write is shown and traced on the dialog's own channel.
TEST_F(GuardTest, AFailedWriteIsRetriedByTheNextOk) {
  ::setenv("FRV_TRACE", "frvactiveguarddlg:1", 1);
  platform::trace_reload_settings();
  for (int version : {12, 15}) {
    SCOPED_TRACE(version);
    records = {{1, object(1, "2011", VS_AKTLMTYP_VUDARE)}};
    records[1].mitschneiden = VS_TRISTATE_OFF;
    online(version);
    sets = old_sets = 0;
    failing_sets = 1;
    host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.is_enabled(IDC_RECORDING), version == 15) << "automatic recording needs ITelvo15";
      page.click(IDC_INTERCOM);
      host.expect_message("", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_TRUE(page.modified());
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(show({1}), S_OK);
    EXPECT_EQ(version == 15 ? sets : old_sets, 2);
    EXPECT_EQ(version == 15 ? old_sets : sets, 0);
    EXPECT_EQ(records[1].aktlmschutzinfo.gegensprechen, VS_TRISTATE_ON);
    EXPECT_EQ(host.pending(), 0u);
  }
  EXPECT_NE(trace_text().find("frvactiveguarddlg 1 "), std::string::npos) << trace_text();
}

TEST_F(GuardTest, DifferingHotlinesAndTheChecks) {
  auto a = object(1, "2011", VS_AKTLMTYP_VUDARE), b = object(2, "2012", VS_AKTLMTYP_VUDARE);
  for (auto* x : {&a, &b}) {
    x->aktlmschutzinfo.hotline.state = VS_TRISTATE_ON;
    x->aktlmschutzinfo.hotline.hotlinetyp = VS_HOTLINE_SOFORT;
  }
  put(a.aktlmschutzinfo.hotline.zielrnr.zielrnr, "0301");
  put(b.aktlmschutzinfo.hotline.zielrnr.zielrnr, "0302");
  records = {{1, a}, {2, b}, {3, object(3, "2013", VS_AKTLMTYP_TASTE)}};
  online(15);
  host.expect_message("Please select only objects with identical type.", ui::IDOK);
  EXPECT_EQ(show({1, 3}), S_FALSE);

  host.expect_sheet("Active features", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.check_state(IDC_HOTLINE), 2);
    EXPECT_FALSE(page.is_enabled(IDC_HOTLINE_MODE));
    EXPECT_FALSE(page.is_enabled(IDC_HOTLINE_DEST));
    page.click(IDC_HOTLINE);
    EXPECT_TRUE(page.is_enabled(IDC_HOTLINE_DEST));
    // "immediately" needs a destination.
    page.set_text(IDC_HOTLINE_DEST, "");
    host.expect_message("One or more input fields contain an invalid value.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_HOTLINE_DEST);
    // "after a specified time" needs none and empties it.
    page.select(IDC_HOTLINE_MODE, page.ctl(IDC_HOTLINE_MODE).find_string_exact("after a specified time"));
    EXPECT_FALSE(page.is_enabled(IDC_HOTLINE_DEST));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(show({1, 2}), S_OK);
  for (uint32_t id : {1u, 2u}) {
    EXPECT_EQ(records[id].aktlmschutzinfo.hotline.hotlinetyp, VS_HOTLINE_NACH_ZEIT);
    EXPECT_EQ(frvtools::record_text(records[id].aktlmschutzinfo.hotline.zielrnr.zielrnr), "");
  }
}

}  // namespace
}  // namespace guard_test
