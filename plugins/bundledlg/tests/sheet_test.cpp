// The trunk-group sheet through the dialog class: its pages by trunk type, the write order,
// failed writes, the read-back record, and the pages as a user meets them.
#include "bundle_fixture.h"
#include "frvbundledlg/bndl_dialog.h"
#include "frvbundledlg/pages.h"
#include "ui/list_control.h"

namespace bundledlg_test {
namespace {

using namespace frvbundledlg;
using Names = std::vector<std::string>;
using ui::SheetButton;

constexpr int IDC_G_ANTYP = 215, IDC_G_COUNTRY = 207, IDC_G_ACCESS = 210, IDC_G_DDI = 252, IDC_G_NONIP = 253,
              IDC_G_VKR = 212, IDC_G_OVERFLOW = 213, IDC_G_SHOW = 258;
constexpr int IDC_C_BELKZ = 234, IDC_C_ADD = 215, IDC_C_RADD = 218, IDC_C_RBELKZ = 235, IDC_C_EDIT = 216,
              IDC_C_REMOVE = 217, IDC_C_REDIT = 219, IDC_C_RREMOVE = 220;
constexpr int IDC_S_TEI = 211, IDC_S_SWITCH = 202, IDC_H_DTMF = 215;

class SheetTest : public BundleTest {
 protected:
  ComPtr<Ferovan::IFrvBndlDialog> make(const vs_id_t& id) {
    ComPtr<Ferovan::IFrvBndlDialog> d;
    EXPECT_EQ(CBndlDialog::create(nullptr, Ferovan::IFrvBndlDialog::iid, d.put_void()), S_OK);
    if (d) {
      EXPECT_EQ(d->SetBndlId(id), S_OK);
    }
    return d;
  }
  // The dialog of the stored trunk group, run with `script`; DoModal's answer.
  HRESULT run(const std::function<void(ui::PropertySheet&)>& script, ComPtr<Ferovan::IFrvBndlDialog>* keep = nullptr) {
    auto d = make(stored.bndlinfo2.bndlid);
    host.expect_sheet("Properties of trunk group", script);
    const HRESULT hr = d->DoModal(0);
    if (keep) *keep = d;
    return hr;
  }
};

TEST_F(SheetTest, DoModalWithoutAnIdShowsNothing) {
  online(15);
  auto d = make(vs_id_t{});
  EXPECT_EQ(d->DoModal(0), com::E_INVALIDARG);
  ComPtr<Ferovan::IFrvBndlDialog> fresh;
  ASSERT_EQ(CBndlDialog::create(nullptr, Ferovan::IFrvBndlDialog::iid, fresh.put_void()), S_OK);
  EXPECT_EQ(fresh->DoModal(0), com::E_INVALIDARG);
  EXPECT_EQ(sessions(), 0u);
}

// General and Access codes, then the digital page for S0/S2M and MSN trunk groups, the
// analogue page for every other type; the title carries the trunk-group number.
TEST_F(SheetTest, ThePagesFollowTheTrunkType) {
  const struct {
    vs_xltgtyp_t type;
    int expanded;
  } cases[] = {{VS_XLTGTYP_ASH, 211},   {VS_XLTGTYP_S0AS, 210},   {VS_XLTGTYP_S0MSN, 210}, {VS_XLTGTYP_S2MFV, 210},
               {VS_XLTGTYP_QSIGIP, 211}, {static_cast<vs_xltgtyp_t>(12), 211}};
  for (const auto& c : cases) {
    online(15);
    stored = trunk_group(c.type);
    stored.bndlinfo2.bndlnr = 7;
    EXPECT_EQ(run([&](ui::PropertySheet& s) {
                ASSERT_EQ(s.page_count(), 3) << c.type;
                EXPECT_EQ(s.page(0).template_id(), 204);
                EXPECT_EQ(s.page(1).template_id(), 209);
                EXPECT_EQ(s.page(2).template_id(), c.expanded) << c.type;
                EXPECT_EQ(s.title(), "Properties of trunk group 7");
                s.press(SheetButton::Cancel);
              }),
              S_FALSE);
    EXPECT_EQ(count("hkzbndlinfoex_get") + count("sxxbndlinfoex3_get"), 0u) << "the pages read when first shown";
  }
}

// Every page changed: the records are written in their fixed order, the switches only from
// interface version 10 on.
TEST_F(SheetTest, ApplyWritesTheRecordsInTheirOrder) {
  const struct {
    int version;
    Names writes;
  } cases[] = {
      {15, {"bndlinfo3_set", "sxxbndlinfoex3_set", "swschalter3_set", "belkzinfo_set"}},
      {9, {"bndlinfo2_set", "sxxbndlinfoex3_set", "belkzinfo_set"}},
  };
  for (const auto& c : cases) {
    online(c.version);
    stored = trunk_group(VS_XLTGTYP_S0AS);
    codes = {belkz(101, "90")};
    digital.tei = 0;
    EXPECT_EQ(run([&](ui::PropertySheet& s) {
                s.page(0).click(IDC_G_NONIP);
                ASSERT_TRUE(s.select_page(2));
                s.page(2).type(IDC_S_TEI, "3");
                if (c.version >= 10) s.page(2).type(IDC_S_SWITCH, "NEW");
                ASSERT_TRUE(s.select_page(1));
                ui::ListControl& list = *s.page(1).ctl(IDC_C_BELKZ).list;
                ASSERT_EQ(list.count(), 1);
                host.expect_dialog(202, [](ui::Dialog& d) {
                  d.click(225);  // tie line
                  d.click(ui::IDOK);
                });
                list.user_select(0);
                s.page(1).click(216);
                EXPECT_TRUE(s.press(SheetButton::Ok));
              }),
              S_OK)
        << c.version;
    EXPECT_EQ(writes(), c.writes) << c.version;
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].wahlbewmask, 16u | 32u);
  }
}

