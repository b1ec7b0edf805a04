// The music-channel folder and its sheet over a FakeTelvo: the listing, the menus, deletion, and
// the writes of the channel page.
#include <gtest/gtest.h>

#include "channels_fixture.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace channels_test {
namespace {

TEST_F(ChannelTest, OnlyRadioChannelsAreListedAndChannelOneShowsTheMode) {
  channels[1] = channel(1, "1 Lobby", {1, 3, 2});
  channels[2] = channel(2, "Jazz", {2, 1, 5});
  // The third channel is music on hold, so two items are expected although the system holds three
  // channels.
  channels[3] = channel(3, "Hold", {1, 9, 9}, VS_MUSIKTYP_MOH);
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(cell(f.get(), items[0], 0), "1");
  EXPECT_EQ(cell(f.get(), items[0], 2), "1 / 3 / 2");
  EXPECT_EQ(cell(f.get(), items[1], 3), "") << "only channel 1 carries the mode";
  // The mode depends on both characters of the prefix: "1Lobby" lacks the blank and "1" ends
  // before it, so both count as the industry version, as does an empty text.
  const struct {
    const char* text;
    const char* mode;
  } modes[] = {{"1 Lobby", "Hotel version"}, {"1Lobby", "Industry version"}, {"1", "Industry version"}, {"", "Industry version"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.text);
    channels[1] = channel(1, m.text, {1, 3, 2});
    // Without clearing, the folder would answer from the list it already read and miss the new
    // text.
    CurrentChannelList().Clear();
    items = list(f.get());
    EXPECT_EQ(cell(f.get(), items[0], 3), m.mode);
  }
  // F/S/A sorts by frame first: 1/9/9 before 2/1/5.
  channels[1] = channel(1, "A", {2, 1, 5});
  channels[2] = channel(2, "B", {1, 9, 9});
  CurrentChannelList().Clear();
  items = list(f.get());
  // Items come in order of number, so items[1] is channel 2 at 1/9/9 and items[0] is channel 1 at
  // 2/1/5. Frame 1 is below frame 2, which gives -1 although 9 is above 1 in the later parts.
  EXPECT_EQ(f->CompareIDs(2, items[1].list(), items[0].list()), shell::make_compare_result(-1));
  // Columns 0 to 3 are the ones read above; 4 lies past them and must be refused instead of
  // compared.
  EXPECT_EQ(f->CompareIDs(4, items[1].list(), items[0].list()), com::E_INVALIDARG);
}

TEST_F(ChannelTest, NewIsGrayedInBothMenusOnceTheMaximumIsListed) {
  maximum = 2;
  channels[1] = channel(1, "One", {1, 3, 2});
  auto f = folder();
  auto items = list(f.get());
  const unsigned offset_new = ID_NEW - 0x8000;
  // One listed channel under a maximum of 2 leaves New available; the second pass lists another
  // and reaches the maximum.
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    if (full) {
      channels[2] = channel(2, "Two", {1, 3, 3});
      CurrentChannelList().Clear();
      items = list(f.get());
    }
    // The empty selection stands for the background menu and the other for an item's menu, as
    // menu_of tells them apart.
    for (const auto& selection : {std::vector<Ferovan::CPidl>{}, std::vector<Ferovan::CPidl>{items[0]}}) {
      ui::Menu menu;
      // Command ids start at 1 here, so the entry for New is found at 1 plus its offset.
      ASSERT_TRUE(com::SUCCEEDED(menu_of(f.get(), selection)->QueryContextMenu(menu, 0, 1, 100, 0)));
      EXPECT_EQ(menu.find(1 + offset_new)->grayed, full);
    }
  }
}

TEST_F(ChannelTest, DeletingAsksWithTheChannelOrTheCountAndNoChangesNothing) {
  for (uint32_t n : {1u, 2u, 3u}) channels[n] = channel(n, "Radio", {1, 3, 2});
  auto f = folder();
  auto items = list(f.get());
  host.expect_message("delete the 3 marked music channels", ui::IDNO);
  // Answering No must give S_FALSE and not an error, and must reach the system with no deletion at
  // all.
  EXPECT_EQ(invoke(f.get(), items, ID_DELETE), com::S_FALSE);
  EXPECT_TRUE(deleted.empty());
  host.expect_message("delete the music channel 2: 'Radio' ?", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {items[1]}, ID_DELETE), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{2}));
  // The fake is not cleared from the list here, so the count of two shows that deletion also took
  // the item out of the held list.
  EXPECT_EQ(list(f.get()).size(), 2u) << "the list follows without reading again";
}

