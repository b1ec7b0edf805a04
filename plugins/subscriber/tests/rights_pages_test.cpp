// The check-box access-rights pages: columns by interface version, grey cells for forbidden and
// lacking rights, column keys, and what reaches the system on OK.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/rights_pages.h"
#include "frvsubscriber/sheet.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;

// Shows the real sheet over a fake telephone system, works its rights grids as a user would, and
// checks which rights are stored afterwards. A test prepares pbx.rights, calls show with a version
// and a page, and gives it a script that runs while the modal sheet is open. In the grids rows 0
// and 1 are headings, so terminal 1 is in row 2 and terminal 2 in row 3. Rights have to be
// prepared before show, and stored results are read once the sheet has closed.
class RightsPages : public SubscriberTest {
 protected:
  // Two terminals holding every right of both pages, all disabled.
  void SetUp() override {
    SubscriberTest::SetUp();
    for (uint32_t t : {1u, 2u}) {
      pbx.add_terminal(t, std::to_string(20 + t), "T");
      // The rights that the fake gives a new terminal are removed, so the list holds just the 21
      // below. Their zeroed records count as disabled.
      pbx.rights[t].clear();
      for (int ber : {14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28, 39, 40, 41, 42, 51, 52, 53}) {
        vs_berinfo2_t r{};
        r.ber = static_cast<vs_ber_t>(ber);
        pbx.rights[t].push_back(r);
      }
    }
  }
  // Returns a reference into the fake's own list: before show it sets what the page will read, and
  // afterwards it tells what was stored. Adding rights to that terminal can make the reference
  // invalid. A missing right throws instead of being created.
  vs_berinfo2_t& right(uint32_t terminal, int ber) {
    for (auto& r : pbx.rights[terminal])
      if (r.ber == ber) return r;
    throw std::out_of_range("no right");
  }
  // Shows the sheet on page `index` and runs `script` on its grid.
  void show(unsigned version, int index, std::function<void(CRightsCheckGrid&, ui::PropertySheet&)> script) {
    // The version has to be set before the sheet is made, because pages and columns depend on it.
    use_version(version);
    CTlnSheet sheet("Subscriber", 0);
    const vs_id_t ids[] = {id(1), id(2)};
    // Both terminals are opened in the order 1, 2, which is the order of their rows.
    sheet.CreatePages(2, ids, nullptr);
    // The hardware, settings and keys pages come first.
    index += 3;
    sheet.set_start_page(index);
    // The script is only stored here and runs inside do_modal. It may refer to the locals of this
    // function because do_modal returns before they go away.
    host.expect_sheet("Subscriber", [&](ui::PropertySheet& s) {
      script(dynamic_cast<CRightsCheckPage&>(s.page(index)).Grid(), s);
      // A script that has not closed the sheet ends with Cancel, so its edits are dropped.
      if (!s.ended()) s.press(ui::SheetButton::Cancel);
    });
    sheet.do_modal(0);
  }
};

TEST_F(RightsPages, TheInternalRightsColumnsFollowTheInterfaceVersion) {
  struct Row {
    unsigned version;
    int columns;
  };
  // The column count grows with the version, from 15 at version 4 to 16 at 6 and 18 at 7.
  for (const Row& row : {Row{4, 15}, Row{6, 16}, Row{7, 18}}) {
    show(row.version, 1, [&](CRightsCheckGrid& grid, ui::PropertySheet&) {
      EXPECT_EQ(grid.col_count(), row.columns) << row.version;
      EXPECT_TRUE(grid.col_hidden(0));
      EXPECT_TRUE(grid.col_hidden(14) && grid.col_hidden(15)) << "data protection and change features never show";
      EXPECT_FALSE(grid.col_hidden(2));
      // Column 1 shows the call numbers made in SetUp: 20 + 1 = "21" and 20 + 2 = "22".
      EXPECT_EQ(grid.value(2, 1), "21");
      EXPECT_EQ(grid.value(3, 1), "22");
      EXPECT_EQ(grid.cell(0, 9).value, "Pick-up");
      EXPECT_EQ(grid.cell(1, 10).value, "Call");
    });
  }
}