// A failed write stops the sequence where it failed, keeps the sheet open with its pages
// modified, and a sheet closed after it tells the caller the save failed.
TEST_F(SheetTest, AFailedWriteStopsTheSequenceAndTheCallerSeesEFail) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_ASH);
  failing = {"hkzbndlinfoex_set"};
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              s.page(0).click(IDC_G_NONIP);
              ASSERT_TRUE(s.select_page(2));
              s.page(2).click(IDC_H_DTMF);
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(s.press(SheetButton::Apply));
              EXPECT_TRUE(s.page(2).modified());
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(s.press(SheetButton::Ok));
              EXPECT_FALSE(s.ended()) << "the sheet stays open";
              s.press(SheetButton::Cancel);
            }),
            com::E_FAIL);
  EXPECT_EQ(writes(), (Names{"bndlinfo3_set", "hkzbndlinfoex_set", "hkzbndlinfoex_set"}))
      << "the trunk-group record once, the codes never";
  // Once the write goes through, OK closes the sheet with S_OK.
  failing.clear();
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(2));
              s.page(2).click(IDC_H_DTMF);
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
}

// Cancel after an Apply that wrote: the caller learns that something was written.
TEST_F(SheetTest, CancelAfterASuccessfulApplyAnswersSOk) {
  online(15);
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              s.page(0).click(IDC_G_NONIP);
              EXPECT_TRUE(s.press(SheetButton::Apply));
              s.press(SheetButton::Cancel);
            }),
            S_OK);
  EXPECT_EQ(writes(), Names{"bndlinfo3_set"});
  EXPECT_EQ(run([](ui::PropertySheet& s) { EXPECT_TRUE(s.press(SheetButton::Ok)); }), S_OK);
  EXPECT_EQ(writes(), Names{"bndlinfo3_set"}) << "OK without a change writes nothing";
  // A page typed into without a change: Apply writes nothing, and Cancel answers S_FALSE.
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              s.page(0).type(IDC_G_COUNTRY, "49");
              EXPECT_TRUE(s.press(SheetButton::Apply));
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_EQ(writes(), Names{"bndlinfo3_set"});
}