// Channel 1 with the text "1 Lobby" makes this the hotel version, and 1 and 2 are taken, so both
// the offered number and the text prefix use 3.
TEST_F(ChannelTest, NewOffersTheFirstFreeNumberAndTheHotelPrefix) {
  channels[1] = channel(1, "1 Lobby", {1, 3, 2});
  channels[2] = channel(2, "Jazz", {1, 3, 3});
  auto f = folder();
  list(f.get());
  host.expect_sheet("Create new music channel", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NUMBER), "3");
    EXPECT_EQ(page.text(IDC_TEXT), "3 ");
    EXPECT_FALSE(page.ctl(IDC_HOTEL).visible) << "the mode belongs to channel 1";
    // The message appears inside the press call, so its answer has to be queued beforehand. The
    // new channel has no access yet, which makes the first OK fail and keeps the sheet open for
    // the second.
    host.expect_message("An access (FSA) must be selected.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.select(IDC_ACCESS, 0);
    page.type(IDC_TEXT, "3 Classic");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {}, ID_NEW), S_OK);
  ASSERT_EQ(channels.count(3), 1u);
  EXPECT_EQ(TextOf(channels[3]), "3 Classic");
  EXPECT_EQ(channels[3].typ, VS_MUSIKTYP_RADIO);
  EXPECT_EQ(list(f.get()).size(), 3u) << "the new item is added to the list";
}

TEST_F(ChannelTest, ChannelOnesModeButtonsPutThePrefixOnAndOff) {
  channels[1] = channel(1, "Lobby", {1, 3, 2});
  auto f = folder();
  auto items = list(f.get());
  host.expect_sheet("Music channel", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_TRUE(page.ctl(IDC_HOTEL).visible);
    EXPECT_EQ(page.check_state(IDC_INDUSTRY), 1);
    page.click(IDC_HOTEL);
    EXPECT_EQ(page.text(IDC_TEXT), "1 Lobby");
    page.click(IDC_INDUSTRY);
    EXPECT_EQ(page.text(IDC_TEXT), "Lobby");
    // This text starts with 1 but has no blank, so typing it leaves the page in industry mode and
    // the next click on Hotel is a real change.
    page.type(IDC_TEXT, "1Lobby");
    page.click(IDC_HOTEL);
    EXPECT_EQ(page.text(IDC_TEXT), "1 Lobby") << "a text beginning with 1 gets just the blank";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_PROPERTIES), S_OK);
  EXPECT_EQ(TextOf(channels[1]), "1 Lobby");
}

