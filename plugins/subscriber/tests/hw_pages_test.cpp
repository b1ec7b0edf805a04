// The hardware and settings pages: columns and locked cells by interface version, candidate
// lists asked once per key, the notes of a changed number or hardware type, volume bars and
// series, the programming-block column keys, and list texts that are no choice.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/candidates.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/enumtexts.h"
#include "platform/registry/registry.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;
namespace reg = platform::registry;

// The text the program itself uses for a hardware type, so that the tests can name a list entry by
// number. The result is copied into the string before the local buffer goes away.
std::string hw_text(uint32_t v) {
  char text[201];
  return FrvGetStringFromEgtyphw(text, sizeof text, static_cast<vs_egtyphw_t>(v));
}

// Two terminals, and helpers that open the sheet on one of the two pages and hand its grid to a
// script. Assertions on the store or on call counts belong after the helper returns, when the
// sheet has closed.
class HwPages : public SubscriberTest {
 protected:
  void SetUp() override {
    SubscriberTest::SetUp();
    pbx.add_terminal(1, "21", "One");
    pbx.add_terminal(2, "22", "Two");
    // The first ID number equals the terminal's own call number and the second does not; the test
    // of a changed number depends on this difference.
    pbx.terminals[1].clip = number("21");
    pbx.terminals[2].clip = number("77");
  }
  // Shows the sheet on page `index` (0 hardware, 1 settings) and runs `script` on it.
  template <class Page>
  void show(unsigned version, int index, std::function<void(Page&, ui::PropertySheet&)> script) {
    // The order matters: use_version makes a new server with the standard answers, prepare may
    // then replace some of them, and only after that are the pages created, which may already ask
    // the server.
    use_version(version);
    if (prepare) prepare();
    CTlnSheet sheet("Subscriber", 0);
    const vs_id_t ids[] = {id(1), id(2)};
    sheet.CreatePages(2, ids, nullptr);
    sheet.set_start_page(index);
    // Queued before do_modal, because the scripted host runs the script from inside that call.
    host.expect_sheet("Subscriber", [&](ui::PropertySheet& s) {
      // The cast to a reference throws if the page at this index is of another class, so a wrong
      // index cannot go unnoticed.
      script(dynamic_cast<Page&>(s.page(index)), s);
      // A script that has not closed the sheet gets Cancel, so that do_modal returns.
      if (!s.ended()) s.press(ui::SheetButton::Cancel);
    });
    sheet.do_modal(0);
  }
  // Runs once the server of the version exists.
  std::function<void()> prepare;
  // The wrappers fix the page class and its index together: 0 for hardware here, 1 for settings
  // below.
  void hw(unsigned version, std::function<void(CHwGrid&, ui::PropertySheet&)> script) {
    show<CHwPage>(version, 0, [&](CHwPage& p, ui::PropertySheet& s) { script(p.Grid(), s); });
  }
  void settings(unsigned version, std::function<void(CEinstellungenGrid&, ui::PropertySheet&)> script) {
    show<CEinstellungenPage>(version, 1, [&](CEinstellungenPage& p, ui::PropertySheet& s) { script(p.Grid(), s); });
  }
};

// ---- hardware page

TEST_F(HwPages, TheHardwareColumnsAndLockedCellsFollowTheInterfaceVersion) {
  pbx.applicability[2] = 0;  // nothing of the second terminal may change
  struct Case {
    unsigned version;
    int columns;
    bool second_row_locked;
  };
  // Version 1 lacks the ninth column. Versions 1 and 3 do not ask about single terminals, so the 0
  // stored for terminal 2 locks its row in version 10 alone.
  for (const Case& c : {Case{1, 8, false}, Case{3, 9, false}, Case{10, 9, true}}) {
    hw(c.version, [&](CHwGrid& grid, ui::PropertySheet&) {
      ASSERT_EQ(grid.col_count(), c.columns) << c.version;
      EXPECT_TRUE(grid.col_hidden(0));
      EXPECT_EQ(grid.cell(0, 6).value, "HW type");
      EXPECT_EQ(grid.value(1, 1), "21");
      EXPECT_EQ(grid.value(2, 5), "Two");
      EXPECT_FALSE(grid.cell(1, 8).editable()) << "the location is never edited";
      EXPECT_TRUE(grid.cell(1, 6).editable());
      // Columns 6 and 1 stand for the row: both are open for terminal 1 and follow the case for
      // terminal 2.
      EXPECT_EQ(grid.cell(2, 6).editable(), !c.second_row_locked) << c.version;
      EXPECT_EQ(grid.cell(2, 1).editable(), !c.second_row_locked) << c.version;
    });
  }
  // Each case gets a new server, so these counts cover the last one, version 10, and not the sum
  // of the three.
  EXPECT_EQ(server->count("tlnhwappl_get2"), 2u) << "asked for every row from version 6";
  EXPECT_EQ(server->count("egtyphwlist_get_cand"), 1u) << "two terminals of one type share one answer";
}

