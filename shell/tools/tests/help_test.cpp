/*
 * Runs the help functions against a scripted host and checks which topic, help id and window they
 * hand on. The fixture points OSTIVA_DATA_DIR at a new temporary folder, sets German as the
 * language and installs the recording host; TearDown takes all of this back. No help folder exists
 * at first, so a test that expects help to open has to call install_help() before it asks.
 */
#include "frvtools/help.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

namespace ui = platform::ui;

namespace {

// The scripted host, also noting which menu items were offered and where help was shown.
class HelpHost : public ui::ScriptedHost {
 public:
  unsigned track_popup(const ui::Menu& menu, ui::Point at, ui::Handle owner, unsigned tpm,
                       const ui::Rect* exclude) override {
    // Entries add up over the popups of one test, so a comparison with an exact list has to come
    // before a second popup is shown.
    for (const auto& item : menu.items()) popup_items.push_back(std::to_string(item.id) + " " + item.text);
    popup_owner = owner;
    return ScriptedHost::track_popup(menu, at, owner, tpm, exclude);
  }
  void show_help(ui::ResourceRef module, std::string_view topic, uint32_t help_id, ui::Handle at) override {
    shown.push_back(std::string(module.module ? module.module->name : "?") + "|" + std::string(topic) + "|" +
                    std::to_string(help_id) + "|" + std::to_string(at));
    ScriptedHost::show_help(module, topic, help_id, at);
  }
  std::vector<std::string> popup_items;
  ui::Handle popup_owner = 0;
  std::vector<std::string> shown;
};

const ui::ModuleResources kHardware{"frvhardware", {}, {}, {}, {}, {}, {}};
const ui::ResourceRef kModule{&kHardware};
// Pairs of control id and help id, ended by {0, 0}. The pair for 1003 lies behind that mark and
// must not be found. The tests compare the help id in decimal: 0x80EA03E9 is 2162820073.
const std::pair<uint32_t, uint32_t> kMap[] = {{1001, 0x80EA03E9}, {1002, 0x80EA03EA}, {0, 0}, {1003, 7}};

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("OSTIVA_DATA_DIR");
    had_old_ = old != nullptr;
    // The text is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable.
    if (old) old_ = old;
    data_ = platform::make_temp_dir("help-");
    setenv("OSTIVA_DATA_DIR", data_.c_str(), 1);
    ui::set_language(ui::Lang::De);
    ui::set_host(&host_);
  }
  void TearDown() override {
    // host_ is a member of the fixture, so the global pointer to it has to go before the fixture
    // is destroyed.
    ui::set_host(nullptr);
    ui::set_language(std::nullopt);
    if (had_old_) setenv("OSTIVA_DATA_DIR", old_.c_str(), 1); else unsetenv("OSTIVA_DATA_DIR");
    platform::remove_tree(data_);
  }
  void install_help() { ASSERT_TRUE(platform::make_directories(data_ + "/help/de/frvhardware")); }

  HelpHost host_;
  std::string data_, old_;
  bool had_old_ = false;
};

TEST_F(Help, HelpFolderOfTheModuleInTheInterfaceLanguage) {
  std::string path;
  EXPECT_FALSE(FrvFindHelpFile(kModule, path));
  // The path is filled in even though the folder is missing and the answer is false.
  EXPECT_EQ(path, data_ + "/help/de/frvhardware");
  install_help();
  EXPECT_TRUE(FrvFindHelpFile(kModule, path));
  ui::set_language(ui::Lang::Fr);
  EXPECT_FALSE(FrvFindHelpFile(kModule, path));  // no French help installed
}

TEST_F(Help, F1ShowsTheTopicOfListedControlsOnly) {
  HELPINFO f1{1002, 77, {}};
  EXPECT_EQ(FrvOnHelpInfo(kModule, f1, kMap, "page235.htm"), 0);  // no help installed
  install_help();
  struct Case {
    int control;
    int result;
  } cases[] = {{1002, 1}, {1001, 1}, {1004, 0}, {1003, 0} /* after the end mark */};
  // The expected result doubles as the number of help calls: 1 means shown once, 0 means not
  // shown.
  for (const auto& c : cases) {
    host_.shown.clear();
    HELPINFO info{c.control, 77, {}};
    EXPECT_EQ(FrvOnHelpInfo(kModule, info, kMap, "page235.htm"), c.result) << c.control;
    EXPECT_EQ(host_.shown.size(), static_cast<size_t>(c.result)) << c.control;
  }
  HELPINFO listed{1001, 77, {}};
  host_.shown.clear();
  FrvOnHelpInfo(kModule, listed, kMap, "page235.htm");
  EXPECT_EQ(host_.shown, (std::vector<std::string>{"frvhardware|page235.htm|2162820073|77"}));
}

TEST_F(Help, WhatsThisMenuShowsHelpOnlyWhenChosen) {
  install_help();
  ui::Window page;
  ui::Control& edit = page.add(1002, ui::Kind::Edit);

  host_.expect_popup(0);  // dismissed
  FrvDoWhatsThisMenu(kModule, edit.handle(), {10, 20}, kMap, "page235.htm");
  EXPECT_EQ(host_.popup_items, (std::vector<std::string>{"32771 &Direkthilfe"}));
  EXPECT_EQ(host_.popup_owner, edit.handle());
  ASSERT_EQ(host_.transcript().size(), 1u);
  EXPECT_EQ(host_.transcript()[0].style, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON);
  EXPECT_TRUE(host_.shown.empty());

  host_.expect_popup(kFrvWhatsThisCommand);
  FrvDoWhatsThisMenu(kModule, edit.handle(), {10, 20}, kMap, "page235.htm");
  EXPECT_EQ(host_.shown, (std::vector<std::string>{"frvhardware|page235.htm|2162820074|" +
                                                   std::to_string(edit.handle())}));
}

}  // namespace
