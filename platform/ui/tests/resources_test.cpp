#include "ui/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/access_letters.h"
#include "ui/dialog.h"
#include "ui/letter_check.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"
#include "uitest_res.h"

namespace ui = platform::ui;
namespace reg = platform::registry;

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::testing::use_memory_store();
    const char* lang = std::getenv("LANG");
    saved_lang_ = lang ? std::optional<std::string>(lang) : std::nullopt;
    ui::set_language(std::nullopt);
  }
  void TearDown() override {
    if (saved_lang_) {
      setenv("LANG", saved_lang_->c_str(), 1);
    } else {
      unsetenv("LANG");
    }
    ui::set_language(std::nullopt);
    reg::testing::reset_registry_state();
  }
  std::optional<std::string> saved_lang_;
};

TEST_F(ResourcesTest, LanguageIsTheProcessLanguageOfTheLocaleVariables) {
  struct Case {
    const char* lc_messages;  // null: unset
    const char* lang;         // null: unset
    ui::Lang expected;
  } cases[] = {
      {nullptr, "de_DE.UTF-8", ui::Lang::De},
      {"fr_FR.UTF-8", "de_DE.UTF-8", ui::Lang::Fr},
      {nullptr, "C.UTF-8", ui::Lang::En},
      {nullptr, "es_ES.UTF-8", ui::Lang::En},
      {nullptr, nullptr, ui::Lang::En},
  };
  unsetenv("LC_ALL");
  for (const auto& c : cases) {
    if (c.lc_messages) setenv("LC_MESSAGES", c.lc_messages, 1); else unsetenv("LC_MESSAGES");
    if (c.lang) setenv("LANG", c.lang, 1); else unsetenv("LANG");
    ui::set_language(std::nullopt);
    EXPECT_EQ(ui::language(), c.expected) << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
  }
  unsetenv("LC_MESSAGES");
}

TEST_F(ResourcesTest, GeneratedTableResolvesStringsMenusAndAccelerators) {
  ui::set_language(ui::Lang::Fr);
  const ui::ResourceRef mod{&uitest_resources()};
  EXPECT_EQ(ui::load_string(mod, 7), "Tab\there");  // no French text: English
  EXPECT_EQ(ui::load_string(mod, 3), "\"Quoted\" \\ back");
  EXPECT_EQ(ui::load_string(mod, 4), "");
  auto menu = ui::Menu::load(mod, 592);
  ASSERT_EQ(menu->count(), 1u);
  ui::Menu* help = menu->submenu_at(0);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->at(2).text, "À &propos");
  EXPECT_TRUE(help->at(2).grayed);
  EXPECT_EQ(help->default_item(), 100u);
  auto accel = ui::AccelTable::load(mod, 208);
  EXPECT_EQ(ui::translate(accel, ui::VK_F1, 0), 100u);
  EXPECT_EQ(ui::translate(accel, 'A', ui::FCONTROL | ui::FSHIFT), 101u);
  ASSERT_EQ(mod.module->icons.size(), 1u);
  EXPECT_STREQ(mod.module->icons[0].file, "sort_up.png");

  ui::set_language(ui::Lang::De);
  {
    ui::ModuleScope scope(uitest_resources());
    EXPECT_EQ(ui::load_string(7), "Tab\thier");
  }
}

TEST_F(ResourcesTest, DialogsAreBuiltFromTheirTemplate) {
  ui::set_language(ui::Lang::De);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(uitest_resources());
  ui::Dialog d({}, 205);  // the module current at construction
  host.expect_dialog(205, [](ui::Dialog& dlg) {
    EXPECT_EQ(dlg.title(), "Verbindung");
    EXPECT_EQ(dlg.text(2), "Abbrechen");
    EXPECT_FALSE(dlg.is_enabled(1002));
    EXPECT_TRUE(dlg.ctl(1002).style & ui::kStyleSorted);
    dlg.type(1001, "12x");
    EXPECT_EQ(dlg.text(1001), "12");
    dlg.click(1004);
    dlg.click(1003);
    EXPECT_EQ(dlg.check_state(1004), 0);
    dlg.key(1001, ui::VK_RETURN);  // the default button
  });
  EXPECT_EQ(d.do_modal(), ui::IDOK);

  host.expect_message_id(ui::ResourceRef{&uitest_resources()}, 7, ui::IDYES);  // by string id
  EXPECT_EQ(ui::message_box(0, "Tab\thier", "", ui::MB_YESNO), ui::IDYES);

  ui::Dialog missing({}, 999);
  EXPECT_THROW(missing.do_modal(), std::out_of_range);
  const ui::DialogRes* t = uitest_resources().find_dialog(205);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rect, (ui::Rect{0, 0, 200, 100}));
  EXPECT_EQ(uitest_resources().controls_of(205)[2].rect, (ui::Rect{10, 10, 60, 22}));
}

// Each "%N" takes the Nth insert; a mark naming no insert, or a lone '%', stays as it stands.
TEST(Inserts, EachMarkTakesItsInsertAndAMarkNamingNoneStays) {
  const struct {
    const char* text;
    std::initializer_list<std::string> inserts;
    const char* out;
  } cases[] = {{"%1: %2.", {"a", "b"}, "a: b."},
               {"%2 vor %1", {"x", "y"}, "y vor x"},
               {"%3 und %1%", {"p"}, "%3 und p%"},
               {"100 %", {"z"}, "100 %"},
               {"", {"a"}, ""}};
  for (const auto& c : cases) EXPECT_EQ(ui::with_inserts(c.text, c.inserts), c.out) << c.text;
}