TEST_F(HwPages, ASecondTerminalTypeAndAFailedQueryAskAgain) {
  // A different terminal type makes a second key for the candidate list, so the answer for the
  // first terminal cannot serve the second.
  pbx.terminals[2].egtyp = static_cast<vs_egtyp_t>(2);
  pbx.failures["egtyphwlist_get_cand"] = E_FAIL;
  // One message for each of the two failing queries. The failure stays scripted, so the second
  // query fails as well.
  host.expect_message("", ui::IDOK);
  host.expect_message("", ui::IDOK);
  hw(10, [&](CHwGrid& grid, ui::PropertySheet&) {
    // The list falls back to the type the record already has, which is 1 from add_terminal, so the
    // cell still shows a valid choice.
    EXPECT_EQ(grid.cell(1, 6).choices, std::vector<std::string>{hw_text(1)}) << "only the terminal's own type";
  });
  EXPECT_EQ(server->count("egtyphwlist_get_cand"), 2u) << "nothing was kept after a failure";
}

TEST_F(HwPages, AChangedHardwareTypeIsWrittenAndKeepsTheUserOnThePageUntilApply) {
  // Options exist for hardware type 4 only. Type 1 has none, so the keypad column offers just "0"
  // until the type is changed.
  pbx.keypad_options[4] = 0x2600;
  hw(10, [&](CHwGrid& grid, ui::PropertySheet& s) {
    EXPECT_EQ(grid.cell(1, 9).choices, (std::vector<std::string>{"0"}));
    ASSERT_TRUE(grid.choose(1, 6, hw_text(4)));
    // Choosing fills the cell's control; the transfer takes the value over, and the keypad choices
    // of the row are looked at after it.
    ASSERT_TRUE(grid.transfer_current_cell());
    EXPECT_EQ(grid.cell(1, 9).choices,
              (std::vector<std::string>{"0", "1 Without a display", "2 Without a display"}));
    // Leaving shows the note; its box, ticked, silences it for good.
    host.expect_dialog(IDD_EGTYPHW_CHANGED, [](ui::Dialog& d) {
      d.set_check(298, 1);
      d.click(ui::IDOK);
    });
    // The page refuses to be left while the changed type is not yet stored, whether or not the
    // note appears.
    EXPECT_FALSE(s.select_page(1));
    EXPECT_EQ(s.active_index(), 0);
    // No dialog is queued for this second attempt, since the ticked box has silenced the note.
    EXPECT_FALSE(s.select_page(1)) << "no note now, but still no leaving";
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  // The change reached the server through Ok, and the other terminal kept its type.
  EXPECT_EQ(pbx.terminals[1].egtyphw, static_cast<vs_egtyphw_t>(4));
  EXPECT_EQ(pbx.terminals[2].egtyphw, static_cast<vs_egtyphw_t>(1));
  // The tick is kept in the user's registry as 1, so it outlasts this sheet.
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\Teilnehmerdialog",
                           kEgtyphwWarningValue),
            1u);
}

