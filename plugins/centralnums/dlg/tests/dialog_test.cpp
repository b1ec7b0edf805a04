// The central-number dialog as a user meets it, over a FakeTelvo that keeps what is written: its
// pages and start page, the checks of what is typed, the writes on OK and what a later dialog
// reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "centralnumsdlg.h"
#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace centralnumsdlg_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvcentralnumsdlg;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;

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
std::string number_of(const vs_zrnrinfo_t& e) {
  const char* d = reinterpret_cast<const char*>(e.rnr.tlnrnr);
  return std::string(d, strnlen(d, 4));
}
std::string name_of(const vs_zrnrinfo_t& e) {
  const char* d = reinterpret_cast<const char*>(e.name);
  return std::string(d, strnlen(d, sizeof e.name));
}

// The numbers of one vector as "number=name" in their places, empty places left out.
using Numbers = std::vector<std::string>;

class ZRnrDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    for (int k = 0; k < 4; ++k) firm.firms.firmarr[k].firm_id = id(static_cast<uint32_t>(100 + k));
    std::strcpy(firm.firms.firmarr[0].name, "Sales");
    std::strcpy(firm.firms.firmarr[1].name, "Service");
    std::strcpy(firm.firms.firmarr[3].name, "Board");
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    CoreTest::TearDown();
  }

  // The system's store: the numbers of each {tenant, kind}; a write keeps a number the system
  // holds elsewhere (`taken`) out and leaves the stored one, as the routines do.
  void online(int version) {
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    auto server = online_->telvo;
    server->on<&ITelvo3::firm_get>([this](vs_firm_t** out) { return *out = task_copy(firm), S_OK; });
    server->on<&ITelvo::faidlist_get>([this](vs_faidlist_t** out) {
      auto* list = task_copy(vs_faidlist_t{});
      list->vs_faidlist_t_len = static_cast<u_int>(faids.size());
      list->vs_faidlist_t_val = static_cast<vs_id_t*>(com::CoTaskMemAlloc(sizeof(vs_id_t) * (faids.size() + 1)));
      for (size_t i = 0; i < faids.size(); ++i) list->vs_faidlist_t_val[i] = id(faids[i]);
      return *out = list, S_OK;
    });
    server->on<&ITelvo::zrnrinfovec_get>([this](vs_zrnrinfovec_get_arg_t* arg, vs_zrnrinfovec_t** out) {
      if (fail_read) return com::E_FAIL;
      return *out = task_copy(store[Where(arg->faid, arg->typ)]), S_OK;
    });
    server->on<&ITelvo::zrnrinfovec_set>([this](vs_zrnrinfovec_set_arg_t* arg, vs_bool_t** out) {
      writes.push_back(Where(arg->faid, arg->typ));
      vs_zrnrinfovec_t& stored = store[writes.back()];
      vs_zrnrinfovec_t next{};
      int at = 0;
      for (int i = 0; i < 8; ++i) {
        const vs_zrnrinfo_t& given = arg->infovec.info[i];
        if (number_of(given).empty()) continue;
        next.info[at++] = number_of(given) == taken ? stored.info[i] : given;
      }
      stored = next;
      return *out = task_copy(vs_bool_true), S_OK;
    });
  }
  // Emergency numbers live with the first tenant whatever tenant is asked.
  std::pair<uint32_t, vs_zrnrtyp_t> Where(const vs_id_t& tenant, vs_zrnrtyp_t typ) const {
    return {typ == VS_ZRNRTYP_NOTRNR ? 100 : key(tenant), typ};
  }
  void put(uint32_t tenant, vs_zrnrtyp_t typ, const Numbers& numbers) {
    vs_zrnrinfovec_t v{};
    for (size_t i = 0; i < numbers.size(); ++i) {
      const std::string n = numbers[i].substr(0, numbers[i].find('=')), name = numbers[i].substr(numbers[i].find('=') + 1);
      std::memcpy(v.info[i].rnr.tlnrnr, n.data(), n.size());
      std::memcpy(v.info[i].name, name.data(), name.size());
    }
    store[{tenant, typ}] = v;
  }
  Numbers stored(uint32_t tenant, vs_zrnrtyp_t typ) {
    Numbers out;
    for (const auto& e : store[{tenant, typ}].info)
      if (!number_of(e).empty()) out.push_back(number_of(e) + "=" + name_of(e));
    return out;
  }
  // The fields of the active page, place by place, as "number=name" (empty places too).
  static Numbers shown(ui::PropertySheet& sheet) {
    Numbers out;
    for (int i = 0; i < kPlaces; ++i)
      out.push_back(sheet.active_page()->text(IDC_NUMBER_1 + i) + "=" + sheet.active_page()->text(IDC_NAME_1 + i));
    return out;
  }
  static void type(ui::PropertySheet& sheet, int place, const std::string& number, const std::string& name) {
    sheet.active_page()->set_text(IDC_NUMBER_1 + place, number);
    sheet.active_page()->set_text(IDC_NAME_1 + place, name);
  }

  com::HRESULT run(std::function<void(ui::PropertySheet&)> script, std::optional<uint32_t> start = std::nullopt) {
    host.expect_sheet("Central call numbers", std::move(script));
    ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
    EXPECT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
    if (start) dialog->SetStartPage(*start);
    return dialog->DoModal(0);
  }

  vs_firm_t firm{};
  std::vector<uint32_t> faids = {7, 8};
  std::map<std::pair<uint32_t, vs_zrnrtyp_t>, vs_zrnrinfovec_t> store;
  std::vector<std::pair<uint32_t, vs_zrnrtyp_t>> writes;
  std::string taken;
  bool fail_read = false;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

