// The attendant-terminal page over the attendant records of several terminals.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvsubscriber/vtel_page.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;

// Puts terminals with chosen attendant types into the fake, opens the whole sheet on its attendant
// page and lets a script act there. After Ok the tests look at the fake's records, so they cover
// the path from the check boxes to the server.
class VtelPage : public SubscriberTest {
 protected:
  // Terminals 1..n with call numbers "1n"; `masks` their attendant types.
  void terminals(std::vector<uint32_t> masks, uint32_t candidates = 0x1F) {
    // The numbers fall as the ids rise, 19 for id 1 and 18 for id 2, so a list in id order is not
    // already sorted.
    for (uint32_t i = 0; i < masks.size(); ++i) {
      pbx.add_terminal(i + 1, std::to_string(19 - i), "T");
      pbx.attendants[i + 1].vteltypmask = masks[i];
      pbx.attendants[i + 1].vteltypcandmask = candidates;
      ids_.push_back(id(i + 1));
    }
    use_version(2);
  }
  // Shows the sheet, runs `script` on its attendant page and presses `button`.
  void show(std::function<void(CVtelPage&)> script, ui::SheetButton button = ui::SheetButton::Cancel) {
    CTlnSheet sheet("Subscriber", 0);
    sheet.CreatePages(static_cast<uint32_t>(ids_.size()), ids_.data(), nullptr);
    // The attendant page is taken to be the last one. The cast in the script below throws if
    // another page stands there.
    sheet.set_start_page(sheet.page_count() - 1);
    // The handler is registered first because do_modal runs it. It captures by reference, which
    // holds since do_modal returns before this function does.
    host.expect_sheet("Subscriber", [&](ui::PropertySheet& s) {
      script(dynamic_cast<CVtelPage&>(s.page(s.page_count() - 1)));
      s.press(button);
    });
    sheet.do_modal(0);
  }
  std::vector<vs_id_t> ids_;
};

TEST_F(VtelPage, MixedTerminalsShowAnIndeterminateBoxAndCheckingItMakesAllGrouped) {
  // Two of the three terminals are attendants, which gives the indeterminate state 2. After the
  // two clicks the group one box still has a count of two out of three, yet ReadAttendantType
  // takes any state but 0 as set and yields 0x1 for all.
  terminals({0x1, 0x1, 0});
  show(
      [](CVtelPage& page) {
        EXPECT_EQ(page.check_state(IDC_VTEL_IS), 2);
        EXPECT_FALSE(page.is_enabled(IDC_VTEL_GROUPED));
        EXPECT_FALSE(page.is_enabled(IDC_VTEL_STANDBY));
        page.click(IDC_VTEL_IS);  // indeterminate -> unchecked
        page.click(IDC_VTEL_IS);  // -> checked
        EXPECT_EQ(page.check_state(IDC_VTEL_IS), 1);
        EXPECT_EQ(page.check_state(IDC_VTEL_GROUPED), 1);
        EXPECT_EQ(page.ReadAttendantType(), 0x1u);
      },
      ui::SheetButton::Ok);
  for (uint32_t t : {1u, 2u, 3u}) EXPECT_EQ(pbx.attendants[t].vteltypmask, 0x1u) << t;
}

TEST_F(VtelPage, StandbyAndGroupedTogetherLeaveBothChoicesOpen) {
  terminals({0x10, 0x10, 0x2});
  show([](CVtelPage& page) {
    EXPECT_EQ(page.check_state(IDC_VTEL_IS), 1);
    EXPECT_EQ(page.check_state(IDC_VTEL_GROUPED), 0);
    EXPECT_EQ(page.check_state(IDC_VTEL_STANDBY), 0);
  });
  EXPECT_EQ(server->count("vtelinfo_set"), 0u);
}

TEST_F(VtelPage, ANewAttendantTakesItsFirstCandidateGroupAndTheNoteNamesTheCallVariant) {
  // The candidates are group two and standby. The lowest bit wins, so the page picks group two,
  // mask 0x2, and not standby.
  terminals({0}, 0x2 | 0x10);
  pbx.attendant_variant = 4;
  show(
      [](CVtelPage& page) {
        EXPECT_EQ(page.check_state(IDC_VTEL_IS), 0);
        EXPECT_EQ(page.text(IDC_VTEL_NUMBERS), "19");
        page.click(IDC_VTEL_IS);
        EXPECT_EQ(page.check_state(IDC_VTEL_GROUPED), 1);
        EXPECT_EQ(page.check_state(IDC_VTEL_GROUP1 + 1), 1);
        EXPECT_EQ(page.ReadAttendantType(), 0x2u);
        EXPECT_NE(page.text(IDC_VTEL_NOTE).find("call variants 4 "), std::string::npos) << page.text(IDC_VTEL_NOTE);
      },
      ui::SheetButton::Ok);
  EXPECT_EQ(pbx.attendants[1].vteltypmask, 0x2u);
}

TEST_F(VtelPage, StandbyTurnedGroupedLandsInGroupOne) {
  // Choosing grouped starts in group one whatever the terminals were before, hence 0x1.
  terminals({0x10, 0x10});
  show([](CVtelPage& page) {
    EXPECT_EQ(page.check_state(IDC_VTEL_STANDBY), 1);
    page.click(IDC_VTEL_GROUPED);
    EXPECT_EQ(page.ReadAttendantType(), 0x1u);
  }, ui::SheetButton::Ok);
  EXPECT_EQ(pbx.attendants[1].vteltypmask, 0x1u);
  EXPECT_EQ(pbx.attendants[2].vteltypmask, 0x1u);
}

TEST_F(VtelPage, FiveTerminalsShowTheFirstThreeNumbersSorted) {
  // The first three terminals have 19, 18 and 17. They are cut off first and sorted afterwards,
  // and the dots stand for 16 and 15.
  terminals({0, 0, 0, 0, 0});
  show([](CVtelPage& page) { EXPECT_EQ(page.text(IDC_VTEL_NUMBERS), "17,18,19..."); });
}

TEST_F(VtelPage, ATerminalThatCannotBeAnAttendantDisablesEverything) {
  terminals({0, 0}, 0x1F);
  // One terminal without candidates is enough to lock the page for both. The record is changed
  // before show() because the page loads it when it opens.
  pbx.attendants[2].vteltypcandmask = 0;
  show([](CVtelPage& page) {
    EXPECT_FALSE(page.is_enabled(IDC_VTEL_IS));
    EXPECT_FALSE(page.is_enabled(IDC_VTEL_STANDBY));
    EXPECT_NE(page.text(IDC_VTEL_NOTE).find("cannot be set up as VTels"), std::string::npos);
  });
}

TEST_F(VtelPage, AttendantDataThatCannotBeReadLeavesNoControlToUse) {
  terminals({0x10});
  pbx.failures["vtelinfo_get"] = E_FAIL;
  // The message comes up while the page initialises, so it has to be expected before the sheet is
  // shown.
  host.expect_message("The PABX system refused the change", ui::IDOK);
  show([](CVtelPage& page) {
    for (int control : {IDC_VTEL_IS, IDC_VTEL_GROUPED, IDC_VTEL_STANDBY, IDC_VTEL_GROUP1})
      EXPECT_FALSE(page.is_enabled(control)) << control;
    // The terminal is a standby console in the fake, but the page may not show a state it could
    // not read.
    EXPECT_EQ(page.check_state(IDC_VTEL_STANDBY), 0);
    EXPECT_NE(page.text(IDC_VTEL_NOTE).find("could not be read"), std::string::npos);
  });
}

}  // namespace
}  // namespace subscriber_test
