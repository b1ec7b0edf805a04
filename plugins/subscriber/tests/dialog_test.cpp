// The dialog class as other plug-ins use it: created by class id, shown modally or modelessly
// for terminals or keys, answering what the sheet ended with.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "ferovan/dialog_opener.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvsubscriber/tln_dialog.h"
#include "frvsubscriber/vtel_page.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;
using platform::com::S_FALSE;

// SetUp registers this table and TearDown withdraws it. CreateDialogObject finds the class by its
// id, so the registration has to come before the dialog is created.
const platform::com::ClassInfo kClasses[] = {
    {CLSID_TlnDialog, nullptr, nullptr, "TlnDialog Class", "Apartment", &CTlnDialog::create, nullptr}};

class Dialog : public SubscriberTest {
 protected:
  // The default is version 2, at which the sheet still ends with the attendant page that
  // make_standby needs. A test that wants another version calls use_version again before it shows
  // the sheet.
  void SetUp() override {
    SubscriberTest::SetUp();
    platform::com::register_classes(kClasses, 1);
    pbx.add_terminal(7, "31", "Reception");
    pbx.add_terminal(8, "32", "Office");
    use_version(2);
    ASSERT_EQ(Ferovan::CreateDialogObject(CLSID_TlnDialog, &dialog), S_OK);
  }
  void TearDown() override {
    // The reference is dropped while the class is still registered and before the base fixture is
    // torn down.
    dialog.reset();
    platform::com::unregister_classes(kClasses, 1);
    SubscriberTest::TearDown();
  }
  // A cast to a reference throws std::bad_cast when the sheet is of another class, so a wrong
  // sheet fails the test at once.
  static CTlnSheet& tln(ui::PropertySheet& s) { return dynamic_cast<CTlnSheet&>(s); }
  // Makes every terminal of the sheet a standby attendant console on its attendant page.
  static void make_standby(ui::PropertySheet& s) {
    // The last page is the attendant page only below version 3; from 3 on this would select the
    // charges page. A failed ASSERT returns from this helper only, and the calling test runs on.
    ASSERT_TRUE(s.select_page(s.page_count() - 1));
    ui::PropertyPage& page = s.page(s.page_count() - 1);
    page.click(IDC_VTEL_IS);
    page.click(IDC_VTEL_STANDBY);
  }

  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  // The count is passed separately, so a test that passes 1 with this array shows terminal 7
  // alone.
  const vs_id_t terminals[2] = {id(7), id(8)};
};

TEST_F(Dialog, ShowModalAnswersWhatTheSheetEndedWith) {
  EXPECT_EQ(dialog->DoModal(0), platform::com::E_NOTIMPL);
  // A count of zero and a null array are both refused with E_FAIL before any window opens.
  EXPECT_EQ(dialog->ShowModal(0, 0, terminals, 0), E_FAIL);
  EXPECT_EQ(dialog->ShowModal(0, 1, nullptr, 0), E_FAIL);
  EXPECT_TRUE(host.transcript().empty()) << "nothing is shown for no terminals";

  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) {
    ASSERT_EQ(s.page_count(), 8);
    EXPECT_EQ(s.page(0).caption(), "Hardware");
    EXPECT_EQ(s.page(1).caption(), "Settings");
    EXPECT_EQ(s.page(2).caption(), "Keys");
    EXPECT_EQ(s.page(3).caption(), "Internal Access Rights (1)");
    EXPECT_EQ(s.page(4).caption(), "Internal access rights (2)");
    EXPECT_EQ(s.page(5).caption(), "Trunk Line Access Rights");
    EXPECT_EQ(s.page(6).caption(), "Access Rights Charges");
    EXPECT_EQ(s.page(7).caption(), "Attendant Terminal (VTel)");
    s.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(dialog->ShowModal(0, 2, terminals, 0), S_OK);
  // The handler has to be queued before ShowModal, because the modal call runs it and returns only
  // when the sheet has ended. One handler serves one sheet.
  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) { s.press(ui::SheetButton::Cancel); });
  EXPECT_EQ(dialog->ShowModal(0, 2, terminals, 0), S_FALSE);
  EXPECT_EQ(server->count("vtelinfo_set"), 0u);
}

TEST_F(Dialog, AFailedWriteKeepsTheSheetOpenUntilTheWriteSucceeds) {
  // The failure is keyed by the server method's name and stays in force until the map is cleared,
  // so the writes for both terminals run into it.
  pbx.failures["vtelinfo_set"] = E_FAIL;
  host.expect_sheet("Subscriber", [this](ui::PropertySheet& s) {
    make_standby(s);
    // Each terminal's write fails and says so.
    host.expect_message("The PABX system refused the change", ui::IDOK);
    // A second message is expected because a failed write for one terminal does not stop the
    // attempt for the other.
    host.expect_message("The PABX system refused the change", ui::IDOK);
    EXPECT_FALSE(s.press(ui::SheetButton::Ok));
    EXPECT_FALSE(s.ended()) << "OK after a failed write leaves the sheet open";
    EXPECT_TRUE(s.apply_enabled()) << "and the page still modified";
    // Clearing has to happen inside the handler, while the sheet is still open. The second OK then
    // writes the same edits without the page being touched again.
    pbx.failures.clear();
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->ShowModal(0, 2, terminals, 0), S_OK);
  EXPECT_EQ(pbx.attendants[7].vteltypmask, 0x10u);
  EXPECT_EQ(pbx.attendants[8].vteltypmask, 0x10u);
}

TEST_F(Dialog, CancelAfterAnApplyThatWroteAnswersOk) {
  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) {
    make_standby(s);
    EXPECT_TRUE(s.press(ui::SheetButton::Apply));
    s.press(ui::SheetButton::Cancel);
  });
  // Cancel alone answers S_FALSE. Here Apply has already changed the server, so the caller must
  // learn of it through S_OK.
  EXPECT_EQ(dialog->ShowModal(0, 2, terminals, 0), S_OK);
  // One write for each terminal, both from Apply; Cancel adds none.
  EXPECT_EQ(server->count("vtelinfo_set"), 2u);
}

