// The wizard's bandwidth pages on the wizard's templates: the same arithmetic under the
// wizard's control ids, every opening error shown, and Back and Next offered.
#include <gtest/gtest.h>

#include "frvpeerdlg/pages.h"
#include "peer_fixture.h"
#include "qsigip_wizard_test_res.h"

namespace peerdlg_test {
namespace {

using namespace frvpeerdlg;

ui::ResourceRef Wizard() { return ui::ResourceRef{&qsigip_wizard_test_resources()}; }

class WizardPagesTest : public PeerTest {
 protected:
  // A wizard of one page, activated.
  template <class Page>
  Page& show(QsigipEntry& entry) {
    wizard_ = std::make_unique<ui::PropertySheet>("Q.SIG-IP wizard", true);
    auto page = std::make_unique<Page>(Wizard(), &entry);
    Page& p = *page;
    wizard_->add_page(ui::make_page_handle(std::move(page), {}));
    wizard_->create_sheet(0);
    return p;
  }
  std::unique_ptr<ui::PropertySheet> wizard_;
};

TEST_F(WizardPagesTest, FirstGenerationComputesAndShowsAFailedMaximumRead) {
  online(9);
  server_->answer<&ITelvo6::sysparamex_get>(com::E_FAIL);
  QsigipEntry entry = EntryOf(connection(1, "New", 1));
  entry.info.guetekontext = 1;
  host.expect_message("", ui::IDOK);
  auto& page = show<CQsigipWizBwLimitPage>(entry);
  EXPECT_EQ(host.pending(), 0u) << "the failed read is shown";
  EXPECT_EQ(wizard_->wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  page.type(217, "500");
  vs_qsigipinfo_t q{};
  q.guetekontext = 2;
  q.bandbreite = 500;
  q.voipcodec = VS_VOIPCODEC_G711;
  q.packetsize = 20;
  FrvGetTelvoQsigipBwVal(q);
  EXPECT_EQ(page.text(212), std::to_string(q.maxipconn));
  // Without the system's maximum the wizard allows 9999 connections.
  page.set_text(212, "10000");
  host.expect_message("9999", ui::IDOK);
  EXPECT_FALSE(page.update_data(true));
  page.set_text(212, "9999");
  EXPECT_TRUE(page.update_data(true));
  EXPECT_EQ(entry.info.maxipconn, 9999u);
}

TEST_F(WizardPagesTest, SecondGenerationCalculatesUnderTheWizardsIds) {
  online(12);
  QsigipEntry entry = EntryOf(connection(1, "New", 1));
  entry.info.guetekontext = 1;
  entry.info.bandbreite = 1000;
  auto& page = show<QsigipWizBwLimitRel5Page>(entry);
  EXPECT_EQ(page.text(258), "10");
  EXPECT_EQ(page.text(212), "20");
  EXPECT_TRUE(page.is_enabled(217));
  EXPECT_EQ(wizard_->wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  host.expect_message("band width limitation", ui::IDNO);
  page.click(234);  // off
  page.click(234);  // on again: management is off, so the wizard asks
  EXPECT_TRUE(page.update_data(true));
  EXPECT_EQ(entry.info.guetekontext, 1u);
}

}  // namespace
}  // namespace peerdlg_test
