// The keys page and the key assignment sheet over the fake server: filters, button states,
// in-place edits, Delete, key types and numbers, function-key features with their limit, second
// numbers and add-on keypad labels, each read back from what reached the system on OK.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/key_page_ids.h"
#include "frvsubscriber/key_sheet.h"
#include "frvsubscriber/keys_page.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/options.h"
#include "ui/list_control.h"
#include "ui/tree_control.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;
namespace ids = frvsubscriber::key_page_ids;

// Expected texts come from the same conversion as the enum texts, so the tests do not depend on
// their wording.
std::string tatyp(vs_tatyp_t t) {
  char out[201] = {};
  return FrvGetStringFromTatyp(out, sizeof out, t);
}
std::string talm(int lm) {
  char out[201] = {};
  return FrvGetStringFromTalm(out, sizeof out, static_cast<vs_talm_t>(lm));
}

// Sheets are modal, so a test hands its steps over as a script that runs while the sheet is open.
// The key sheet nests inside the subscriber sheet: its OK changes only the pages' data, and the
// outer OK writes to the system. This is why the tests check the grid inside the script and pbx
// after show() has returned.
class SubscriberKeys : public SubscriberTest {
 protected:
  // One terminal (a YW56, whose first keys are keys 1 to 6 of the telephone) with an I key, an
  // Ix key "220" with second number "320", a function key without and one with a feature, an
  // empty key and another function key without features.
  void SetUp() override {
    SubscriberTest::SetUp();
    pbx.add_terminal(1, "210", "Reception");
    pbx.terminals[1].egtyphw = VS_EGTYPHW_YW56;
    // Only the six keys built below may remain, since the tests count rows: 3 under "assigned", 6
    // under "all".
    pbx.keys[1].clear();
    const vs_tatyp_t types[] = {VS_TATYP_I, VS_TATYP_IX, VS_TATYP_FKT, VS_TATYP_FKT, VS_TATYP_NONE, VS_TATYP_FKT};
    for (uint32_t k = 1; k <= 6; ++k) {
      vs_tainfo2_t key;
      // The structure has no initialiser, so this clears its list pointers, lengths and numbers
      // before single fields are set.
      std::memset(static_cast<void*>(&key), 0, sizeof key);
      // Key ids are the position plus 10: the Ix key at position 2 has id 12, the empty key at
      // position 5 has id 15.
      key.taid = id(10 + k);
      key.egid = id(1);
      key.pos = k;
      key.typ = types[k - 1];
      if (k == 1) put(key.gtaattr.komrnr.tlnrnr, "210");
      if (k == 2) put(key.gtaattr.komrnr.tlnrnr, "220"), put(key.gtaattr.clip.tlnrnr, "220");
      pbx.keys[1].push_back(key);
    }
    vs_talminfo2_t destination{};
    destination.lm = static_cast<vs_talm_t>(35);
    put(destination.zielrnr.zielrnr, "0815");
    // Features are filed by key id. Id 14 is the function key at position 4; the function keys 13
    // and 16 have no entry and so count as featureless.
    pbx.features[14] = {destination};
    // A second number belongs to a call number, not to a key id: "320" reaches key 12 through its
    // number "220".
    pbx.second_numbers.push_back(vs_zwrnrinfo_t{number("220"), number("320"), static_cast<vs_rnprufart_t>(1)});
    // Typing one of these numbers for another key brings the "already assigned" message; "230" and
    // "231" are not listed and pass.
    pbx.used_numbers = {"210", "220"};
    // The call-number fields complete from the system's candidates; these tests type whole numbers.
    CFrvOptions options;
    options.bCallNumberHelp = 0;
    FrvSetOptions(&options);
  }

  // Returns a reference into the fake system's own list, so it reads what is stored at that
  // moment. An unknown id throws, which fails the test instead of comparing against a made-up key.
  vs_tainfo2_t& key(uint32_t taid) {
    for (auto& k : pbx.keys[1])
      if (num(k.taid) == taid) return k;
    throw std::out_of_range("no key");
  }

