// The H.323 settings dialog over a fake server, as the network root opens it: the system's
// record read first, the candidate lists, the codec change and the failures of reading and
// writing.
#include <gtest/gtest.h>

#include "gatekeeperdlg.h"
#include "h323_fixture.h"

namespace {

using namespace h323_test;
using namespace frvgatekeeperdlg;

class SettingsDialogTest : public H323Test {
 protected:
  HRESULT run(ui::ScriptedHost::SheetScript script) {
    if (script) host.expect_sheet("Properties of H.323 domains", std::move(script));
    com::ComPtr<Ferovan::IFrvH323Dialog> dialog;
    EXPECT_EQ(CreateH323Dialog(nullptr, Ferovan::IFrvH323Dialog::iid, dialog.put_void()), S_OK);
    return dialog->DoModal(0);
  }
};

// Opened without records: one read of the settings and the codecs of context 3; OK without a
// change writes nothing. The second codec line stores codec 4 whatever the order of the names,
// brings its packet sizes and takes the first at once; an indeterminate VAD box written back as
// it stands, and so is the mandatory flag.
TEST_F(SettingsDialogTest, TheCodecChoiceBringsItsPacketSizes) {
  system(10);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); }), S_OK);
  EXPECT_EQ(settings_reads, 1);
  EXPECT_EQ(codec_context, 3u);
  EXPECT_TRUE(settings_writes.empty());

  settings.codecinfo.vad = VS_TRISTATE_INDETERMINATE;
  settings.codecinfo.oblig = VS_TRISTATE_ON;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ui::PropertyPage& page = *sheet.active_page();
              EXPECT_EQ(page.text(IDC_SIZE), "20");
              EXPECT_EQ(page.check_state(IDC_VAD), 2);
              EXPECT_FALSE(page.is_enabled(IDC_OBLIG));
              const int line = page.ctl(IDC_CODEC).find_string_exact(page.ctl(IDC_CODEC).items[1].text);
              page.select(IDC_CODEC, line);
              EXPECT_EQ(page.ctl(IDC_SIZE).items.size(), 2u);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(settings_writes.size(), 1u);
  EXPECT_EQ(settings_writes[0].codecinfo.codec, static_cast<vs_voipcodec_t>(4));
  EXPECT_EQ(settings_writes[0].codecinfo.packetsize, 30);
  EXPECT_EQ(settings_writes[0].codecinfo.vad, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(settings_writes[0].codecinfo.oblig, VS_TRISTATE_ON);
}

// Settings that cannot be read: the error, no sheet, and no success. A failed write keeps the
// sheet open; without ITelvo8 nothing is written and Cancel answers S_FALSE.
TEST_F(SettingsDialogTest, FailuresAreNoSuccess) {
  system(10);
  settings_read_fails = true;
  host.expect_message("the settings cannot be read", ui::IDOK);
  EXPECT_EQ(run({}), com::E_FAIL);
  settings_read_fails = false;

  failing_writes = 1;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              sheet.active_page()->click(IDC_VAD);
              host.expect_message("the settings are locked", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(settings_writes.size(), 2u);
  EXPECT_EQ(settings.codecinfo.vad, VS_TRISTATE_OFF);
}

TEST_F(SettingsDialogTest, WithoutITelvo8NothingIsWritten) {
  system(8, 7);
  host.expect_message("ITelvo8", ui::IDOK);
  EXPECT_EQ(run({}), com::E_NOINTERFACE);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
