// The call-variant dialog as a user meets it: the tenant pages, the destination grid's checks
// and choices, the pickers, and the writes on OK.
#include <gtest/gtest.h>

#include "callvariants_fixture.h"
#include "callvariantsdlg.h"
#include "sheet.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace callvariants_test {
namespace {

using namespace frvcallvariantsdlg;

class SheetTest : public CallVariantTest {
 protected:
  void SetUp() override {
    CallVariantTest::SetUp();
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
  }
  void TearDown() override {
    module_.reset();
    CallVariantTest::TearDown();
  }
  // Runs the dialog with start page `start`; `script` gets the sheet.
  HRESULT run(uint32_t start, std::function<void(ui::PropertySheet&)> script) {
    host.expect_sheet("Properties of call variants", std::move(script));
    ComPtr<Ferovan::IFrvAnrufvarDialog> dialog;
    EXPECT_EQ(CAnrufvarDialog::create(nullptr, Ferovan::IFrvAnrufvarDialog::iid, dialog.put_void()), S_OK);
    dialog->SetStartPage(start);
    return dialog->DoModal(0);
  }
  static ui::Grid& grid(ui::PropertySheet& sheet) { return *ui::grid_of(*sheet.active_page(), IDC_GRID); }
  void known(unsigned flags) {
    server_->on<&ITelvo10::rnrtyp_get2>([flags](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{flags & arg.rnrtypmask, 0, 0, 0};
      return *out = task_copy(m), S_OK;
    });
  }
  std::unique_ptr<ui::ModuleScope> module_;
};

// Four tenant pages titled with the tenants' names; the start page chosen, an index past them
// opens the first. Cancel writes nothing.
TEST_F(SheetTest, TenantPagesAndStartPage) {
  online(10);
  EXPECT_EQ(run(2, [](ui::PropertySheet& sheet) {
              ASSERT_EQ(sheet.page_count(), 4);
              EXPECT_EQ(sheet.page(0).caption(), "Sales");
              EXPECT_EQ(sheet.page(3).caption(), "Board");
              EXPECT_EQ(sheet.active_index(), 2);
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_EQ(run(7, [](ui::PropertySheet& sheet) {
              EXPECT_EQ(sheet.active_index(), 0);
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_EQ(server_->count("varianten_set"), 0u);
}

// Typing a known number makes an internal destination written on OK and read back; an unknown
// number, a failed check and "VTel, grouped" in the night column are refused and keep the page.
TEST_F(SheetTest, TypedDestinationsAreCheckedAndWritten) {
  online(10);
  known(0);
  EXPECT_EQ(run(0, [&](ui::PropertySheet& sheet) {
              ui::Grid& g = grid(sheet);
              EXPECT_EQ(g.value(0, 13), "Forw. var.");
              EXPECT_EQ(g.value(1, 4), "T1V1");
              EXPECT_EQ(g.value(2, 1), "internal");
              EXPECT_TRUE(g.cell(0, 4).bold);  // tenant 1's active variant is 1
              ASSERT_TRUE(g.type(2, 4, "33"));
              EXPECT_TRUE(g.transfer_current_cell());
              EXPECT_EQ(g.value(2, 4), "internal 33");
              // The new destination is offered in every destination column.
              const auto& choices = g.cell(3, 13).choices;
              EXPECT_NE(std::find(choices.begin(), choices.end(), "internal 33"), choices.end());
              host.expect_message("Please specify a destination call number", ui::IDOK);
              ASSERT_TRUE(g.type(2, 6, "x"));
              EXPECT_FALSE(g.transfer_current_cell());
              g.set_control_text("release");
              EXPECT_TRUE(g.transfer_current_cell());
              host.expect_message("VTel, grouped is no valid destination for Night service.", ui::IDOK);
              ASSERT_TRUE(g.type(3, 5, "VTel, grouped"));
              EXPECT_FALSE(g.transfer_current_cell());
              host.expect_message("VTel, grouped is no valid destination for Night service.", ui::IDOK);
              EXPECT_FALSE(sheet.select_page(1));
              g.reset_current_cell(false);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(server_->count("varianten_set"), 1u);
  const auto written = stored({1, 0, VS_ANRUFART_ERSTANR});
  EXPECT_EQ(written[1].zielart, VS_ANRUFVARZIELART_INTERN);
  EXPECT_EQ(std::string(written[1].tlnrnr.tlnrnr, 2), "33");
  EXPECT_EQ(written[2].zielart, VS_ANRUFVARZIELART_INTERN) << "the other variants are written as read";
}

TEST_F(SheetTest, UnknownNumbersAreRefused) {
  online(10);
  known(0x80000000u);
  EXPECT_EQ(run(0, [&](ui::PropertySheet& sheet) {
              ui::Grid& g = grid(sheet);
              host.expect_message("Please specify a valid destination", ui::IDOK);
              ASSERT_TRUE(g.type(2, 4, "99"));
              EXPECT_FALSE(g.transfer_current_cell());
              g.reset_current_cell(false);
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_EQ(server_->count("varianten_set"), 0u);
}

// A number whose check fails is refused in the cell, and nothing is written.
TEST_F(SheetTest, AFailedCheckRefusesTheCell) {
  online(9);
  server_->answer<&ITelvo::rnrtyp_get>(frvtools_test::E_ACCESSDENIED);
  EXPECT_EQ(run(0, [&](ui::PropertySheet& sheet) {
              ui::Grid& g = grid(sheet);
              host.expect_message("", ui::IDOK);
              host.expect_message("Please specify a valid destination", ui::IDOK);
              ASSERT_TRUE(g.type(2, 4, "21"));
              EXPECT_FALSE(g.transfer_current_cell());
              EXPECT_EQ(g.value(2, 4), "internal 201");
              g.reset_current_cell(false);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(server_->count("varianten_set"), 0u);
}

// Choosing "VTel, standby" without standby consoles says so; "external" asks the number picker,
// which refuses a number the system does not take and keeps the dialog open.
TEST_F(SheetTest, PickersCompleteAChosenKind) {
  online(10);
  server_->on<&ITelvo3::vteldatsearch_begin>([](vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
  server_->on<&ITelvo3::vteldatsearch_next>([](vs_vteldatsearch_next_arg_t*, vs_vteldatsearchinfo_t** out) {
    return *out = task_copy(vs_vteldatsearchinfo_t{}), S_OK;
  });
  server_->on<&ITelvo3::vteldatsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
  known(0x00040000u);
  EXPECT_EQ(run(0, [&](ui::PropertySheet& sheet) {
              ui::Grid& g = grid(sheet);
              host.expect_message("No standby VTel is configured", ui::IDOK);
              ASSERT_TRUE(g.choose(2, 4, "VTel, standby"));
              g.reset_current_cell(false);
              host.expect_dialog(IDD_NUMBER, [&](ui::Dialog& d) {
                d.type(IDC_NUMBER, "089123");
                EXPECT_EQ(d.text(IDC_NUMBER), "0891") << "no more than the system's number length";
                d.click(ui::IDOK);
              });
              ASSERT_TRUE(g.choose(2, 5, "external"));
              EXPECT_TRUE(g.transfer_current_cell());
              EXPECT_EQ(g.value(2, 5), "external 0891");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(stored({1, 0, VS_ANRUFART_ERSTANR})[2].zielart, VS_ANRUFVARZIELART_EXTERN);
}

// The number picker takes or refuses a number by its own leading digits, up to the system's
// number length: here numbers beginning with 0 reach outside and no other does.
TEST_F(SheetTest, TheNumberPickerChecksTheNumberFromItsFirstDigit) {
  online(10);
  server_->on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
    const bool outside = arg.tlnrnr.tlnrnr[0] == '0';
    vs_rnrtypmask_t m{(outside ? 0x00040000u : 0u) & arg.rnrtypmask, 0, 0, 0};
    return *out = task_copy(m), S_OK;
  });
  const struct {
    std::string typed;
    bool taken;
  } cases[] = {
      {"0", true},      // the shortest outside number
      {"0891", true},   // an outside number with more digits after its first
      {"7", false},     // the shortest one that is not
      {"10", false},    // not outside, though its digits from the second are
      {"5089", false},  // likewise at the full length
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(run(0, [&](ui::PropertySheet& sheet) {
                ui::Grid& g = grid(sheet);
                host.expect_dialog(IDD_NUMBER, [&](ui::Dialog& d) {
                  d.type(IDC_NUMBER, c.typed);
                  if (!c.taken)
                    host.expect_message("There is no destination with the number " + c.typed + ". Please specify a valid",
                                        ui::IDOK);
                  d.click(ui::IDOK);
                  EXPECT_EQ(d.ended(), c.taken);
                  if (!d.ended()) d.click(ui::IDCANCEL);
                });
                ASSERT_TRUE(g.choose(2, 5, "external"));
                if (c.taken) {
                  EXPECT_TRUE(g.transfer_current_cell());
                  EXPECT_EQ(g.value(2, 5), "external " + c.typed);
                } else {
                  g.reset_current_cell(false);
                  EXPECT_EQ(g.value(2, 5), "internal 202") << "the cell keeps its destination";
                }
                sheet.press(ui::SheetButton::Cancel);
              }),
              S_FALSE);
  }
}

}  // namespace
}  // namespace callvariants_test