  // Opens the subscriber sheet of terminal 1 on its keys page and runs `script`; Cancel unless
  // the script ended the sheet.
  void show(unsigned version, std::function<void(CTastenPage&, ui::PropertySheet&)> script) {
    // The version has to be set before the sheet is built, because the set of pages and columns
    // depends on it.
    use_version(version);
    CTlnSheet sheet("Subscriber", 0);
    const vs_id_t terminals[] = {id(1)};
    sheet.CreatePages(1, terminals, nullptr);
    // Page 2 is the keys page and page 0 the hardware page. The cast below is to a reference, so a
    // different page at this index throws.
    sheet.set_start_page(2);
    // The script is only registered here; it runs inside do_modal. Capturing by reference is sound
    // because do_modal returns before the locals go.
    host.expect_sheet("Subscriber", [&](ui::PropertySheet& s) {
      script(dynamic_cast<CTastenPage&>(s.page(2)), s);
      if (!s.ended()) s.press(ui::SheetButton::Cancel);
    });
    sheet.do_modal(0);
  }

  // The grid row showing key `taid`; 0 when none does.
  static int row_of(CTastenGrid& grid, uint32_t taid) {
    for (int row = 1; row <= grid.row_count(); ++row)
      if (const vs_id_t* k = grid.KeyOfRow(row); k && num(*k) == taid) return row;
    return 0;
  }

  // Selects the row of key `taid` and opens its key sheet, which `script` drives.
  void open_key(CTastenPage& page, uint32_t taid, std::function<void(CTaPropSheet&)> script) {
    CTastenGrid& grid = page.Grid();
    const int row = row_of(grid, taid);
    ASSERT_NE(row, 0) << taid;
    ASSERT_TRUE(grid.click_cell(row, 1));
    ASSERT_TRUE(page.is_enabled(IDC_TASTEN_PROPERTIES)) << taid;
    // This has to come before the click, since the click opens the sheet and returns only when it
    // is closed.
    host.expect_sheet("Key data", [&](ui::PropertySheet& s) {
      script(dynamic_cast<CTaPropSheet&>(s));
      if (!s.ended()) s.press(ui::SheetButton::Cancel);
    });
    page.click(IDC_TASTEN_PROPERTIES);
  }
};

TEST_F(SubscriberKeys, FiltersButtonsAndTextsFollowTheKeys) {
  show(10, [&](CTastenPage& page, ui::PropertySheet&) {
    CTastenGrid& grid = page.Grid();
    // "assigned": the I key, the Ix key and the function key with its feature.
    ASSERT_EQ(grid.row_count(), 3);
    // Rows are looked up by key id, so the checks hold whatever order the grid sorts them in.
    const int ix = row_of(grid, 12), fkt = row_of(grid, 14), i = row_of(grid, 11);
    EXPECT_EQ(grid.value(fkt, 8), talm(35)) << "a function key with one feature shows the feature";
    EXPECT_EQ(grid.value(ix, 8), tatyp(VS_TATYP_IX));
    // The number shown here is found through the key's call number "220", under which "320" is
    // filed.
    EXPECT_EQ(grid.value(ix, 2), "320");
    EXPECT_EQ(grid.value(ix, 9), "220");
    EXPECT_EQ(grid.value(ix, 6), "2");
    // An I key shows its numbers read-only; an Ix key edits its incoming number and ID only.
    for (int col : {9, 10, 11}) EXPECT_FALSE(grid.cell(i, col).editable()) << col;
    EXPECT_TRUE(grid.cell(ix, 9).editable());
    EXPECT_FALSE(grid.cell(ix, 10).editable());
    EXPECT_TRUE(grid.cell(ix, 11).editable());

    // Button states by selection.
    struct Case {
      std::vector<uint32_t> keys;
      bool properties, remove;
    };
    page.click(IDC_TASTEN_ALL);
    ASSERT_EQ(grid.row_count(), 6) << "\"all\" lists the empty and the featureless keys too";
    for (const Case& c : {Case{{11}, true, false}, Case{{12}, true, true}, Case{{11, 12}, false, false},
                          Case{{13, 16}, true, true}, Case{{13, 12}, false, true}}) {
      bool first = true;
      for (uint32_t k : c.keys) {
        // The first click has no modifier and so replaces the selection of the previous case; the
        // further ones add to it with Ctrl.
        EXPECT_TRUE(grid.click_cell(row_of(grid, k), 1, first ? 0 : ui::FCONTROL));
        first = false;
      }
      EXPECT_EQ(page.is_enabled(IDC_TASTEN_PROPERTIES), c.properties) << c.keys.front() << "," << c.keys.back();
      EXPECT_EQ(page.is_enabled(IDC_TASTEN_DELETE), c.remove) << c.keys.front() << "," << c.keys.back();
    }
    page.click(IDC_TASTEN_ASSIGNED);
    EXPECT_EQ(grid.row_count(), 3);
  });
  // The script does not end the sheet, so show() cancels it, and nothing may have been written.
  EXPECT_EQ(server->count("tainfo2_set"), 0u);
}