TEST_F(HwPages, ANewCallNumberTakesAlongAnEqualIdNumberAndWarnsOfAParallelTerminal) {
  prepare = [&] {
    // Replaces the standard answer of serve: "22" reports a use and any other number reports none,
    // so "23" below must not bring up a note.
    server->on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      if (get(arg.tlnrnr.tlnrnr) == "22") m.rnrtypmask = 0x2;  // another subscriber's number
      *out = task_copy(m);
      return S_OK;
    });
  };
  hw(10, [&](CHwGrid& grid, ui::PropertySheet& s) {
    // One dialog is queued for two changed numbers: it belongs to "22".
    host.expect_dialog(IDD_EGTYPHW_CHANGED, ui::IDOK);
    ASSERT_TRUE(grid.type(1, 1, "22"));
    ASSERT_TRUE(grid.transfer_current_cell());
    // Terminal 1 had call number and ID number 21, so the ID number moves to 22 with it. Terminal
    // 2 had 22 and 77, so its 77 stays when the call number becomes 23.
    EXPECT_EQ(grid.value(1, 3), "22") << "the ID number equalled the old number";
    ASSERT_TRUE(grid.type(2, 1, "23"));
    ASSERT_TRUE(grid.transfer_current_cell());
    EXPECT_EQ(grid.value(2, 3), "77") << "a different ID number stays";
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(get(pbx.terminals[1].clip.tlnrnr), "22");
  EXPECT_EQ(get(pbx.terminals[2].rnr.tlnrnr), "23");
}

// What the number-type query answers decides the note: a system telephone's number (a call
// key's number on a system-telephone kind, any hardware type) warns as an analogue one does; an
// ISDN terminal's own number or a hunt group's does not.
TEST_F(HwPages, TheParallelNoteFiresForEveryNumberThatJoinsInParallel) {
  // mask and mask2 are the two words the number query may answer for "22"; note tells whether the
  // dialog has to appear. The pairs 0x200020 and 0x200000 differ in bit 0x20 alone, and without it
  // there is no note.
  struct Case {
    uint32_t mask, mask2;
    bool note;
  } const cases[] = {
      {0x200020, 0, true},      // system telephone, hardware type without a bit of its own
      {0x200020 | 0x1000, 0, true},
      {0x2000020, 0, true},     // analogue terminal
      {0x10020, 0, true},       // DECT handset
      {0x200020, 0x10, true},   // IP system telephone by its hardware bits
      {0x202000, 0, false},     // ISDN terminal: the number is the terminal's own
      {0x1, 0, false},          // hunt group
      {0x200000, 0, false},     // a system-telephone kind without a key of that number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.mask << "/" << c.mask2);
    prepare = [&] {
      // c is captured by reference, which holds because the sheet opens and closes within this
      // pass of the loop and the next pass brings a new server.
      server->on<&ITelvo10::rnrtyp_get2>([&c](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
        vs_rnrtypmask_t m{};
        if (get(arg.tlnrnr.tlnrnr) == "22") {
          // Cut down to the bits the page asked for. A bit missing from the page's own mask never
          // comes back, so the cases also check what the page asks.
          m.rnrtypmask = c.mask & arg.rnrtypmask;
          m.rnrtypmask2 = c.mask2 & arg.rnrtypmask2;
        }
        *out = task_copy(m);
        return S_OK;
      });
    };
    hw(10, [&](CHwGrid& grid, ui::PropertySheet& s) {
      if (c.note) host.expect_dialog(IDD_EGTYPHW_CHANGED, ui::IDOK);
      ASSERT_TRUE(grid.type(1, 1, "22"));
      ASSERT_TRUE(grid.transfer_current_cell());
      // The queued dialog must have been used up by the transfer. In a case without a note nothing
      // was queued, so here the count is 0 from the start.
      EXPECT_EQ(host.pending(), 0u);
      // The store is shared by all cases; cancelling keeps call number 21 in it, so that typing
      // "22" is a change again in the next one.
      s.press(ui::SheetButton::Cancel);
    });
  }
}

TEST_F(HwPages, AHardwareListTextThatIsNoChoiceIsRefusedAndChangesNothing) {
  // A copy of the whole record, compared byte for byte at the end, so that a change in any field
  // is found and not just one in the three columns tried.
  const vs_eginfo2_t before = pbx.terminals[1];
  hw(10, [&](CHwGrid& grid, ui::PropertySheet& s) {
    // The three columns that offer a list of choices: hardware type, column 7 and the keypad
    // options.
    for (int col : {6, 7, 9}) {
      const std::string old = grid.value(1, col);
      host.expect_message("The pasted text does not fit", ui::IDOK);  // said, not only beeped
      // The result is the number of cells filled, so 0 means that the paste was refused as a
      // whole.
      EXPECT_EQ(grid.paste(1, col, "nonsense"), 0) << col;
      // Drops an edit that may still be open in the cell, so that the value read next is the
      // cell's own.
      grid.reset_current_cell(false);
      EXPECT_EQ(grid.value(1, col), old) << col;
    }
    // Marks the page as changed although no cell is, so that Ok has something to store and the
    // comparison below covers the writing of an untouched record.
    s.page(0).set_modified();
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(std::memcmp(&pbx.terminals[1], &before, sizeof before), 0);
}

// The second numbers are call numbers separated by commas: a letter among them is refused and
// changes nothing; digits, commas and blanks are taken.
TEST_F(HwPages, ASecondNumberWithALetterIsRefusedAndChangesNothing) {
  hw(10, [&](CHwGrid& grid, ui::PropertySheet& s) {
    const std::string old = grid.value(1, 2);
    // This column checks while typing, so the refusal comes from type itself and no transfer is
    // needed.
    EXPECT_FALSE(grid.type(1, 2, "12ab34567890123"));
    grid.reset_current_cell(false);
    EXPECT_EQ(grid.value(1, 2), old);
    EXPECT_TRUE(grid.type(1, 2, "12, 34"));
    // Read from the control, because the accepted text has not been transferred; the reset after
    // it discards the text again.
    EXPECT_EQ(grid.control_text(), "12, 34");
    grid.reset_current_cell(false);
    s.press(ui::SheetButton::Cancel);
  });
}

// A name typed into the grid is stored in the system's code page, whole: the cell takes at most
// 16 characters (umlauts included) and refuses a character the code page does not hold.
TEST_F(HwPages, ANameIsStoredAsTheCellShowsItOrRefused) {
  // Typed and shown texts are UTF-8, the stored bytes one per character. The second name has 16
  // characters in 19 UTF-8 bytes, as three umlauts take two each, and fills 16 bytes in the
  // record. A limit counted in UTF-8 bytes would cut it short.
  struct Case {
    const char* typed;
    const char* shown;   // what the cell holds after the edit
    const char* stored;  // the record's bytes
    bool refused;
  } const cases[] = {
      {"Reception", "Reception", "Reception", false},
      {"\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCl", "\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCl",
       "\xC4rzte-Z\xFCrich-M\xFCl", false},
      {"\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCll", "\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCl",
       "\xC4rzte-Z\xFCrich-M\xFCl", false},  // the 17th character is not taken
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Taken anew in each pass, because the earlier cases have already stored their names in this
    // terminal.
    const vs_eginfo2_t before = pbx.terminals[1];
    hw(10, [&](CHwGrid& grid, ui::PropertySheet& s) {
      ASSERT_TRUE(grid.type(1, 5, c.typed));
      // The cell accepts the letters while typing and refuses them at the transfer, with a
      // message. The 17th character of the case before is handled otherwise: it is dropped without
      // one.
      if (c.refused) {
        host.expect_message("cannot be stored in the telephone system", ui::IDOK);
        EXPECT_FALSE(grid.transfer_current_cell());
        EXPECT_EQ(host.pending(), 0u);
        grid.reset_current_cell(false);
        s.press(ui::SheetButton::Cancel);
        // Leaves the script only; the check that the record is unchanged follows after the sheet
        // has closed.
        return;
      }
      ASSERT_TRUE(grid.transfer_current_cell());
      EXPECT_EQ(grid.value(1, 5), c.shown);
      EXPECT_TRUE(s.press(ui::SheetButton::Ok));
    });
    if (c.refused) {
      EXPECT_EQ(std::memcmp(&pbx.terminals[1], &before, sizeof before), 0);
    } else {
      // The length is bounded by 16 because a name of 16 characters leaves no terminator in the
      // field.
      EXPECT_EQ(std::string(pbx.terminals[1].username.tlnname, strnlen(pbx.terminals[1].username.tlnname, 16)),
                c.stored);
    }
  }
}

// ---- settings page

TEST_F(HwPages, TheSettingsColumnsAndListsFollowTheInterfaceVersion) {
  // Version 5 shows neither group of columns, 7 adds the tunes, and 12 adds the V.24 columns and
  // an eighth language.
  struct Case {
    unsigned version;
    bool tunes, v24;
    size_t languages;
  };
  for (const Case& c : {Case{5, false, false, 7}, Case{7, true, false, 7}, Case{12, true, true, 8}}) {
    settings(c.version, [&](CEinstellungenGrid& grid, ui::PropertySheet&) {
      // The number of columns is the same in each version; what a version lacks is hidden, so the
      // column indexes used in these tests stay valid.
      ASSERT_EQ(grid.col_count(), 27);
      EXPECT_EQ(!grid.col_hidden(12) && !grid.col_hidden(13), c.tunes) << c.version;
      EXPECT_EQ(!grid.col_hidden(19) && !grid.col_hidden(27), c.v24) << c.version;
      // The terminals start at row 2 in this grid, where the hardware grid has the first one in
      // row 1.
      EXPECT_EQ(grid.cell(2, 17).choices.size(), c.languages) << c.version;
      // The 3 comes from lstonruf, which add_terminal sets. Column 7 draws the same volume as a
      // bar and so has to hold the same value.
      EXPECT_EQ(grid.value(2, 6), "3");
      EXPECT_EQ(grid.value(2, 7), "3") << "the bar shows the volume";
      if (c.tunes) {
        // Three entries, as the store holds tunes 1, 2 and 3 for the first tune kind.
        EXPECT_EQ(grid.cell(2, 12).choices.size(), 3u);
      }
    });
  }
  // One query for each of the two tune kinds, counted for version 12 alone. Asking for each
  // terminal separately would give 4.
  EXPECT_EQ(server->count("trmellist_get_cand"), 2u) << "two terminals of one hardware type share their lists";
}

TEST_F(HwPages, TheFlagsWordOrTheOldHardwareTypeDecideTheSettingsCells) {
  // The first word opens a single column, the second has its 18 lowest bits set and opens the
  // cells tried in row 3.
  pbx.settings[1].flags = 0x400;
  pbx.settings[2].flags = 0x3FFFF;
  settings(10, [&](CEinstellungenGrid& grid, ui::PropertySheet&) {
    // Passes only if column 18 is editable and each other column from 2 to 27 is locked.
    for (int col = 2; col <= 27; ++col) EXPECT_EQ(grid.cell(2, col).editable(), col == 18) << col;
    EXPECT_TRUE(grid.cell(3, 2).editable() && grid.cell(3, 27).editable());
  });
  // Interface version 3 delivers settings without a flags word, so the words set above no longer
  // count and the hardware type decides: 1 locks the cells, 5 opens them.
  pbx.terminals[2].egtyphw = static_cast<vs_egtyphw_t>(5);
  settings(3, [&](CEinstellungenGrid& grid, ui::PropertySheet&) {
    EXPECT_FALSE(grid.cell(2, 2).editable()) << "hardware type 1";
    EXPECT_FALSE(grid.cell(2, 18).editable());
    EXPECT_TRUE(grid.cell(3, 2).editable()) << "hardware type 5";
    EXPECT_TRUE(grid.cell(3, 18).editable());
  });
}

TEST_F(HwPages, AVolumeMovesItsBarAndASeriesFillCounts) {
  pbx.settings[1].flags = pbx.settings[2].flags = 0x3FFFF;
  pbx.add_terminal(3, "23", "Three");
  // Set after add_terminal, which writes a zeroed settings record and would clear the flags again.
  pbx.settings[3].flags = 0x3FFFF;
  // The steps of show are repeated by hand, because that helper opens the sheet with two terminals
  // and a series needs a third row.
  use_version(10);
  CTlnSheet sheet("Subscriber", 0);
  const vs_id_t ids[] = {id(1), id(2), id(3)};
  sheet.CreatePages(3, ids, nullptr);
  sheet.set_start_page(1);
  host.expect_sheet("Subscriber", [&](ui::PropertySheet& s) {
    auto& grid = dynamic_cast<CEinstellungenPage&>(s.page(1)).Grid();
    ASSERT_TRUE(grid.type(2, 2, "4"));
    ASSERT_TRUE(grid.transfer_current_cell());
    // Column 3 is the bar of column 2 and follows as soon as the volume is transferred, before
    // anything is stored.
    EXPECT_EQ(grid.value(2, 3), "4");
    EXPECT_TRUE(s.apply_enabled());
    // Source and target are given as top, left, bottom, right. The last argument asks for a
    // series: from 4 in row 2 come 5 in row 3 and 6 in row 4.
    ASSERT_TRUE(grid.fill({2, 2, 2, 2}, {2, 2, 4, 2}, true));
    EXPECT_EQ(grid.value(3, 2), "5");
    EXPECT_EQ(grid.value(4, 2), "6") << "above the range is the page's own business";
    EXPECT_EQ(grid.value(3, 3), "5");
    // This target spans columns 2 to 4, so the fill is refused.
    EXPECT_FALSE(grid.fill({2, 2, 2, 2}, {2, 2, 4, 4}, true)) << "a series runs down one column";
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  sheet.do_modal(0);
  // The first two rows are checked in the store: the typed 4 and the 5 from the series.
  EXPECT_EQ(pbx.settings[1].lshandapp, 4u);
  EXPECT_EQ(pbx.settings[2].lshandapp, 5u);
}

TEST_F(HwPages, SpaceOnTheProgrammingBlockColumnInvertsEveryTerminalGreyOrNot) {
  // Opposite starting points: terminal 1 may edit the column and has it off, terminal 2 has it
  // locked and on. Both must change.
  pbx.settings[1].flags = 0x400;
  pbx.settings[2].flags = 0;
  pbx.settings[2].progsp = vs_bool_true;
  settings(10, [&](CEinstellungenGrid& grid, ui::PropertySheet& s) {
    // The selection runs from heading row 0 to row 3, so it covers the whole column and not just
    // the terminals' cells.
    grid.select_range({0, 18, 3, 18});
    EXPECT_TRUE(grid.key(0x20));
    // Each cell is inverted on its own: 0 becomes 1 and 1 becomes 0. Setting both to one common
    // value would fail one of these two lines.
    EXPECT_EQ(grid.value(2, 18), "1");
    EXPECT_EQ(grid.value(3, 18), "0");
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  // The locked cell's new value is stored too, not merely shown.
  EXPECT_EQ(pbx.settings[1].progsp, vs_bool_true);
  EXPECT_EQ(pbx.settings[2].progsp, vs_bool_false);
}

TEST_F(HwPages, ASettingsListTextThatIsNoChoiceIsRefusedAndChangesNothing) {
  pbx.settings[1].flags = 0x3FFFF;
  // A language other than 0, so that a text wrongly stored as the first entry would show up in the
  // comparison.
  pbx.settings[1].dispsprache = static_cast<vs_language_t>(3);
  const vs_egeinst5_t before = pbx.settings[1];
  settings(10, [&](CEinstellungenGrid& grid, ui::PropertySheet& s) {
    // The list columns of this page, each tried with the same text; row 2 is terminal 1, whose
    // flags open the cells.
    for (int col : {12, 15, 16, 17, 23, 27}) {
      const std::string old = grid.value(2, col);
      host.expect_message("The pasted text does not fit", ui::IDOK);  // said, not only beeped
      EXPECT_EQ(grid.paste(2, col, "nonsense"), 0) << col;
      grid.reset_current_cell(false);
      EXPECT_EQ(grid.value(2, col), old) << col;
    }
    // Should a cell still hold a text that is no choice, storing it changes nothing.
    EXPECT_TRUE(grid.set_value(2, 17, "nonsense"));
    // set_value puts the text into the cell without the check that paste makes, which is how a
    // cell comes to hold an unknown text when the page is stored.
    EXPECT_TRUE(grid.set_value(2, 26, "nonsense"));
    // Forces the page to be written, so that the two unknown texts really pass through the storing
    // code.
    s.page(1).set_modified();
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(std::memcmp(&pbx.settings[1], &before, sizeof before), 0);
}

}  // namespace
}  // namespace subscriber_test
