// The "Expanded" pages of the trunk-group sheet as a user meets them.
#include "bundle_fixture.h"
#include "frvbundledlg/bndl_dialog.h"
#include "platform/language.h"
#include "ui/letter_check.h"

namespace bundledlg_test {
namespace {

using namespace frvbundledlg;
using ui::SheetButton;

constexpr int IDC_H_GGANR = 213, IDC_H_FIRM = 212, IDC_H_ENQUIRY = 214, IDC_H_DTMF = 215, IDC_H_CPT = 216;
constexpr int IDC_S_TEI = 211, IDC_S_LAYER = 230, IDC_S_PARTIAL = 245, IDC_S_CRC4 = 256;

class PagesTest : public BundleTest {
 protected:
  HRESULT run(const std::function<void(ui::PropertySheet&)>& script) {
    ComPtr<Ferovan::IFrvBndlDialog> d;
    EXPECT_EQ(CBndlDialog::create(nullptr, Ferovan::IFrvBndlDialog::iid, d.put_void()), S_OK);
    d->SetBndlId(stored.bndlinfo2.bndlid);
    host.expect_sheet("Properties of trunk group", script);
    return d->DoModal(0);
  }
};

// The switches the analogue page offers follow the interface version; the barring groups are
// the system's range; a firm the system does not know and the hidden direct number are kept.
TEST_F(PagesTest, TheAnaloguePageOffersWhatTheVersionHasAndKeepsWhatItDoesNotShow) {
  const struct {
    int version;
    bool dtmf, enquiry;
  } cases[] = {{2, false, false}, {3, true, false}, {4, true, true}};
  for (const auto& c : cases) {
    online(c.version);
    stored = trunk_group(VS_XLTGTYP_ASH);
    analogue.gganr = 2;
    analogue.faid = id_of(99);  // no firm of the system
    put(analogue.tlnrnr.tlnrnr, "31");
    EXPECT_EQ(run([&](ui::PropertySheet& s) {
                ASSERT_TRUE(s.select_page(2));
                ui::PropertyPage& p = s.page(2);
                EXPECT_EQ(p.is_enabled(IDC_H_DTMF), c.dtmf) << c.version;
                EXPECT_EQ(p.is_enabled(IDC_H_CPT), c.dtmf) << c.version;
                EXPECT_EQ(p.ctl(IDC_H_ENQUIRY).visible, c.enquiry) << c.version;
                const ui::Control& groups = p.ctl(IDC_H_GGANR);
                ASSERT_EQ(groups.items.size(), 4u);
                EXPECT_EQ(groups.items.front().text, "1");
                EXPECT_EQ(p.text(IDC_H_GGANR), "2");
                EXPECT_EQ(p.cur_sel(IDC_H_FIRM), -1);
                p.select(IDC_H_GGANR, 2);
                EXPECT_TRUE(s.press(SheetButton::Ok));
              }),
              S_OK);
    EXPECT_EQ(analogue.gganr, 3u) << c.version;
    EXPECT_EQ(number_of(analogue.faid), 99u);
    EXPECT_EQ(text_of(analogue.tlnrnr.tlnrnr), "31");
  }
}

// A page that cannot read its record shows the error and closes the sheet as cancelled.
TEST_F(PagesTest, APageThatCannotFillItselfEndsTheSheet) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_ASH);
  failing = {"hkzbndlinfoex_get"};
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              host.expect_message("", ui::IDOK);
              s.select_page(2);
              EXPECT_TRUE(s.ended());
              EXPECT_EQ(s.end_code(), ui::IDCANCEL);
            }),
            S_FALSE);
  EXPECT_TRUE(writes().empty());
}

// An MSN group whose TEI is below the system's minimum cannot be left; the focus goes to the TEI.
TEST_F(PagesTest, AnMsnGroupWithATeiBelowTheMinimumCannotBeLeft) {
  online(15);
  stored = trunk_group(VS_XLTGTYP_S0MSN);
  min_msn_tei = 5;
  digital.tei = 7;
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(2));
              ui::PropertyPage& p = s.page(2);
              p.type(IDC_S_TEI, "3");
              host.expect_message("at least  5", ui::IDOK);
              EXPECT_FALSE(s.select_page(0));
              EXPECT_EQ(p.focus(), IDC_S_TEI);
              p.type(IDC_S_TEI, "6");
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  ASSERT_FALSE(sxx3.empty());
  EXPECT_EQ(sxx3.back().tei, 6u);
}

// Partial rerouting and CRC4 are shown for the versions and trunk types that have them (an MSN
// group keeps no partial rerouting); an S0 tie line on version 5 offers all eight layers.
TEST_F(PagesTest, TheDigitalPageShowsWhatTheVersionAndTrunkTypeHave) {
  const struct {
    int version;
    vs_xltgtyp_t type;
    bool partial, crc4;
    size_t layers;
  } cases[] = {
      {1, VS_XLTGTYP_S0AS, false, false, 0},
      {15, VS_XLTGTYP_S0AS, true, false, 0},
      {15, VS_XLTGTYP_S2MAS, true, true, 1},
      {5, VS_XLTGTYP_S0FV, false, false, 8},
      {15, VS_XLTGTYP_S0FV, false, false, 4},
      {15, VS_XLTGTYP_S0MSN, false, false, 0},
  };
  for (const auto& c : cases) {
    online(c.version);
    stored = trunk_group(c.type);
    EXPECT_EQ(run([&](ui::PropertySheet& s) {
                ASSERT_TRUE(s.select_page(2));
                ui::PropertyPage& p = s.page(2);
                EXPECT_EQ(p.ctl(IDC_S_PARTIAL).visible, c.partial) << c.version << " " << c.type;
                EXPECT_EQ(p.ctl(IDC_S_CRC4).visible, c.crc4) << c.version << " " << c.type;
                EXPECT_EQ(p.ctl(IDC_S_LAYER).items.size(), c.layers) << c.version << " " << c.type;
                s.press(SheetButton::Cancel);
              }),
              S_FALSE);
  }
}