// The record read back after OK counts every access code and names the first three, in the
// order of the codes read as hexadecimal numbers.
TEST_F(SheetTest, TheReadBackRecordSummarisesTheCodes) {
  online(15);
  codes = {belkz(101, "100"), belkz(101, "99"), belkz(101, "*5"), belkz(101, "A0"), belkz(101, "98")};
  backward = {rbelkz(101, "99", 1)};
  ComPtr<Ferovan::IFrvBndlDialog> d;
  EXPECT_EQ(run(
                [&](ui::PropertySheet& s) {
                  ASSERT_TRUE(s.select_page(1));
                  EXPECT_TRUE(s.press(SheetButton::Ok));
                },
                &d),
            S_OK);
  vs_bndlinfo_t* one = nullptr;
  ASSERT_EQ(d->GetBndlInfo(&one), S_OK);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->anzbelkz, 5u);
  EXPECT_EQ(text_of(one->arrbelkz[0].tlnrnr), "*5");
  EXPECT_EQ(text_of(one->arrbelkz[1].tlnrnr), "98");
  EXPECT_EQ(text_of(one->arrbelkz[2].tlnrnr), "99");
  EXPECT_EQ(one->anzrbelkz, 1u);
  com::CoTaskMemFree(one);
  vs_bndlinfoX_t* all = nullptr;
  ASSERT_EQ(d->GetBndlInfoX(&all), S_OK);
  EXPECT_EQ(all->bndlinfo2.anzbelkz, 5u);
  com::CoTaskMemFree(all);
}

// After an Apply the sheet's trunk-group record carries the summary of the codes the system now
// holds (their count and the first three), so that the next write of the record sends it; what
// the caller is handed after a Cancel is that record as written, not a change typed after it.
TEST_F(SheetTest, AfterAnApplyTheRecordCarriesTheHeldCodesIntoTheNextWrite) {
  online(15);
  codes = {belkz(101, "98"), belkz(101, "99")};
  stored.bndlinfo2.anzbelkz = 0;
  ComPtr<Ferovan::IFrvBndlDialog> d;
  vs_bndlinfoX_t first{}, second{};
  EXPECT_EQ(run(
                [&](ui::PropertySheet& s) {
                  ASSERT_TRUE(s.select_page(1));  // the codes shown, so that the record sums them
                  ASSERT_TRUE(s.select_page(0));
                  s.page(0).click(IDC_G_NONIP);
                  EXPECT_TRUE(s.press(SheetButton::Apply));
                  first = stored;
                  s.page(0).click(IDC_G_NONIP);
                  EXPECT_TRUE(s.press(SheetButton::Apply));
                  second = stored;
                  s.page(0).click(IDC_G_NONIP);  // typed, not written
                  s.press(SheetButton::Cancel);
                },
                &d),
            S_OK);
  EXPECT_EQ(first.bndlinfo2.anzbelkz, 0u) << "the first write is the record as read";
  EXPECT_EQ(second.bndlinfo2.anzbelkz, 2u);
  EXPECT_EQ(text_of(second.bndlinfo2.arrbelkz[0].tlnrnr), "98");
  EXPECT_EQ(text_of(second.bndlinfo2.arrbelkz[1].tlnrnr), "99");
  vs_bndlinfoX_t* all = nullptr;
  ASSERT_EQ(d->GetBndlInfoX(&all), S_OK);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->bndlinfo2.nonip2ip, second.bndlinfo2.nonip2ip);
  com::CoTaskMemFree(all);
}

// While the digital page was never opened, the identification follows a changed access call
// number as long as it still showed the number loaded.
TEST_F(SheetTest, TheIdentificationFollowsTheAccessNumber) {
  for (bool same_as_loaded : {true, false}) {
    online(15);
    stored = trunk_group(VS_XLTGTYP_S0AS);
    digital.eurornr = stored.bndlinfo2.intrnr;
    if (!same_as_loaded) put(digital.eurornr.natrnr.rnr.rnr, "999");
    sxx3.clear();
    EXPECT_EQ(run([&](ui::PropertySheet& s) {
                s.page(0).type(IDC_G_ACCESS, "4800");
                EXPECT_TRUE(s.press(SheetButton::Ok));
              }),
              S_OK);
    if (same_as_loaded) {
      ASSERT_EQ(sxx3.size(), 1u);
      EXPECT_EQ(text_of(sxx3[0].eurornr.natrnr.rnr.rnr), "4800");
    } else {
      EXPECT_TRUE(sxx3.empty());
    }
    EXPECT_EQ(text_of(stored.bndlinfo2.intrnr.natrnr.rnr.rnr), "4800");
  }
}