// An access letter is the character after a single '&', in either case, "&&" being a '&'; the
// letters that stand on more than one caption of a window are told with those captions.
TEST(AccessLetters, AreTheLetterAfterASingleAmpersandAndRepeatsAreTold) {
  const struct {
    const char* caption;
    const char* letter;
  } cases[] = {{"&Name:", "n"}, {"O&nline", "n"}, {"Fish && &Chips", "c"}, {"Fish && Chips", ""}, {"&Übernehmen", "ü"}, {"Trailing &", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(ui::access_letter(c.caption), c.letter) << c.caption;
  EXPECT_EQ(ui::repeated_access_letters({"&Name:", "&Offline", "O&nline", "&Weiter >", "Abbrechen"}),
            std::vector<std::string>{"Alt+N: Name: | Online"});
  EXPECT_EQ(ui::repeated_access_letters({"&Übernehmen", "ü&ber", "&üben"}),
            std::vector<std::string>{"Alt+Ü: Übernehmen | üben"});
  EXPECT_TRUE(ui::repeated_access_letters({"&Name:", "On&line", "&Weiter >"}).empty());
}

// A module's captions that a person reaches by a letter and that mark none, and the letters two
// captions of a template share, in the language asked for: a label names a field when an input
// follows it, or when it ends with ':' and column headings without letters stand between; a
// hidden control, a text of several lines, a label before no field, a caption its template
// repeats and a button of signs alone take none. A caption is named as shown ("&&" a '&', a
// trailing '&' none).
TEST(AccessLetters, AModulesCaptionsWithoutOrWithTheSameLetterAreNamed) {
  using ui::Kind;
  const auto control = [](int id, Kind kind, ui::Texts text, unsigned style = 0) {
    return ui::ControlRes{300, id, kind, style, text, {}, ""};
  };
  const ui::DialogRes dialogs[] = {{300, 0, {"Page", "Seite", ""}, {}, ""}, {301, 0, {"Next", "Weiter", ""}, {}, ""}};
  const ui::ControlRes controls[] = {
      control(10, Kind::Static, {"Name:", "&Name:", ""}),
      control(11, Kind::ListView, {}),
      control(12, Kind::Check, {"Keep && close", "Be&halten", ""}),
      control(13, Kind::Radio, {"&One", "&Eins", ""}),
      control(14, Kind::Radio, {"&Other", "&Andere", ""}),
      control(15, Kind::Button, {"...", "...", ""}),
      control(16, Kind::Static, {"&No.:", "Nr.:", ""}),  // the row's first carries the letter
      control(17, Kind::Edit, {}),
      control(18, Kind::Static, {"No.:", "Nr.:", ""}),
      control(19, Kind::Edit, {}),
      control(20, Kind::Static, {"Several lines of text", "Mehrere Zeilen", ""}, ui::kStyleMultiline),
      control(21, Kind::Static, {"Hidden:", "Verborgen:", ""}, ui::kStyleHidden),
      control(22, Kind::Edit, {}),
      control(23, Kind::Static, {"Before a button:", "Vor einer Taste:", ""}),
      control(24, Kind::Button, {"&Go", "&Los", ""}),
      control(25, Kind::Static, {"Row: ", "&Zeile:", ""}),
      control(26, Kind::Static, {"From", "Von", ""}),
      control(27, Kind::Static, {"To", "&Bis", ""}),
      control(28, Kind::Edit, {}),
      control(29, Kind::Check, {"Sh&ow", "&Zeigen", ""}),
      control(31, Kind::Check, {"Fish &", "&Fisch", ""}),
      control(32, Kind::Static, {"Range:", "Be&reich:", ""}),  // a heading, then no field
      control(33, Kind::Static, {"Low", "Tief", ""}),
      control(34, Kind::Check, {"&Wide", "&Weit", ""}),
      control(30, Kind::Static, {"Last:", "Letzte:", ""}),  // before no field: the next template's is not its
      {301, 40, Kind::Edit, 0, {}, {}, ""},
      {301, 41, Kind::Static, 0, {"Heading:", "Kopf:", ""}, {}, ""},
  };
  const ui::ModuleResources module{"letters", dialogs, controls, {}, {}, {}, {}};
  EXPECT_EQ(ui::captions_without_letters(module, ui::Lang::En),
            (std::vector<std::string>{"300/10: Name:", "300/12: Keep & close", "300/25: Row: ", "300/27: To",
                                      "300/31: Fish "}));
  EXPECT_EQ(ui::letters_twice(module, ui::Lang::En), std::vector<std::string>{"300: Alt+O: One | Other | Show"});
  // German: every caption has its letter, two of them the same one.
  EXPECT_EQ(ui::captions_without_letters(module, ui::Lang::De), std::vector<std::string>{});
  EXPECT_EQ(ui::letters_twice(module, ui::Lang::De), std::vector<std::string>{"300: Alt+Z: Zeile: | Zeigen"});
}

}  // namespace