// With tenant separation one page per tenant (a tenant without a name by its number), then the
// emergency numbers; the start page names the tenant, one past the tenants opens the first.
// Without separation the first tenant's page alone; versions 1 and 2 take the first tenant of
// the list. Cancel writes nothing.
TEST_F(ZRnrDialogTest, OnePagePerTenantThenTheEmergencyNumbersAndTheStartPage) {
  online(10);
  firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
  put(101, VS_ZRNRTYP_INTERN, {"20=Desk", "21=Night"});
  put(100, VS_ZRNRTYP_NOTRNR, {"110=Police"});
  struct Case {
    uint32_t start;
    int active;
  } cases[] = {{1, 1}, {3, 3}, {4, 0}, {9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(run(
                  [&](ui::PropertySheet& sheet) {
                    ASSERT_EQ(sheet.page_count(), 5);
                    std::vector<std::string> captions;
                    for (int i = 0; i < 5; ++i) captions.push_back(sheet.page(i).caption());
                    EXPECT_EQ(captions, (std::vector<std::string>{"Sales", "Service", "Tenant 3", "Board", "Emergency numbers"}));
                    EXPECT_EQ(sheet.active_index(), c.active);
                    sheet.select_page(1);
                    EXPECT_EQ(shown(sheet), (Numbers{"20=Desk", "21=Night", "=", "=", "=", "=", "=", "="}));
                    sheet.select_page(4);
                    EXPECT_EQ(shown(sheet)[0], "110=Police");
                    sheet.press(ui::SheetButton::Cancel);
                  },
                  c.start),
              S_FALSE);
  }
  firm.lm_anrufvertjefirma = vs_bool_false;
  EXPECT_EQ(run(
                [](ui::PropertySheet& sheet) {
                  ASSERT_EQ(sheet.page_count(), 2);
                  EXPECT_EQ(sheet.page(0).caption(), "Central call numbers");
                  EXPECT_EQ(sheet.active_index(), 0);
                  sheet.press(ui::SheetButton::Ok);  // nothing changed: nothing written
                },
                2),
            S_OK);
  online(2);
  put(7, VS_ZRNRTYP_INTERN, {"30=Old"});
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              ASSERT_EQ(sheet.page_count(), 2);
              EXPECT_EQ(shown(sheet)[0], "30=Old");
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_TRUE(writes.empty());
}

// OK writes the changed pages only, and a later dialog reads back what the system keeps: a number
// added, a name changed, a number emptied, in the page's order.
TEST_F(ZRnrDialogTest, OkWritesTheChangedPagesAndALaterDialogReadsThemBack) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main", "11=Old", "12=Gone"});
  put(100, VS_ZRNRTYP_NOTRNR, {"110=Police"});
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              type(sheet, 1, "11", "Reception");
              type(sheet, 2, "", "");
              type(sheet, 5, "13", "");
              sheet.select_page(1);  // the emergency numbers: looked at, not changed
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, vs_zrnrtyp_t>>{{100, VS_ZRNRTYP_INTERN}}));
  EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), (Numbers{"10=Main", "11=Reception", "13="}));
  EXPECT_EQ(stored(100, VS_ZRNRTYP_NOTRNR), (Numbers{"110=Police"}));
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              EXPECT_EQ(shown(sheet), (Numbers{"10=Main", "11=Reception", "13=", "=", "=", "=", "=", "="}));
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
}

// What cannot be stored is refused with its cause before anything is written, the page kept.
TEST_F(ZRnrDialogTest, WhatCannotBeStoredIsRefusedWithItsCause) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
  struct Case {
    int place;
    const char* number;
    const char* name;
    const char* said;
  } cases[] = {
      {1, "1a", "", "\"1a\" is not a call number: a call number has only digits."},
      {1, "10", "Two", "The call number 10 is given twice."},
      {2, "", "Lost", "The name \"Lost\" has no call number: enter the number it belongs to."},
      {1, "12", "\xE6\x97\xA5", ""},  // a character the system's code page does not hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                type(sheet, c.place, c.number, c.name);
                host.expect_message(c.said, ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                EXPECT_EQ(host.transcript().back().kind, "message");
                sheet.press(ui::SheetButton::Cancel);
              }),
              S_FALSE);
  }
  EXPECT_TRUE(writes.empty());
}

// A number the system holds elsewhere is not taken: the box names it, the page shows what the
// system keeps and the sheet stays open; what was written counts as a change.
TEST_F(ZRnrDialogTest, ANumberTheSystemDidNotTakeIsNamedAndThePageShowsWhatItKeeps) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
  taken = "99";
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              type(sheet, 0, "99", "Main");
              type(sheet, 1, "14", "Fax");
              host.expect_message(
                  "The system did not take these call numbers, as they are in use or collide with other numbers "
                  "of the numbering plan: 99",
                  ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              EXPECT_EQ(shown(sheet)[0], "10=Main");
              EXPECT_EQ(shown(sheet)[1], "14=Fax");
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_OK);
  EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), (Numbers{"10=Main", "14=Fax"}));
}

// A system whose numbers cannot be read shows the error and opens no sheet; one without tenants
// says so.
TEST_F(ZRnrDialogTest, AFailedReadOrASystemWithoutTenantsOpensNoSheet) {
  online(10);
  fail_read = true;
  ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
  ASSERT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(com::FAILED(dialog->DoModal(0)));
  online(2);
  fail_read = false;
  faids.clear();
  host.expect_message("The system has no tenant, so it has no central call numbers to edit.", ui::IDOK);
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  for (const auto& shown : host.transcript()) EXPECT_NE(shown.kind, "sheet");
}

}  // namespace
}  // namespace centralnumsdlg_test