// ---- the General page

// The record the dialog answers is what the system holds: a tie-line name typed and carried
// to the binding by a page change, then Cancel, or typed and refused by a failed write, then
// Cancel, leaves the caller's rows at the stored name; only a write that went through changes it.
TEST_F(SheetTest, TheAnsweredRecordIsWhatTheSystemHolds) {
  constexpr int IDC_G_TIELINE = 211;
  const struct {
    const char* what;
    bool write_fails, ok;
    HRESULT answer;
    const char* held;
  } cases[] = {
      {"page change, Cancel", false, false, S_FALSE, "Tag Zwei"},
      {"failed OK, Cancel", true, true, com::E_FAIL, "Tag Zwei"},
      {"OK", false, true, S_OK, "Tag Drei"},
  };
  for (const auto& c : cases) {
    online(15);
    stored = trunk_group(VS_XLTGTYP_S2MFV);  // a tie line: its name is the tie-line field
    put(stored.bndlinfo2.gegenanlage.standort, "Tag Zwei");
    failing.clear();
    if (c.write_fails) failing = {"bndlinfo3_set"};
    ComPtr<Ferovan::IFrvBndlDialog> d;
    EXPECT_EQ(run(
                  [&](ui::PropertySheet& s) {
                    s.page(0).type(IDC_G_TIELINE, "Tag Drei");
                    if (!c.ok) {
                      ASSERT_TRUE(s.select_page(1));
                      s.press(SheetButton::Cancel);
                      return;
                    }
                    if (c.write_fails) host.expect_message("", ui::IDOK);
                    s.press(SheetButton::Ok);
                    if (!s.ended()) s.press(SheetButton::Cancel);
                  },
                  &d),
              c.answer)
        << c.what;
    vs_bndlinfo_t* one = nullptr;
    ASSERT_EQ(d->GetBndlInfo(&one), S_OK) << c.what;
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(text_of(one->gegenanlage.standort), c.held) << c.what;
    com::CoTaskMemFree(one);
    EXPECT_EQ(text_of(stored.bndlinfo2.gegenanlage.standort), c.held) << c.what << ": the system";
  }
}

