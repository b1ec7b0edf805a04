/*
 * Checks merging one menu into another, finding items, tidying separators and loading a menu from
 * a module's resources. Menus are written as short strings: parse() builds the menu, the function
 * under test changes it, and show() turns it back into a string for comparison. In the merges a
 * source identifier becomes its distance from kFrvMenuIdBase plus the first identifier given by
 * the caller.
 */
#include "frvtools/menu.h"

#include <gtest/gtest.h>
#include <cctype>
#include <string>

namespace ui = platform::ui;
using platform::com::E_FAIL;
using platform::com::HRESULT;
using platform::com::S_OK;

namespace {

// A menu written as words: a number is a command, "-" a separator, "[...]" a popup, any other
// word an item with that text and no identifier (for the tidy-up cases).
std::shared_ptr<ui::Menu> parse(const std::string& text, size_t& i);

std::shared_ptr<ui::Menu> parse(const std::string& text) {
  size_t i = 0;
  return parse(text, i);
}

// The index is shared by all levels of the recursion. The inner call consumes the closing bracket
// and returns, and the outer one goes on right behind it.
std::shared_ptr<ui::Menu> parse(const std::string& text, size_t& i) {
  auto menu = std::make_shared<ui::Menu>();
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == ']') {
      ++i;
      break;
    } else if (c == '[') {
      ++i;
      menu->append(ui::MenuItem::popup("popup", parse(text, i)));
    } else {
      size_t end = text.find_first_of(" []", i);
      std::string word = text.substr(i, end - i);
      // The last word has no delimiter after it: substr then takes the rest of the text, and
      // setting the index to the size ends the loop.
      i = end == std::string::npos ? text.size() : end;
      if (word == "-") {
        menu->append(ui::MenuItem::make_separator());
      } else if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        // The text keeps the number as written, so a test can still tell where an item came from
        // after its identifier was moved.
        menu->append(ui::MenuItem::command(static_cast<unsigned>(std::stoul(word)), "item " + word));
      } else {
        menu->append(ui::MenuItem::command(0, word));
      }
    }
  }
  return menu;
}

std::string show(const ui::Menu& menu) {
  std::string out;
  for (const auto& item : menu.items()) {
    if (!out.empty()) out += ' ';
    if (item.separator) out += '-';
    else if (item.submenu) out += '[' + show(*item.submenu) + ']';
    else if (item.id == 0) out += item.text;
    else out += std::to_string(item.id);
  }
  return out;
}

TEST(MenuMerge, InstallsAtAPositionWithIdentifiersMoved) {
  // The result is the span of identifiers used, not the number of items: 32768, 32771 and 32772
  // become 100, 103 and 104, which gives 5 for three commands. A separator is put in front when
  // something stands before the insert position, but none is added behind, as the case with
  // position 5 shows.
  struct Case {
    const char* target;
    unsigned where;
    const char* source;
    const char* expected;
    HRESULT result;
  } cases[] = {
      {"", 0, "32768 - 32770", "100 - 102", 3},
      {"7 8", 0, "32768 - 32770", "100 - 102 7 8", 3},
      {"1 2 3 4 5 6 7", 5, "32768 - 32770", "1 2 3 4 5 - 100 - 102 6 7", 3},
      {"1", 9, "32768", "1 - 100", 1},  // past the end appends
      {"", 0, "32768 [32771 32772]", "100 [103 104]", 5},
      {"", 0, "[32771 - 32772] 32769", "[103 - 104] 101", 5},
      {"5", 0, "- -", "- - 5", 0},  // nothing to count: no identifier used
  };
  for (const auto& c : cases) {
    auto target = parse(c.target);
    EXPECT_EQ(FrvInstallMenu(*target, c.where, true, *parse(c.source), 100, kFrvMenuIdBase), c.result) << c.source;
    EXPECT_EQ(show(*target), c.expected) << c.source;
  }
}

TEST(MenuMerge, CopiesKeepTextAndStateAndLeaveTheSourceAlone) {
  auto source = parse("32768 [32771]");
  source->at(0).grayed = true;
  source->at(0).checked = true;
  source->at(1).id = 7;  // a popup keeps its own identifier
  auto target = std::make_shared<ui::Menu>();
  // The highest identifier, 32771, becomes 103, so four identifiers from 100 on are taken although
  // only two commands exist.
  ASSERT_EQ(FrvInstallMenu(*target, 0, true, *source, 100, kFrvMenuIdBase), 4);
  EXPECT_EQ(target->at(0).text, "item 32768");
  EXPECT_TRUE(target->at(0).grayed && target->at(0).checked);
  EXPECT_EQ(target->at(1).id, 7u);
  // Sub-menus are copied too; a shared one would carry the moved identifiers back into the source.
  EXPECT_NE(target->at(1).submenu, source->at(1).submenu);
  EXPECT_EQ(show(*source), "32768 [32771]");

  // A menu merged into itself reads what it held before.
  EXPECT_EQ(FrvInstallMenu(*source, 0, true, *source, 200, kFrvMenuIdBase), 4);
  EXPECT_EQ(show(*source), "200 [203] 32768 [32771]");
}