// Partial rerouting follows the access type chosen on the General page: an S0 exchange line made
// an MSN group no longer offers it and sends it off, and made an exchange line again offers it,
// marks the page changed when clicked and sends it on. An S2M exchange line offers it too (as
// stored, and switched off sends it off); version 1 offers it nowhere.
TEST_F(PagesTest, PartialReroutingIsOfferedOnlyWhereTheSystemKeepsIt) {
  constexpr int IDC_G_ANTYP = 215;
  online(15);
  stored = trunk_group(VS_XLTGTYP_S0AS);
  digital.partial_rerouting = vs_bool_true;
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ui::PropertyPage& general = s.page(0);
              general.select(IDC_G_ANTYP, general.ctl(IDC_G_ANTYP).find_string_exact("MSN extern"));
              ASSERT_TRUE(s.select_page(2));
              EXPECT_FALSE(s.page(2).ctl(IDC_S_PARTIAL).visible);
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  ASSERT_FALSE(sxx3.empty());
  EXPECT_EQ(sxx3.back().partial_rerouting, vs_bool_false);

  stored = trunk_group(VS_XLTGTYP_S0AS);
  digital.partial_rerouting = vs_bool_false;
  sxx3.clear();
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(2));
              ui::PropertyPage& p = s.page(2);
              ASSERT_TRUE(p.ctl(IDC_S_PARTIAL).visible);
              p.click(IDC_S_PARTIAL);
              EXPECT_TRUE(p.modified());
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  ASSERT_FALSE(sxx3.empty());
  EXPECT_EQ(sxx3.back().partial_rerouting, vs_bool_true);

  // An S2M access keeps it too: shown as stored, switched off and written so; version 1 has none.
  stored = trunk_group(VS_XLTGTYP_S2MAS);
  digital.partial_rerouting = vs_bool_true;
  sxx3.clear();
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(2));
              ui::PropertyPage& p = s.page(2);
              ASSERT_TRUE(p.ctl(IDC_S_PARTIAL).visible);
              EXPECT_EQ(p.check_state(IDC_S_PARTIAL), 1);
              p.click(IDC_S_PARTIAL);
              EXPECT_TRUE(s.press(SheetButton::Ok));
            }),
            S_OK);
  ASSERT_FALSE(sxx3.empty());
  EXPECT_EQ(sxx3.back().partial_rerouting, vs_bool_false);

  online(1);
  stored = trunk_group(VS_XLTGTYP_S0AS);
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              ASSERT_TRUE(s.select_page(2));
              EXPECT_FALSE(s.page(2).ctl(IDC_S_PARTIAL).visible);
              EXPECT_TRUE(s.press(SheetButton::Cancel));
            }),
            S_FALSE);
}

// The pages as an English reader meets them: the access's words whole on the general page and
// the codes page, and a letter on every caption a person reaches by one, in each language.
TEST_F(PagesTest, TheAccessIsNamedWholeAndEveryCaptionCarriesItsLetter) {
  const platform::ProcessLanguageReset restore;
  platform::set_process_language(platform::Language::English);
  online(15);
  std::vector<std::string> general, codes;
  auto shown_texts = [](ui::PropertyPage& p) {
    std::vector<std::string> out;
    for (int id : p.control_ids()) {
      const ui::Control& c = p.ctl(id);
      if (!c.visible) continue;
      if (c.kind() == ui::Kind::Static || c.kind() == ui::Kind::Check) {
        std::string t;
        for (char ch : c.text)
          if (ch != '&') t += ch;
        out.push_back(t);
      }
      if (c.kind() == ui::Kind::ListView && c.list)
        for (int i = 0; i < c.list->column_count(); ++i) out.push_back(c.list->column(i).text);
    }
    return out;
  };
  EXPECT_EQ(run([&](ui::PropertySheet& s) {
              general = shown_texts(s.page(0));
              ASSERT_TRUE(s.select_page(1));
              codes = shown_texts(s.page(1));
              codes.push_back(s.page(1).caption());
              s.press(SheetButton::Cancel);
            }),
            S_FALSE);
  auto has = [](const std::vector<std::string>& texts, const char* t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  for (const char* t : {"Access type:", "Access call number:", "Country", "Location", "Access"})
    EXPECT_TRUE(has(general, t)) << t << " in " << ::testing::PrintToString(general);
  for (const char* t : {"Access codes", "Access information", "Access"})
    EXPECT_TRUE(has(codes, t)) << t << " in " << ::testing::PrintToString(codes);
  for (ui::Lang lang : {ui::Lang::En, ui::Lang::De, ui::Lang::Fr}) {
    const auto missing = ui::captions_without_letters(frvbundledlg::module_resources(), lang);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  }
}

}  // namespace
}  // namespace bundledlg_test