// A three-valued field holding 2 shows a three-state box and keeps 2 when left untouched; an
// overflow group of 0 leaves its list without a selection and keeps 0.
TEST_F(SheetTest, TheGeneralPageKeepsWhatTheUserLeftAlone) {
  online(15);
  stored.bndlinfo2.nonip2ip = VS_TRISTATE_INDETERMINATE;
  stored.bndlinfo2.reserve4 = VS_TRISTATE_INDETERMINATE;
  stored.bndlinfo2.reserve3 = VS_TRISTATE_ON;  // external applications: shown for tie lines only
  put(stored.bndlinfo2.gegenanlage.standort, "Main");
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ui::PropertyPage& p = s.page(0);
              EXPECT_EQ(p.check_state(IDC_G_NONIP), 2);
              EXPECT_EQ(p.cur_sel(IDC_G_OVERFLOW), -1);
              EXPECT_EQ(p.text(IDC_G_ANTYP), "PSTN") << "the access type as read";
              EXPECT_TRUE(p.ctl(IDC_G_SHOW).visible);
              p.type(IDC_G_COUNTRY, "43");
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(sent3.size(), 1u);
  EXPECT_EQ(sent3[0].bndlinfo2.nonip2ip, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(sent3[0].bndlinfo2.reserve4, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(sent3[0].bndlinfo2.reserve3, VS_TRISTATE_ON) << "hidden, and kept";
  EXPECT_EQ(sent3[0].bndlinfo2.ubndlnr, 0u);
  EXPECT_EQ(text_of(sent3[0].bndlinfo2.intrnr.lkz.lkz), "43");
  EXPECT_EQ(text_of(sent3[0].bndlinfo2.gegenanlage.standort), "Main");
  // A version that shows neither time synchronisation nor external applications keeps both.
  online(7);
  stored.bndlinfo2.reserve2 = VS_TRISTATE_ON;
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              s.page(0).type(IDC_G_COUNTRY, "44");
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(sent2.size(), 1u);
  EXPECT_EQ(sent2[0].reserve2, VS_TRISTATE_ON);
  EXPECT_EQ(sent2[0].reserve3, VS_TRISTATE_ON);
}

// Changing the access type changes the trunk type: an S2M exchange line becomes an S2M tie
// line with layer 0 and back with layer -1; an MSN group asks before it becomes PSTN.
TEST_F(SheetTest, TheAccessTypeChangesTheTrunkType) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_S2MAS);
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ui::PropertyPage& p = s.page(0);
              p.select(IDC_G_ANTYP, p.ctl(IDC_G_ANTYP).find_string_exact("Tie line"));
              EXPECT_FALSE(p.ctl(IDC_G_COUNTRY).visible);
              EXPECT_TRUE(s.press(SheetButton::Apply));
              EXPECT_EQ(stored.bndlinfo2.xltgtyp, VS_XLTGTYP_S2MFV);
              EXPECT_EQ(stored.bndlinfo2.fvlayer, 0);
              p.select(IDC_G_ANTYP, p.ctl(IDC_G_ANTYP).find_string_exact("PSTN"));
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(stored.bndlinfo2.xltgtyp, VS_XLTGTYP_S2MAS);
  EXPECT_EQ(stored.bndlinfo2.fvlayer, VS_FVLAYER_NONE);

  stored = trunk_group(VS_XLTGTYP_S0MSN);
  sent3.clear();
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ui::PropertyPage& p = s.page(0);
              EXPECT_FALSE(p.is_enabled(IDC_G_ACCESS)) << "an MSN group without DDI has no access number";
              EXPECT_EQ(p.text(IDC_G_ACCESS), "");
              p.click(IDC_G_DDI);
              EXPECT_TRUE(p.is_enabled(IDC_G_ACCESS));
              host.expect_message("MSN table", ui::IDNO);
              p.select(IDC_G_ANTYP, p.ctl(IDC_G_ANTYP).find_string_exact("PSTN"));
              EXPECT_EQ(p.text(IDC_G_ANTYP), "MSN extern");
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_TRUE(sent3.empty());
}

// ---- the access-code page

// An incoming-only trunk group keeps no access codes: Add is greyed and the codes go at OK.
TEST_F(SheetTest, AnIncomingOnlyTrunkGroupLosesItsAccessCodes) {
  online(15);
  stored.bndlinfo2.vkr = VS_VERK_KOM;
  codes = {belkz(101, "90")};
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(1));
              EXPECT_EQ(s.page(1).ctl(IDC_C_BELKZ).list->count(), 0);
              EXPECT_FALSE(s.page(1).is_enabled(IDC_C_ADD));
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(writes(), Names{"belkzinfo_unset"});
  EXPECT_TRUE(codes.empty());
}

// The code buttons follow the selection and the system's limits: Edit for one code, Remove for
// one or more, Add while the group has room.
TEST_F(SheetTest, TheCodeButtonsFollowTheSelectionAndTheLimits) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_S0FV);
  codes = {belkz(101, "90"), belkz(101, "91")};
  backward = {rbelkz(101, "90", 4)};
  max_codes = 2;
  max_backward = 1;
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(1));
              ui::PropertyPage& p = s.page(1);
              auto enabled = [&p] {
                std::vector<bool> out;
                for (int id : {IDC_C_ADD, IDC_C_EDIT, IDC_C_REMOVE, IDC_C_RADD, IDC_C_REDIT, IDC_C_RREMOVE})
                  out.push_back(p.is_enabled(id));
                return out;
              };
              EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false, false})) << "both lists full";
              ui::ListControl& list = *p.ctl(IDC_C_BELKZ).list;
              list.user_select(0);
              EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, false, false, false}));
              list.set_item_state(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
              list.click(1);
              EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false, false, false})) << "two codes";
              p.ctl(IDC_C_RBELKZ).list->user_select(0);
              EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false, true, true}));
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
  max_codes = 3;
  max_backward = 2;
  frvtools::testing::reset_sysparam_cache();
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(1));
              EXPECT_TRUE(s.page(1).is_enabled(IDC_C_ADD));
              EXPECT_TRUE(s.page(1).is_enabled(IDC_C_RADD));
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
}