TEST(MenuMerge, InstallsBeforeACommandAndFindsItems) {
  auto target = parse("10 [11 12] 13 10");
  unsigned pos = 99;
  EXPECT_EQ(FrvGetMenuItemPos(*target, 10, pos), S_OK);
  EXPECT_EQ(pos, 0u);  // two items share 10: the upper one
  EXPECT_EQ(FrvGetMenuItemPos(*target, 12, pos), E_FAIL);  // in a sub-menu only
  EXPECT_EQ(FrvGetSubMenuFromID(*target, 13), nullptr);
  // The popup gets an identifier so that it can be found; command 13 above has one but no
  // sub-menu, hence the null.
  target->at(1).id = 20;
  ASSERT_NE(FrvGetSubMenuFromID(*target, 20), nullptr);
  EXPECT_EQ(show(*FrvGetSubMenuFromID(*target, 20)), "11 12");

  // With false as the third argument the number is a command to insert before. Item 13 stands at
  // position 2, so the separator and the new command go there.
  EXPECT_EQ(FrvInstallMenu(*target, 13, false, *parse("32768"), 100, kFrvMenuIdBase), 1);
  EXPECT_EQ(show(*target), "10 [11 12] - 100 13 10");
  // An unknown command makes the call fail before anything is inserted, so the menu reads the same
  // afterwards.
  EXPECT_EQ(FrvInstallMenu(*target, 99, false, *parse("32768"), 100, kFrvMenuIdBase), E_FAIL);
  EXPECT_EQ(show(*target), "10 [11 12] - 100 13 10");
}

TEST(MenuMerge, TidyUpRemovesSeparatorsAtEdgesAndDoubles) {
  struct Case {
    const char* menu;
    const char* expected;
  } cases[] = {
      {"- A - - B -", "A - B"},
      {"A - - - B", "A - B"},
      {"- - -", ""},
      {"A [- B -] - C", "A [- B -] - C"},  // sub-menus are left as they are
      {"", ""},
  };
  for (const auto& c : cases) {
    auto menu = parse(c.menu);
    EXPECT_EQ(FrvTidyUpMenu(*menu), S_OK);
    EXPECT_EQ(show(*menu), c.expected) << c.menu;
  }
}

// A module with two menus: 300 with one popup, 301 with a plain first item.
const ui::MenuItemRes kItems[] = {
    {300, 0, 0, ui::kItemPopup, {"&Plug-in", "", ""}},
    {300, 1, 32768, 0, {"&Open", "Ö&ffnen", "&Ouvrir"}},
    {300, 1, 32769, 0, {"&Close", "", ""}},
    {301, 0, 32768, 0, {"&Open", "", ""}},
};
const ui::ModuleResources kModule{"plugin", {}, {}, kItems, {}, {}, {}};

TEST(MenuMerge, LoadsTheTemplateFromTheModule) {
  ui::set_language(ui::Lang::En);
  ui::Menu target;
  // The contents of the popup are installed, not the popup itself: 32768 and 32769 end up at the
  // top level as 0x1000 and 0x1001, shown in decimal.
  EXPECT_EQ(FrvLoadAndInstallMenu(target, 0, true, ui::ResourceRef{&kModule}, 300, 0x1000, kFrvMenuIdBase), 2);
  EXPECT_EQ(show(target), "4096 4097");
  EXPECT_EQ(target.at(0).text, "&Open");

  ui::Menu untouched;
  // A menu that the module lacks and one whose first item is no popup give different errors.
  // Neither changes the target, which is checked once after both.
  EXPECT_EQ(FrvLoadAndInstallMenu(untouched, 0, true, ui::ResourceRef{&kModule}, 302, 0x1000, kFrvMenuIdBase),
            platform::com::make_hresult(0x80070716));
  EXPECT_EQ(FrvLoadAndInstallMenu(untouched, 0, true, ui::ResourceRef{&kModule}, 301, 0x1000, kFrvMenuIdBase), E_FAIL);
  EXPECT_EQ(untouched.count(), 0u);
  ui::set_language(std::nullopt);
}

}  // namespace