TEST_F(Dialog, KeysAreTurnedIntoTheirTerminalsInByteOrderEachOnce) {
  pbx.add_terminal(256, "40", "Hall");
  pbx.add_terminal(1, "41", "Lab");
  // In the fake a key's id is its terminal's id times ten plus its position: 11 and 12 belong to
  // terminal 1, 2561 and 2562 to terminal 256. Four keys therefore give two terminals. A numeric
  // sort would put 1 first, whereas the byte order puts 256 first.
  const vs_id_t keys[] = {id(11), id(2561), id(12), id(2562)};
  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) {
    const auto& ids = tln(s).Data().EgIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(num(ids.front()), 256u) << "00 01 00 00 comes before 01 00 00 00";
    EXPECT_EQ(num(ids.back()), 1u);
    s.press(ui::SheetButton::Cancel);
  });
  // On a rights page, which reads no keys of its own.
  ASSERT_EQ(dialog->SetStartPage(3), S_OK);
  // The last argument says what the ids are: 1 for keys, 0 for terminals.
  EXPECT_EQ(dialog->ShowModal(0, 4, keys, 1), S_FALSE);
  // One read for each key passed in, since the terminal is known only after the key is read;
  // duplicates drop out afterwards.
  EXPECT_EQ(server->count("tainfo_get"), 4u);

  // A key that cannot be read shows the error and shows no sheet.
  const vs_id_t unknown[] = {id(99)};
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(dialog->ShowModal(0, 1, unknown, 1), E_FAIL);
}

// Unlike terminals derived from keys, terminals passed directly are not sorted: 8, 7, 8 becomes 8,
// 7, with the first occurrence kept.
TEST_F(Dialog, ATerminalGivenTwiceIsShownOnce) {
  const vs_id_t twice[] = {id(8), id(7), id(8)};
  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) {
    const auto& ids = tln(s).Data().EgIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(num(ids.front()), 8u) << "the caller's order stays";
    s.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->ShowModal(0, 3, twice, 0), S_FALSE);
}

TEST_F(Dialog, AStartPageBeyondThePagesLeavesTheFirstOne) {
  // The pages run from 0 to 7, so 8 is the first index out of range. SetStartPage still accepts
  // it, and the fallback shows only when the sheet opens.
  EXPECT_EQ(dialog->SetStartPage(8), S_OK);
  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) {
    EXPECT_EQ(s.active_index(), 0);
    s.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->ShowModal(0, 1, terminals, 0), S_FALSE);
}

TEST_F(Dialog, FromVersionThreeTheAttendantPageIsGone) {
  // The dialog was created under version 2, so this also shows that the version counts when the
  // sheet is shown, not when the object is made.
  use_version(3);
  SheetPageRegistration extra({1, nullptr, [](CTlnSheet&) {
                                 return std::make_unique<ui::PropertyPage>(ui::ResourceRef{&module_resources()},
                                                                           IDD_VTEL, "Test page");
                               }});
  host.expect_sheet("Subscriber", [](ui::PropertySheet& s) {
    // Still eight pages: the attendant page is gone and the registered one has joined. With tab
    // order 1 it lands at index 1 and moves the charges page from 6 to 7.
    ASSERT_EQ(s.page_count(), 8);
    EXPECT_EQ(s.page(1).caption(), "Test page") << "pages of the list join in their tab order";
    EXPECT_EQ(s.page(7).caption(), "Access Rights Charges");
    s.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->ShowModal(0, 1, terminals, 0), S_FALSE);
}

TEST_F(Dialog, AModelessSheetForTwoTerminalsWritesBothAndKeepsTheDialogAlive) {
  EXPECT_EQ(dialog->ShowModeless(0, 2, terminals, 0), S_OK);
  dialog.reset();  // the creator lets go at once; the sheet keeps the object
  ASSERT_EQ(host.open_modeless().size(), 1u);
  auto* sheet = dynamic_cast<CTlnModelessSheet*>(ui::Window::from_handle(host.open_modeless()[0]));
  ASSERT_NE(sheet, nullptr);
  make_standby(*sheet);
  // The sheet is ended through its handle, and the pointer is not used after this.
  EXPECT_TRUE(ui::press_sheet(host.open_modeless()[0], ui::SheetButton::Ok));
  EXPECT_TRUE(host.open_modeless().empty());
  EXPECT_EQ(pbx.attendants[7].vteltypmask, 0x10u);
  EXPECT_EQ(pbx.attendants[8].vteltypmask, 0x10u);

  // Cancel writes nothing.
  ASSERT_EQ(Ferovan::CreateDialogObject(CLSID_TlnDialog, &dialog), S_OK);
  EXPECT_EQ(dialog->ShowModeless(0, 2, terminals, 0), S_OK);
  // The OK above has already written, so the calls are cleared to let the count below cover Cancel
  // alone.
  server->clear_calls();
  EXPECT_TRUE(ui::press_sheet(host.open_modeless()[0], ui::SheetButton::Cancel));
  EXPECT_TRUE(host.open_modeless().empty());
  EXPECT_EQ(server->count("vtelinfo_set"), 0u);
}

}  // namespace
}  // namespace subscriber_test