// A backward-seizure code added in this opening on an access code added in it follows that
// code: renamed with it and removed with it when the user agrees.
TEST_F(SheetTest, ABackwardCodeAddedHereFollowsItsAccessCode) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_S0FV);
  free_numbers = {code("9")};
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(1));
              ui::PropertyPage& p = s.page(1);
              ui::ListControl& codes = *p.ctl(IDC_C_BELKZ).list;
              ui::ListControl& back = *p.ctl(IDC_C_RBELKZ).list;
              auto row = [&codes](const std::string& code) {
                for (int i = 0; i < codes.count(); ++i)
                  if (codes.item_text(i, 0) == code) return i;
                return -1;
              };
              host.expect_dialog(202, [](ui::Dialog& d) {
                d.type(204, "95");
                d.click(ui::IDOK);
              });
              p.click(IDC_C_ADD);
              host.expect_dialog(205, [](ui::Dialog& d) {
                EXPECT_EQ(d.text(243), "95");
                d.select(235, d.ctl(235).find_string_exact("Internal"));
                d.click(ui::IDOK);
              });
              p.click(IDC_C_RADD);
              ASSERT_EQ(back.count(), 1);
              EXPECT_EQ(back.item_text(0, 0), "95");

              codes.user_select(row("95"));
              host.expect_dialog(202, [](ui::Dialog& d) {
                d.type(204, "96");
                d.click(ui::IDOK);
              });
              host.expect_message("be changed into 96 as well?", ui::IDYES);
              p.click(IDC_C_EDIT);
              ASSERT_EQ(back.count(), 1);
              EXPECT_EQ(back.item_text(0, 0), "96");
              host.expect_dialog(205, [](ui::Dialog& d) {
                std::vector<std::string> offered;
                for (const auto& item : d.ctl(243).items) offered.push_back(item.text);
                EXPECT_EQ(offered, (std::vector<std::string>{"9", "96"})) << "the added code under its new name";
                d.click(ui::IDCANCEL);
              });
              p.click(IDC_C_RADD);

              codes.user_select(row("96"));
              host.expect_message("really want to delete the selected", ui::IDYES);
              host.expect_message("Should this be deleted?", ui::IDYES);
              p.click(IDC_C_REMOVE);
              EXPECT_EQ(row("96"), -1);
              EXPECT_EQ(back.count(), 0);
              EXPECT_EQ(host.pending(), 0u);
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
}

// A backward-seizure code offers the codes of the system and those added in this opening; a
// conflicting connection type keeps the dialog open and names the firm.
TEST_F(SheetTest, BackwardSeizureCodesRestOnAccessCodes) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_S0FV);
  free_numbers = {code("10"), code("9")};
  backward = {rbelkz(101, "9", 4)};
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(1));
              ui::PropertyPage& p = s.page(1);
              host.expect_dialog(202, [](ui::Dialog& d) {
                d.type(204, "95");
                d.click(ui::IDOK);
              });
              p.click(IDC_C_ADD);
              host.expect_dialog(205, [this](ui::Dialog& d) {
                const ui::Control& list = d.ctl(243);
                ASSERT_EQ(list.items.size(), 3u);
                // The list shows its texts sorted; the dialog's own order is by value, and a
                // new code starts on the last of that order.
                EXPECT_EQ(list.items[0].text, "10");
                EXPECT_EQ(list.items[1].text, "9");
                EXPECT_EQ(list.items[2].text, "95");
                EXPECT_EQ(d.text(243), "95");
                // Code 9 gives firm 1 a connection type already: internal/external conflicts.
                d.select(235, d.ctl(235).find_string_exact("Internal/external"));
                host.expect_message("For the firm 1", ui::IDOK);
                d.click(ui::IDOK);
                EXPECT_FALSE(d.ended());
                d.select(235, d.ctl(235).find_string_exact("Internal"));
                d.click(ui::IDCANCEL);
              });
              p.click(IDC_C_RADD);
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
}

}  // namespace
}  // namespace bundledlg_test