TEST_F(SubscriberKeys, InPlaceEditsAndDeleteReachTheSystemOnOk) {
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    CTastenGrid& grid = page.Grid();
    const int ix = row_of(grid, 12);
    EXPECT_TRUE(grid.type(ix, 7, "Sales"));
    EXPECT_TRUE(grid.transfer_current_cell());
    // A number in use is refused in the cell with the reason.
    host.expect_message("This number is already assigned", ui::IDOK);
    EXPECT_TRUE(grid.type(ix, 9, "210"));
    EXPECT_FALSE(grid.transfer_current_cell());
    EXPECT_TRUE(grid.type(ix, 9, "230"));
    EXPECT_TRUE(grid.transfer_current_cell());
    // The function key goes.
    ASSERT_TRUE(grid.click_cell(row_of(grid, 14), 1));
    page.click(IDC_TASTEN_DELETE);
    // The row vanishes at once because the "assigned" filter is active and the key is now empty.
    // The system still has the key until OK.
    EXPECT_EQ(row_of(grid, 14), 0);
    EXPECT_FALSE(page.is_enabled(IDC_TASTEN_DELETE));
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(get(key(12).talabel.talabel), "Sales");
  EXPECT_EQ(get(key(12).gtaattr.komrnr.tlnrnr), "230");
  // Unassigning keeps the key's record and sets its type to none, so key(14) still finds it. It
  // takes one call to tainfo_unset, and the features filed under the key go too.
  EXPECT_EQ(key(14).typ, VS_TATYP_NONE) << "unassigned";
  EXPECT_EQ(server->count("tainfo_unset"), 1u);
  EXPECT_TRUE(pbx.features[14].empty());
  EXPECT_EQ(key(11).typ, VS_TATYP_I) << "untouched keys are not written";
}