// A changed number is checked against the range and against the other listed channels (writing
// over one would change that channel); without a readable maximum only the others count.
TEST_F(ChannelTest, AChangedNumberMustBeInRangeAndFree) {
  // Item 0 is channel 4, the one edited in every case; channel 6 is the one its new number may
  // collide with.
  channels[4] = channel(4, "Four", {1, 3, 2});
  channels[6] = channel(6, "Six", {1, 3, 3});
  struct Case {
    bool fail_maximum;
    const char* typed;
    const char* message;  // null: written
  } cases[] = {{false, "9", "between 1 and 8"}, {false, "0", "between 1 and 8"}, {false, "6", "6 already exists"},
               {true, "9", nullptr}, {true, "6", "6 already exists"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.fail_maximum ? " unknown maximum" : ""));
    // The maximum read in the previous case would otherwise be reused, and the failing read would
    // never happen.
    frvtools::testing::reset_sysparam_cache();
    fail_maximum = c.fail_maximum;
    // The fourth case writes channel 9, which must not be listed when the fifth one runs.
    channels.erase(9);
    sets = 0;
    auto f = folder();
    CurrentChannelList().Clear();
    auto items = list(f.get());
    if (c.fail_maximum) host.expect_message("", ui::IDOK);  // the failed read of the maximum
    host.expect_sheet("Music channel", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NUMBER, c.typed);
      if (c.message) {
        // The page asks for the maximum again when OK is pressed, so a failing read is reported a
        // second time, ahead of the message about the number.
        if (c.fail_maximum) host.expect_message("", ui::IDOK);
        host.expect_message(c.message, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        // The refused check puts the focus back on the number, and the sheet has to be cancelled
        // because it is still open.
        EXPECT_EQ(page.focus(), IDC_NUMBER);
        sheet.press(ui::SheetButton::Cancel);
      } else {
        if (c.fail_maximum) host.expect_message("", ui::IDOK);
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    EXPECT_EQ(invoke(f.get(), {items[0]}, ID_PROPERTIES), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    // A number refused by the page never reaches the system, so the fake counts no attempt for it.
    EXPECT_EQ(sets, c.message ? 0 : 1);
    EXPECT_EQ(channels.count(4), 1u) << "a renumbered channel keeps its old number";
    EXPECT_EQ(TextOf(channels[6]), "Six");
  }
}

// Number 5 passes the page's own checks, so the refusal comes from the system. Since 5 was not
// added to the list, the second OK passes the duplicate check again and writes it.
TEST_F(ChannelTest, AChannelTheSystemRefusesIsShownAndLeavesTheListAsItWas) {
  channels[4] = channel(4, "Four", {1, 3, 2});
  auto f = folder();
  auto items = list(f.get());
  refuse_set = true;
  host.expect_sheet("Music channel", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_NUMBER, "5");
    host.expect_message("did not accept music channel 5", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    refuse_set = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_PROPERTIES), S_OK);
  // One refused and one accepted attempt.
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(channels.size(), 2u) << "channel 5 made, channel 4 kept";
  EXPECT_EQ(list(f.get()).size(), 2u);
}

TEST_F(ChannelTest, WithoutMusicAccessesTheInputsAreDisabled) {
  accesses.clear();
  auto f = folder();
  list(f.get());
  // Queued before the sheet because the page shows it while it is being initialised, before the
  // sheet's callback runs.
  host.expect_message("Music channels cannot be assigned", ui::IDOK);
  host.expect_sheet("Create new music channel", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(page.is_enabled(IDC_NUMBER));
    EXPECT_FALSE(page.is_enabled(IDC_TEXT));
    EXPECT_EQ(page.text(IDC_NUMBER), "1") << "an empty folder offers number 1";
    // The access box has nothing to select, so OK is stopped by the same check as for a forgotten
    // selection, and the system is not called.
    host.expect_message("An access (FSA) must be selected.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(f.get(), {}, ID_NEW), S_OK);
  EXPECT_EQ(sets, 0);
}

// Every OK writes the channel, an unchanged one too; a refused text change stays in the page, out
// of the folder's list, until the next OK writes it.
TEST_F(ChannelTest, EveryOkWritesAndARefusedChangeReachesTheListOnlyOnceWritten) {
  channels[4] = channel(4, "Four", {1, 3, 2});
  auto f = folder();
  auto items = list(f.get());
  host.expect_sheet("Music channel", [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_PROPERTIES), S_OK);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(TextOf(channels[4]), "Four");

  refuse_set = true;
  host.expect_sheet("Music channel", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_TEXT, "Jazz");
    host.expect_message("did not accept music channel 4", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    // Read while the sheet is still open: the page already shows "Jazz", but the list may change
    // only after an accepted write.
    EXPECT_EQ(cell(f.get(), list(f.get())[0], 1), "Four") << "the list holds what the system holds";
    refuse_set = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_PROPERTIES), S_OK);
  // One unchanged write, one refused attempt and one accepted change.
  EXPECT_EQ(sets, 3);
  EXPECT_EQ(TextOf(channels[4]), "Jazz");
  // Clearing forces a fresh read, so the last check sees the system's record and not the copy that
  // the sheet put into the list.
  CurrentChannelList().Clear();
  EXPECT_EQ(cell(f.get(), list(f.get())[0], 1), "Jazz") << "read back through the service";
}

}  // namespace
}  // namespace channels_test