TEST_F(RightsPages, ATickedBoxIsWrittenAsTheOnlyChangedRight) {
  std::vector<vs_berinfo2_t> sent;
  show(10, 3, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    // Row 3 is the second terminal, and column 2 of this page holds right 39.
    EXPECT_TRUE(grid.click_cell(3, 2));  // the charge counter of the second terminal
    EXPECT_EQ(grid.value(3, 2), "1");
    EXPECT_TRUE(s.apply_enabled());
    // The handler is put in place while the sheet is open, so it sees only what OK sends. A write
    // for the first terminal, which was not changed, would fail the check of the id.
    server->on<&ITelvo4::berinfo2list_set>([&](vs_berinfo2list_set_arg_t* in, vs_bool_t** out) {
      EXPECT_EQ(num(in->egid), 2u);
      sent.assign(in->berinfo2list.vs_berinfo2list_t_val,
                  in->berinfo2list.vs_berinfo2list_t_val + in->berinfo2list.vs_berinfo2list_t_len);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ber, static_cast<vs_ber_t>(39));
  EXPECT_EQ(sent[0].state, VS_BERSTATE_ENABLED);
}

TEST_F(RightsPages, ARightTheListLacksIsAGreyCellThatCannotBeSet) {
  auto& list = pbx.rights[2];
  list.erase(list.begin());  // terminal 2 has no callback right (14)
  show(10, 1, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    const ui::CellStyle& lacking = grid.cell(3, 2);
    EXPECT_TRUE(lacking.read_only);
    EXPECT_FALSE(lacking.enabled);
    EXPECT_FALSE(grid.tick(3, 2)) << "the box takes no value that nothing could store";
    EXPECT_TRUE(grid.cell(2, 2).editable());
    // OK must not add the lacking right: no list is sent, and terminal 2 keeps 21 - 1 = 20 rights.
    s.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(server->count("berinfo2list_set"), 0u);
  EXPECT_EQ(pbx.rights[2].size(), 20u);
}

TEST_F(RightsPages, AForbiddenRightStaysForbiddenThroughTheColumnKeys) {
  // The three states cover both column keys: right 39 is on for terminal 1 and forbidden for
  // terminal 2, and right 41 is on only for terminal 2.
  right(1, 39).state = VS_BERSTATE_ENABLED;
  right(2, 39).state = VS_BERSTATE_FORBIDDEN;
  right(2, 41).state = VS_BERSTATE_ENABLED;
  show(10, 3, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    EXPECT_TRUE(grid.cell(3, 2).read_only);
    EXPECT_EQ(grid.cell(3, 2).back_colour, ui::rgb(128, 128, 128));
    // Space on the whole charge-counter column inverts the boxes that may change.
    grid.select_range({0, 2, grid.row_count(), 2});
    EXPECT_TRUE(grid.key(0x20));
    EXPECT_EQ(grid.value(2, 2), "0");
    // X copies the first terminal's box of "automatic charge call" (column 4 holds 41) to all.
    grid.select_range({0, 4, grid.row_count(), 4});
    EXPECT_TRUE(grid.key('X'));
    // Terminal 1 has right 41 off, so copying its box turns the "1" of terminal 2 into "0".
    EXPECT_EQ(grid.value(3, 4), "0");
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(right(1, 39).state, VS_BERSTATE_DISABLED);
  EXPECT_EQ(right(2, 39).state, VS_BERSTATE_FORBIDDEN);
  EXPECT_EQ(right(2, 41).state, VS_BERSTATE_DISABLED);
}

TEST_F(RightsPages, LeavingAndComingBackShowsWhatWasStored) {
  show(10, 1, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    EXPECT_TRUE(grid.click_cell(2, 5));
    // These are positions in the whole sheet: show(10, 1) opened page 1 + 3 = 4, and page 6 is the
    // one with the charge rights.
    EXPECT_TRUE(s.select_page(6));
    EXPECT_TRUE(grid.col_hidden(5)) << "a page left shows no columns";
    EXPECT_TRUE(s.select_page(4));
    // The page had dropped its columns, so the tick must have been kept outside the grid and
    // loaded again.
    EXPECT_EQ(grid.value(2, 5), "1");
  });
  EXPECT_EQ(server->count("berinfo2list_set"), 0u) << "nothing reaches the system before OK";
}

TEST_F(RightsPages, TrunkListsOfferTheirChoicesAndNonsenseChangesNothing) {
  for (uint32_t t : {1u, 2u}) {
    for (int ber : {29, 30, 31, 32, 33, 34, 36, 37, 38}) {
      vs_berinfo2_t r{};
      r.ber = static_cast<vs_ber_t>(ber);
      // The three rights with a value get different ones, so a mix-up between columns would be
      // noticed. The others stay at 0.
      r.uparam = ber == 29 ? 3 : ber == 30 ? 2 : ber == 37 ? 5 : 0;
      pbx.rights[t].push_back(r);
    }
  }
  // A full copy of the rights, compared after both versions have been closed with OK.
  const auto before = pbx.rights;
  for (unsigned version : {5u, 6u}) {
    show(version, 2, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
      EXPECT_EQ(grid.cell(2, 10).choices.size(), version == 5 ? 52u : 53u);
      EXPECT_EQ(grid.cell(2, 2).choices.size(), 8u);
      EXPECT_TRUE(grid.col_hidden(8)) << "variant changing never shows";
      EXPECT_EQ(grid.value(2, 2), RightChoiceText(RightCellType::Level, 3));
      // The message has to be announced before the paste that brings it up. The paste then returns
      // 0, as no cell took the text.
      host.expect_message("The pasted text does not fit", ui::IDOK);  // said, not only beeped
      EXPECT_EQ(grid.paste(2, 2, "nonsense"), 0) << "a list takes only its choices";
      host.expect_message("The pasted text does not fit", ui::IDOK);  // said, not only beeped
      EXPECT_EQ(grid.paste(3, 10, "nonsense"), 0);
      grid.reset_current_cell(false);
      // Should a cell still hold a text that is no choice, storing it changes nothing.
      EXPECT_TRUE(grid.set_value(2, 2, "nonsense"));
      EXPECT_TRUE(grid.set_value(3, 10, "nonsense"));
      // The page is marked as modified by hand, so that OK has to deal with the bad texts. Page 5
      // is index 2 plus the three pages in front.
      s.page(5).set_modified();
      EXPECT_TRUE(s.press(ui::SheetButton::Ok));
    });
  }
  EXPECT_EQ(server->count("berinfo2list_set"), 0u);
  for (uint32_t t : {1u, 2u})
    EXPECT_EQ(std::memcmp(before.at(t).data(), pbx.rights[t].data(), before.at(t).size() * sizeof(vs_berinfo2_t)), 0);
  // What the list cannot show stays the right's own: a text that is no choice has no value.
  EXPECT_FALSE(RightChoiceValue(RightCellType::Level, 10, "nonsense").has_value());
  EXPECT_FALSE(RightChoiceValue(RightCellType::DialGroup, 10, "").has_value());
}

TEST_F(RightsPages, InternalRightsOneFollowTheVersionAndTheHotlineLocksItsNumber) {
  for (uint32_t t : {1u, 2u})
    for (int ber : {1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 54, 55, 56, 58}) {
      vs_berinfo2_t r{};
      r.ber = static_cast<vs_ber_t>(ber);
      if (ber == 9) {
        r.state = VS_BERSTATE_ENABLED;
        // Four characters are copied without a terminator, which the zeroed record supplies.
        std::memcpy(r.rnrparam1.zielrnr, "4711", 4);
      }
      pbx.rights[t].push_back(r);
    }
  struct Row {
    unsigned version;
    int columns;
    ui::CellKind external;
    bool hotline_shown;
  };
  // The forwarding cell in column 3 is a check box at version 2 and a list at 8 and 13, and column
  // 5 becomes a list only at 13. The hotline column is visible only in the oldest of the three.
  for (const Row& row : {Row{2, 12, ui::CellKind::Check, true}, Row{8, 15, ui::CellKind::DropList, false},
                         Row{13, 16, ui::CellKind::DropList, false}}) {
    show(row.version, 0, [&](CRightsCheckGrid& grid, ui::PropertySheet&) {
      EXPECT_EQ(grid.col_count(), row.columns) << row.version;
      EXPECT_EQ(grid.cell(2, 3).control, row.external) << row.version;
      EXPECT_EQ(grid.cell(2, 5).control, row.version >= 13 ? ui::CellKind::DropList : ui::CellKind::Check);
      EXPECT_EQ(!grid.col_hidden(8), row.hotline_shown) << row.version;
    });
  }
  // Choosing a hotline after a time empties and locks the number; it is stored without one.
  show(2, 0, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    EXPECT_EQ(grid.value(2, 9), "4711");
    // One list stands for two rights: it shows the immediate hotline while right 9 is on, and the
    // hotline after a time while right 10 is on.
    EXPECT_EQ(grid.value(2, 8), RightChoiceText(RightCellType::HotlineType, VS_HOTLINE_SOFORT));
    ASSERT_TRUE(grid.choose(2, 8, RightChoiceText(RightCellType::HotlineType, VS_HOTLINE_NACH_ZEIT)));
    // The choice is still in the cell's editor. It must be transferred before the number cell
    // beside it reacts.
    ASSERT_TRUE(grid.transfer_current_cell());
    EXPECT_TRUE(grid.cell(2, 9).read_only);
    EXPECT_EQ(grid.value(2, 9), "");
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  // Changing the kind of hotline switches one right off and the other on, so both have to be
  // stored.
  EXPECT_EQ(right(1, 9).state, VS_BERSTATE_DISABLED);
  EXPECT_EQ(right(1, 10).state, VS_BERSTATE_ENABLED);
  EXPECT_EQ(get(right(1, 10).rnrparam1.zielrnr), "");
  EXPECT_EQ(right(2, 9).state, VS_BERSTATE_ENABLED) << "the other terminal keeps its hotline";
}

TEST_F(RightsPages, TheHotlineDestinationTakesNoMoreThanItsTwentyFiveCharacters) {
  for (uint32_t t : {1u, 2u})
    for (int ber : {9, 10}) {
      vs_berinfo2_t r{};
      r.ber = static_cast<vs_ber_t>(ber);
      r.state = ber == 9 ? VS_BERSTATE_ENABLED : VS_BERSTATE_DISABLED;
      pbx.rights[t].push_back(r);
    }
  const std::string typed = "0123456789012345678901234567890";  // 31 characters
  show(4, 0, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    // The same text is entered once by typing and once by pasting, because the limit has to hold
    // for both ways of input.
    for (const auto& paste : {false, true}) {
      if (paste) {
        EXPECT_EQ(grid.paste(2, 9, typed), 1);
      } else {
        EXPECT_TRUE(grid.type(2, 9, typed));
      }
      ASSERT_TRUE(grid.transfer_current_cell());
      // Of the 31 characters the first 25 remain, ending in "...01234".
      EXPECT_EQ(grid.value(2, 9), typed.substr(0, 25)) << "what is shown is what is stored";
    }
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  // Exactly 25 characters are taken, because a full field need not have a terminator.
  EXPECT_EQ(std::string(right(1, 9).rnrparam1.zielrnr, 25), typed.substr(0, 25));
}

TEST_F(RightsPages, AForwardingTextThatIsNoChoiceKeepsTheRight) {
  for (uint32_t t : {1u, 2u}) {
    vs_berinfo2_t r{};
    r.ber = static_cast<vs_ber_t>(3);
    r.state = VS_BERSTATE_ENABLED;
    r.uparam = 0;  // without internal call
    pbx.rights[t].push_back(r);
  }
  show(10, 0, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    // The right is on with parameter 0, and the list shows this as its choice with value 1.
    EXPECT_EQ(grid.value(2, 3), RightChoiceText(RightCellType::ExternForward, 1));
    EXPECT_TRUE(grid.set_value(2, 3, "nonsense"));
    // Without this mark OK might pass over the page, and the test would not reach the code that
    // stores the cell.
    s.page(3).set_modified();
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(right(1, 3).state, VS_BERSTATE_ENABLED);
  EXPECT_EQ(right(1, 3).uparam, 0u) << "not the last rule's \"with internal call\"";
  // A text that is no choice leaves the right as it was read, so there is no difference to send.
  EXPECT_EQ(server->count("berinfo2list_set"), 0u);
}

TEST_F(RightsPages, ATrunkLevelChosenFromItsListIsWrittenWithTheStateAsRead) {
  vs_berinfo2_t level{};
  level.ber = static_cast<vs_ber_t>(29);
  level.uparam = 1;
  pbx.rights[1].push_back(level);
  vs_berinfo2_t r2 = level;
  pbx.rights[2].push_back(r2);
  show(10, 2, [&](CRightsCheckGrid& grid, ui::PropertySheet& s) {
    // The entry is chosen by its position, counted from 0. Position 4 stands for the value 5, so
    // the stored 1 becomes 5.
    EXPECT_TRUE(grid.choose(2, 2, 4));  // "Level 4", value 5
    EXPECT_TRUE(grid.transfer_current_cell());
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(right(1, 29).uparam, 5u);
  // Only the value changes: the right was read as disabled and is stored as disabled. Terminal 2
  // started with the same value and keeps its 1.
  EXPECT_EQ(right(1, 29).state, VS_BERSTATE_DISABLED);
  EXPECT_EQ(right(2, 29).uparam, 1u);
}

}  // namespace
}  // namespace subscriber_test