TEST_F(SubscriberKeys, AnEmptyKeyBecomesAnIxKeyWithItsNumber) {
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    page.click(IDC_TASTEN_ALL);
    open_key(page, 15, [&](CTaPropSheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 2) << "key page and second numbers; no keypad labels on this terminal";
      CTaPropPage& p = *sheet.KeyPage();
      // The vectors are compared element by element, so the order of the types counts as well as
      // the set.
      std::vector<vs_tatyp_t> offered{VS_TATYP_IX, VS_TATYP_MI, VS_TATYP_EX, VS_TATYP_ME, VS_TATYP_DS, VS_TATYP_DT,
                                      VS_TATYP_FKT};
      EXPECT_EQ(p.Candidates(), offered);
      // The entry is found by its text because its index depends on the candidates offered. A
      // negative index means that it is missing, and selecting it would make no sense.
      const int ix = p.ctl(ids::IDC_KEY_TYPE).find_string_exact(tatyp(VS_TATYP_IX));
      ASSERT_GE(ix, 0);
      p.select(ids::IDC_KEY_TYPE, ix);
      // Choosing a type fetches that type's defaults from the system once. The vorzug value 2
      // checked at the end was never entered by hand, so it must have come from there.
      EXPECT_EQ(server->count("tainfo_default"), 1u);
      EXPECT_TRUE(p.is_enabled(ids::IDC_INCOMING));
      EXPECT_FALSE(p.is_enabled(ids::IDC_OUTGOING));
      EXPECT_EQ(p.text(246), "New no.:");
      EXPECT_FALSE(p.is_enabled(ids::IDC_ADD)) << "the feature controls are off for a call key";
      // A number in use keeps the page; a free one is taken, and the ID number follows it.
      p.type(ids::IDC_INCOMING, "210");
      host.expect_message("This number is already assigned", ui::IDOK);
      // The refused OK leaves the sheet open, so the same script can correct the number and press
      // OK again.
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      p.type(ids::IDC_INCOMING, "231");
      EXPECT_EQ(p.text(ids::IDC_CLIP), "231");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    // The inner OK has already carried the number to the keys page, although the system gets it
    // only with the outer OK.
    EXPECT_EQ(page.Grid().value(row_of(page.Grid(), 15), 9), "231");
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(key(15).typ, VS_TATYP_IX);
  EXPECT_EQ(get(key(15).gtaattr.komrnr.tlnrnr), "231");
  EXPECT_EQ(get(key(15).gtaattr.clip.tlnrnr), "231");
  EXPECT_EQ(key(15).gtaattr.vorzug, static_cast<vs_vorzug_t>(2)) << "the type's default";
}

TEST_F(SubscriberKeys, TheFeatureLimitDisablesTheArrowUntilARowIsDeleted) {
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    page.click(IDC_TASTEN_ALL);
    open_key(page, 13, [&](CTaPropSheet& sheet) {
      CTaPropPage& p = *sheet.KeyPage();
      EXPECT_EQ(p.MaxFeatures(), 2u);
      ui::TreeControl& tree = *p.ctl(ids::IDC_TREE).tree;
      ui::ListControl& list = *p.ctl(ids::IDC_FEATURES).list;
      // A tree item carries its feature number as data; a group is no feature and cannot be added.
      const ui::TreeItem destination = tree.child(ui::TVI_ROOT);
      ASSERT_EQ(tree.data(destination), 35u) << "the destination key heads the tree";
      tree.user_select(tree.next_sibling(destination));  // a group
      EXPECT_FALSE(p.is_enabled(ids::IDC_ADD));
      tree.user_select(destination);
      EXPECT_TRUE(p.is_enabled(ids::IDC_ADD));
      p.click(ids::IDC_ADD);
      // The same feature may be added twice; only the limit of 2 counts, not duplicates.
      p.click(ids::IDC_ADD);
      EXPECT_EQ(list.count(), 2);
      EXPECT_FALSE(p.is_enabled(ids::IDC_ADD)) << "the limit is reached";
      // A double click is a second way to add a feature that does not pass through the button, so
      // the limit has to hold there too.
      tree.double_click(destination);
      EXPECT_EQ(list.count(), 2) << "a double click adds nothing either";
      list.user_select(1);
      EXPECT_TRUE(p.is_enabled(ids::IDC_DELETE_FEATURE));
      p.click(ids::IDC_DELETE_FEATURE);
      EXPECT_EQ(list.count(), 1);
      EXPECT_TRUE(p.is_enabled(ids::IDC_ADD)) << "deleting a row enables it again";
      // The remaining feature gets its destination.
      list.user_select(0);
      // The destination field belongs to the selected row: it must be visible for this feature,
      // and what is typed goes straight into column 2 of that row.
      ASSERT_TRUE(p.ctl(ids::IDC_DESTINATION).visible);
      p.type(ids::IDC_DESTINATION, "0815");
      EXPECT_EQ(list.item_text(0, 2), "0815");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    // With a single feature left, the grid shows that feature's text in place of the key type.
    EXPECT_EQ(page.Grid().value(row_of(page.Grid(), 13), 8), talm(35));
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(pbx.features[13].size(), 1u);
  EXPECT_EQ(pbx.features[13][0].lm, static_cast<vs_talm_t>(35));
  EXPECT_EQ(get(pbx.features[13][0].zielrnr.zielrnr), "0815");
}

TEST_F(SubscriberKeys, AReferenceChosenForAFeatureMovesWithItsRowAndIsStored) {
  // This makes the Ix key 12 available as a reference, and it is what fills the selection list
  // below.
  pbx.references.push_back(vs_fkttarefinfo_t{VS_FKTTAREF_TASTE, id(12), id(0)});
  pbx.max_features = 5;
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    // Key 14 has a feature, so the "assigned" filter lists it and "all" is not needed.
    open_key(page, 14, [&](CTaPropSheet& sheet) {
      CTaPropPage& p = *sheet.KeyPage();
      ui::TreeControl& tree = *p.ctl(ids::IDC_TREE).tree;
      ui::ListControl& list = *p.ctl(ids::IDC_FEATURES).list;
      ASSERT_EQ(list.count(), 1);
      EXPECT_EQ(list.item_text(0, 2), "0815");
      ASSERT_EQ(list.column_count(), 6) << "one key on version 10 shows the source column";
      // "Substitute" (feature 4) from the calls group.
      ui::TreeItem substitute = 0;
      // The item lies below a group, so the whole tree is searched by feature number. If nothing
      // matches, substitute stays 0 and the assert stops the script before it is selected.
      for (const auto& [item, depth] : tree.walk(false))
        if (tree.data(item) == 4) substitute = item;
      ASSERT_NE(substitute, 0u);
      tree.user_select(substitute);
      p.click(ids::IDC_ADD);
      ASSERT_EQ(list.count(), 2);
      list.user_select(1);
      ASSERT_TRUE(p.ctl(ids::IDC_REFERENCE).visible);
      const auto& refs = p.ctl(ids::IDC_REFERENCE).items;
      ASSERT_EQ(refs.size(), 2u) << "an empty entry and the Ix key";
      EXPECT_EQ(refs[1].text, tatyp(VS_TATYP_IX) + " 220");
      // Entry 0 is the empty one, so the first real reference is entry 1.
      p.select(ids::IDC_REFERENCE, 1);
      EXPECT_EQ(list.item_text(1, 5), tatyp(VS_TATYP_IX) + " 220");
      // Up acts on the selected row 1. The new feature becomes row 0 with its source, and the
      // destination key with "0815" drops to row 1.
      p.click(ids::IDC_UP);
      EXPECT_EQ(list.item_text(0, 0), talm(4));
      EXPECT_EQ(list.item_text(0, 5), tatyp(VS_TATYP_IX) + " 220") << "the source moves with its row";
      EXPECT_EQ(list.item_text(1, 2), "0815");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  // The stored order is the order of the list, so the moved feature comes first. Its reference is
  // stored as the key id 12, not as the text shown.
  ASSERT_EQ(pbx.features[14].size(), 2u);
  EXPECT_EQ(pbx.features[14][0].lm, static_cast<vs_talm_t>(4));
  EXPECT_EQ(num(pbx.features[14][0].reftaid), 12u);
  EXPECT_EQ(get(pbx.features[14][1].zielrnr.zielrnr), "0815");
}

TEST_F(SubscriberKeys, ACallVariantSwitchOffersTheVariantsOfItsTenant) {
  pbx.tenants[7] = {2, {"Day", "Night"}};
  pbx.tenants[8] = {3, {"Shop"}};
  // Each reference pairs a variant number with a tenant id. The variant number counts from 0 into
  // the tenant's names: variant 1 of tenant id 7, whose number is 2, is "Night", shown as "1 / Fa.
  // 2: Night". Variant 0 of tenant id 8 is "Shop".
  pbx.references = {{VS_FKTTAREF_ANRVAR, id(1), id(7)}, {VS_FKTTAREF_ANRVAR, id(0), id(8)}};
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    page.click(IDC_TASTEN_ALL);
    open_key(page, 13, [&](CTaPropSheet& sheet) {
      CTaPropPage& p = *sheet.KeyPage();
      ui::TreeControl& tree = *p.ctl(ids::IDC_TREE).tree;
      ui::ListControl& list = *p.ctl(ids::IDC_FEATURES).list;
      ui::TreeItem change = 0;
      // Found by its feature number 37; a result of 0 would mean the tree does not offer it.
      for (const auto& [item, depth] : tree.walk(false))
        if (tree.data(item) == 37) change = item;
      ASSERT_NE(change, 0u);
      tree.user_select(change);
      p.click(ids::IDC_ADD);
      list.user_select(0);
      // The destination field takes a tenant number for this feature, and its caption changes to
      // say so.
      EXPECT_EQ(p.text(ids::IDC_DESTINATION_CAPTION), "Tenant no.:");
      // Reads the list afresh at each call, because typing a tenant number refills it.
      const auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& item : p.ctl(ids::IDC_REFERENCE).items) out.push_back(item.text);
        return out;
      };
      EXPECT_EQ(texts(), (std::vector<std::string>{"", "1 / Fa. 2: Night", "0 / Fa. 3: Shop"})) << "every tenant";
      p.type(ids::IDC_DESTINATION, "2");
      EXPECT_EQ(texts(), (std::vector<std::string>{"", "1 / Fa. 2: Night"})) << "the typed tenant's only";
      p.select(ids::IDC_REFERENCE, 1);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(pbx.features[13].size(), 1u);
  // firmanr has the typed tenant number, and reftaid carries the variant number 1 here rather than
  // a key id.
  EXPECT_EQ(pbx.features[13][0].firmanr, 2u);
  EXPECT_EQ(num(pbx.features[13][0].reftaid), 1u);
  // Two tenants make two queries. Narrowing the list after typing works on the names already read
  // and asks nothing more.
  EXPECT_EQ(server->count("variantennamelist_get"), 2u) << "read once for the sheet";
}

TEST_F(SubscriberKeys, SecondNumbersAreAddedOnceAndRemoved) {
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    open_key(page, 12, [&](CTaPropSheet& sheet) {
      ASSERT_TRUE(sheet.select_page(1));
      CZwRnrPage& p = *sheet.ZwRnrPage();
      CZwRnrGrid& grid = p.Grid();
      ASSERT_EQ(grid.row_count(), 1);
      // Each row pairs the key's call number in column 1 with one second number in column 2.
      EXPECT_EQ(grid.value(1, 1), "220");
      EXPECT_EQ(grid.value(1, 2), "320");
      EXPECT_FALSE(p.is_enabled(248)) << "nothing typed";
      p.type(250, "321");
      ASSERT_TRUE(p.is_enabled(248));
      p.click(248);
      EXPECT_EQ(grid.row_count(), 2);
      // The same second number again is refused with a message and changes nothing.
      p.type(250, "321");
      host.expect_message("321 has already been assigned", ui::IDOK);
      p.click(248);
      EXPECT_EQ(grid.row_count(), 2);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    // The keys grid joins all second numbers of a key into one cell, separated by a comma and a
    // blank.
    EXPECT_EQ(page.Grid().value(row_of(page.Grid(), 12), 2), "320, 321");
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(pbx.second_numbers.size(), 2u);
  EXPECT_EQ(get(pbx.second_numbers[1].zwrnr.tlnrnr), "321");
  EXPECT_EQ(pbx.second_numbers[1].rufart, static_cast<vs_rnprufart_t>(1)) << "the default special call: \"Yes\"";

  // Deleting every second number of the only key empties its list in the system.
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    open_key(page, 12, [&](CTaPropSheet& sheet) {
      ASSERT_TRUE(sheet.select_page(1));
      CZwRnrGrid& grid = sheet.ZwRnrPage()->Grid();
      ASSERT_TRUE(grid.click_cell(1, 1));
      // Shift extends the selection from row 1 to row 2, so one click on the delete button removes
      // both.
      ASSERT_TRUE(grid.click_cell(2, 1, ui::FSHIFT));
      sheet.ZwRnrPage()->click(260);
      ASSERT_EQ(grid.row_count(), 1) << "the key's number stays with an empty second number";
      EXPECT_EQ(grid.value(1, 2), "");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  // The remaining row with its empty second number is only a place in the grid; it is not stored
  // as an entry.
  EXPECT_TRUE(pbx.second_numbers.empty());
}

TEST_F(SubscriberKeys, MoreSecondNumbersThanAllowedAskBeforeWriting) {
  // Key 12 already has "320", so a limit of 1 is used up from the start.
  pbx.second_number_limit = 1;
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    open_key(page, 12, [&](CTaPropSheet& sheet) {
      ASSERT_TRUE(sheet.select_page(1));
      CZwRnrPage& p = *sheet.ZwRnrPage();
      EXPECT_EQ(p.Limit(), 1u);
      p.type(250, "340");
      // Typed text alone would enable the button, as in the test above; the limit overrides it.
      EXPECT_FALSE(p.is_enabled(248)) << "the key has as many as allowed already";
      sheet.press(ui::SheetButton::Cancel);
    });
    // The hardware page takes a list of second numbers as typed: more than allowed ask first.
    ASSERT_TRUE(s.select_page(0));
    auto& hw = dynamic_cast<CHwPage&>(s.page(0)).Grid();
    EXPECT_TRUE(hw.type(1, 2, "310, 311"));
    // The transfer accepts both numbers although only one is allowed. The question comes later,
    // when OK is pressed on the sheet.
    EXPECT_TRUE(hw.transfer_current_cell());
    host.expect_message_id({&module_resources()}, IDS_ZWRNR_TOO_MANY, ui::IDNO);
    // Answering No still closes the sheet with OK; just the second numbers are left out.
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(server->count("zwrnrinfo_set") + server->count("zwrnrinfo_unset"), 0u) << "No writes none of them";
}

TEST_F(SubscriberKeys, OneIKeyOffersOnlyItsTypeAndNoNumbers) {
  show(10, [&](CTastenPage& page, ui::PropertySheet&) {
    open_key(page, 11, [&](CTaPropSheet& sheet) {
      CTaPropPage& p = *sheet.KeyPage();
      EXPECT_EQ(p.Candidates(), std::vector<vs_tatyp_t>{VS_TATYP_I});
      EXPECT_EQ(p.text(246), "Equipment no.:");
      for (int c : {ids::IDC_INCOMING, ids::IDC_OUTGOING, ids::IDC_CLIP}) EXPECT_FALSE(p.is_enabled(c)) << c;
      EXPECT_EQ(p.text(ids::IDC_POSITION), "0.0.1");
    });
  });
  EXPECT_EQ(server->count("tatyplist_get_cand"), 0u);
}

TEST_F(SubscriberKeys, SeveralKeysOfferOnlyTheMultiKeyTypesTheyShare) {
  show(10, [&](CTastenPage& page, ui::PropertySheet& s) {
    page.click(IDC_TASTEN_ALL);
    CTastenGrid& grid = page.Grid();
    ASSERT_TRUE(grid.click_cell(row_of(grid, 13), 1));
    ASSERT_TRUE(grid.click_cell(row_of(grid, 16), 1, ui::FCONTROL));
    host.expect_sheet("Key data", [&](ui::PropertySheet& keys) {
      auto& p = dynamic_cast<CTaPropPage&>(keys.page(0));
      // Of the seven types a single key is offered, IX, EX and DS are missing here, leaving the
      // four that can be set for several keys at once.
      EXPECT_EQ(p.Candidates(), (std::vector<vs_tatyp_t>{VS_TATYP_MI, VS_TATYP_ME, VS_TATYP_DT, VS_TATYP_FKT}));
      // The positions of keys 13 and 16, joined in one field.
      EXPECT_EQ(p.text(ids::IDC_POSITION), "0.0.3, 0.0.6");
      // The system runs version 10, yet several keys take the Version3 branch, which has one
      // column fewer than the six a single key shows.
      EXPECT_EQ(p.Branch(), FeatureBranch::Version3) << "several keys";
      EXPECT_EQ(p.ctl(ids::IDC_FEATURES).list->column_count(), 5) << "no source column";
      keys.press(ui::SheetButton::Cancel);
    });
    page.click(IDC_TASTEN_PROPERTIES);
    // The outer OK is pressed on purpose: the cancelled key sheet must leave nothing behind for it
    // to write.
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(server->count("tatyplist_get_cand"), 2u) << "asked for each key";
  EXPECT_EQ(server->count("tainfo2_set"), 0u) << "Cancel changes nothing";
}

TEST_F(SubscriberKeys, KeypadLabelsShowByTheKeyModuleFlagsAndPassHiddenOnesThrough) {
  use_version(10);
  vs_egbeistinfo_t record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  for (int k = 0; k < 18; ++k) {
    // The 18 labels lie in three blocks of six: k / 6 picks the block and k % 6 the place in it.
    // For k = 8 that is beist2.lbl[2], holding "L8".
    vs_beistinfo_t* b[] = {&record.beist1, &record.beist2, &record.beist3};
    put(b[k / 6]->lbl[k % 6], "L" + std::to_string(k));
  }
  struct Case {
    uint32_t flags;
    int editable;  // labels 0 .. editable-1 of each shown expansion
    bool second, third;
  };
  // The three flag values give one expansion with six labels, one with only two, and three
  // expansions with six labels each.
  for (const Case& c : {Case{0x200, 6, false, false}, Case{0x2200, 2, false, false}, Case{0xE00, 6, true, true}}) {
    CTaPropSheet sheet(0, false, static_cast<vs_egtyp_t>(6), c.flags);
    TaDataMap keys;
    keys[id(11)].terminal = "210";
    sheet.SetKeys(keys, c.flags);
    ASSERT_NE(sheet.BeistPage(), nullptr) << c.flags;
    // The labels are set before the sheet is shown, so the fields can be filled from them when the
    // page opens.
    sheet.BeistPage()->SetBeistInfo(record);
    host.expect_sheet("Key data", [&](ui::PropertySheet& s) {
      ASSERT_TRUE(s.select_page(1));
      ui::PropertyPage& p = s.page(1);
      EXPECT_EQ(p.text(316), "210");
      // Field 252 is visible only where six labels can be edited; 336 and 348 stand for the second
      // and third expansion.
      EXPECT_EQ(p.ctl(252).visible, c.editable == 6) << c.flags;
      EXPECT_EQ(p.ctl(336).visible, c.second) << c.flags;
      EXPECT_EQ(p.ctl(348).visible, c.third) << c.flags;
      p.type(250, "0123456789");
      EXPECT_TRUE(s.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(sheet.do_modal(0), ui::IDOK);
    vs_egbeistinfo_t out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    sheet.BeistPage()->GetBeistInfo(out);
    // Both strings are built with an explicit length of 11. Built from a plain pointer, they would
    // end at the zero, and the terminator would not be compared.
    EXPECT_EQ(std::string(out.beist1.lbl[0], 11), std::string("0123456789\0", 11)) << "ten characters and a zero";
    // Labels without a visible field must come back as they were: with 0x2200 this concerns label
    // 2, and with one expansion labels 6 and 17. Losing them would erase texts the user never saw.
    for (int k : {2, 6, 17}) EXPECT_EQ(sheet.BeistPage()->Label(k), "L" + std::to_string(k)) << c.flags;
  }
  // Before version 10 there is no keypad page.
  use_version(9);
  // The flags 0x200 gave a keypad page on version 10, so its absence here is due to the version.
  CTaPropSheet old(0, true, static_cast<vs_egtyp_t>(6), 0x200);
  EXPECT_EQ(old.BeistPage(), nullptr);
  // A terminal without programmable keys has only the second-number page.
  CTaPropSheet analog(0, true, VS_EGTYP_ANALOG, 0);
  EXPECT_EQ(analog.page_count(), 1);
}

TEST(KeyCodes, NumbersSortByValueAndRepeatsGo) {
  std::vector<std::string> codes{"100", "9", "*1", "10", "9"};
  // Compared as text, "100" and "10" would come before "9"; LessHex4 puts 9, 10 and 100 in order
  // of value and "*1" ahead of them. Sorting also brings the two "9" together, and UniqueCodes4
  // then leaves one.
  std::stable_sort(codes.begin(), codes.end(), LessHex4);
  UniqueCodes4(codes);
  EXPECT_EQ(codes, (std::vector<std::string>{"*1", "9", "10", "100"}));
}

}  // namespace
}  // namespace subscriber_test
