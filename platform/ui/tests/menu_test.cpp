/*
 * Builds menus and accelerator tables from a small resource module defined here, then checks
 * lookup, editing and cloning. Menu::load() turns the flat rows into nested menus, taking texts in
 * the language set at that moment. Lookups by command descend into sub-menus, while positions and
 * the default item belong to one level only. The fixture fixes the language before each test and
 * clears it afterwards, because it is state shared by the whole process.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include "ui/resources.h"

namespace ui = platform::ui;
using ui::Menu;
using ui::MenuItem;

namespace {

// The first column selects the menu and the second is the depth. A popup row owns the deeper rows
// that follow it, so row order is structure: moving the "&View" row would give its two children
// another parent. The empty French text of command 100 is there for the fallback test.
const ui::MenuItemRes kItems[] = {
    {7, 0, 0, ui::kItemPopup, {"&File", "&Datei", "&Fichier"}},
    {7, 1, 100, 0, {"&Open", "Ö&ffnen", ""}},
    {7, 1, 0, ui::kItemSeparator, {}},
    {7, 1, 0, ui::kItemPopup, {"&View", "&Ansicht", "&Affichage"}},
    {7, 2, 201, ui::kItemChecked, {"&Large", "&Groß", "&Grandes"}},
    {7, 2, 202, ui::kItemGrayed, {"&Small", "&Klein", "&Petites"}},
    {7, 1, 101, ui::kItemDefault, {"&Close", "&Schließen", "&Fermer"}},
    {7, 0, 300, 0, {"&Help", "&Hilfe", "&Aide"}},
    {9, 0, 900, 0, {"Other", "", ""}},
};
// Two entries share the key 'C' and differ only by Shift, so a match that ignored extra modifiers
// would give the wrong command.
const ui::AccelRes kAccels[] = {
    {208, ui::FVIRTKEY, ui::VK_F5, 500},
    {208, ui::FVIRTKEY | ui::FCONTROL, 'C', 501},
    {208, ui::FVIRTKEY | ui::FCONTROL | ui::FSHIFT, 'C', 502},
};
const ui::ModuleResources kModule{"menutest", {}, {}, kItems, {}, kAccels, {}};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_language(ui::Lang::En); }
  void TearDown() override { ui::set_language(std::nullopt); }
};

TEST_F(MenuTest, LoadsNestedPopupsInTheInterfaceLanguage) {
  ui::set_language(ui::Lang::De);
  auto m = Menu::load(ui::ResourceRef{&kModule}, 7);
  // Only rows of menu 7 at depth 0 count here, "&File" and "&Help"; the row of menu 9 is left out.
  ASSERT_EQ(m->count(), 2u);
  Menu* file = m->submenu_at(0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->count(), 4u);
  EXPECT_EQ(file->at(0).text, "Ö&ffnen");
  EXPECT_TRUE(file->at(1).separator);
  EXPECT_EQ(file->default_item(), 101u);
  // Separators take up a position, so "&View" is at 2, after "Ö&ffnen" and the separator.
  Menu* view = file->submenu_at(2);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->at(0).checked);
  EXPECT_TRUE(view->at(1).grayed);
  EXPECT_EQ(m->at(1).text, "&Hilfe");

  ui::set_language(ui::Lang::Fr);  // a missing translation falls back to English
  EXPECT_EQ(Menu::load(ui::ResourceRef{&kModule}, 7)->submenu_at(0)->at(0).text, "&Open");
  // An unknown id in a known module is out_of_range; no module at all, as after the scope below,
  // is a logic_error.
  EXPECT_THROW(Menu::load(ui::ResourceRef{&kModule}, 8), std::out_of_range);
  {
    ui::ModuleScope scope(kModule);  // the current module resolves a null reference
    EXPECT_EQ(Menu::load({}, 9)->at(0).id, 900u);
  }
  EXPECT_THROW(Menu::load({}, 9), std::logic_error);
}

TEST_F(MenuTest, CommandLookupsSearchSubmenusPositionsDoNot) {
  auto m = Menu::load(ui::ResourceRef{&kModule}, 7);
  // Command 100 sits inside "&File", so it has no position in the top menu, though find() and
  // enable() would reach it there.
  EXPECT_FALSE(m->position_of(100));
  EXPECT_EQ(m->position_of(300), 1u);
  ASSERT_NE(m->find(202), nullptr);
  EXPECT_TRUE(m->enable(202, true));
  EXPECT_FALSE(m->find(202)->grayed);
  EXPECT_FALSE(m->enable(999, true));

  // Radio check applies within the menu that holds the command, inside the range only.
  EXPECT_TRUE(m->check_radio(201, 202, 202));
  // Row 201 is loaded as checked. Choosing 202 within the range 201 to 202 clears it and gives 202
  // both the check and the radio mark.
  EXPECT_FALSE(m->find(201)->checked);
  EXPECT_TRUE(m->find(202)->checked && m->find(202)->radio);

  // Insertion by command lands in the sub-menu that holds the command.
  EXPECT_TRUE(m->insert_before(202, MenuItem::command(203, "&Medium")));
  EXPECT_EQ(m->submenu_of(0), nullptr);  // popups without an id are no command 0
  // The popup now reads 201, 203, 202, so the new item is at position 1.
  EXPECT_EQ(m->submenu_at(0)->submenu_at(2)->position_of(203), 1u);
  EXPECT_FALSE(m->insert_before(999, MenuItem::command(1, "x")));

  // Duplicates: the upper one is found.
  m->insert(0, MenuItem::command(300, "first"));
  EXPECT_EQ(m->position_of(300), 0u);
  // With the insertion, command 300 stands at 0 and 2. Removal takes the upper one, and the other
  // moves up to 1.
  EXPECT_TRUE(m->remove_command(300));
  EXPECT_EQ(m->position_of(300), 1u);
}

TEST_F(MenuTest, InsertPastTheEndAppendsAndCloneIsDeep) {
  Menu m;
  // The items become [1], then [2, 1], then [2, 1, separator]: an index beyond the end is treated
  // as the end. Removal is strict instead, so position 3 of three items is refused.
  m.insert(5, MenuItem::command(1, "a"));
  m.insert(0, MenuItem::command(2, "b"));
  m.insert(99, MenuItem::make_separator());
  ASSERT_EQ(m.count(), 3u);
  EXPECT_EQ(m.at(0).id, 2u);
  EXPECT_TRUE(m.at(2).separator);
  EXPECT_FALSE(m.remove(3));

  auto sub = std::make_shared<Menu>();
  sub->append(MenuItem::command(10, "x"));
  m.append(MenuItem::popup("p", sub, 50));
  EXPECT_EQ(m.submenu_of(50), sub.get());
  // The popup holds its sub-menu by shared_ptr, so a shallow copy would share it and disabling
  // command 10 in the copy would gray the original too.
  auto copy = m.clone();
  copy->submenu_of(50)->enable(10, false);
  EXPECT_FALSE(sub->at(0).grayed);

  EXPECT_TRUE(m.set_default(1));
  // A menu has one default at most: setting 2 takes the mark from command 1, now at position 1.
  EXPECT_TRUE(m.set_default(2));
  EXPECT_EQ(m.default_item(), 2u);
  EXPECT_FALSE(m.at(1).is_default);
  EXPECT_FALSE(m.set_default(10));  // not an item of this menu's own level
}

TEST_F(MenuTest, AcceleratorsMatchKeyAndExactModifiers) {
  auto t = ui::AccelTable::load(ui::ResourceRef{&kModule}, 208);
  // An empty cmd means that no accelerator matches. F5 with Shift must miss, because its entry
  // names no Shift, and 'C' alone must miss because both of its entries need Ctrl.
  struct Case {
    unsigned key, mods;
    std::optional<unsigned> cmd;
  } cases[] = {
      {ui::VK_F5, 0, 500u},
      {ui::VK_F5, ui::FSHIFT, std::nullopt},
      {'C', ui::FCONTROL, 501u},
      {'C', ui::FCONTROL | ui::FSHIFT, 502u},
      {'C', 0, std::nullopt},
      {'X', ui::FCONTROL, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::translate(t, c.key, c.mods), c.cmd) << c.key << "/" << c.mods;
  EXPECT_THROW(ui::AccelTable::load(ui::ResourceRef{&kModule}, 1), std::out_of_range);
}

}  // namespace
