#include <gtest/gtest.h>

#include "ui/completion.h"
#include "ui/window.h"

namespace {

using namespace platform::ui;

struct Names : Completion {
  std::vector<std::string> matches(std::string_view) override { return {"Ada"}; }
};

TEST(Completion, GoesWithTheEditItIsAttachedTo) {
  Window dialog("Dialog");
  Control& edit = dialog.add(100, Kind::Edit);
  Control& other = dialog.add(101, Kind::Edit);
  const Handle h = edit.handle();
  auto names = std::make_shared<Names>();
  ASSERT_TRUE(set_completion(h, names));
  ASSERT_TRUE(set_completion(other.handle(), std::make_shared<Names>()));
  EXPECT_EQ(completion_of(h), names);
  EXPECT_EQ(completion_count(), 2u);
  EXPECT_FALSE(set_completion(0xDEAD, names));  // no such window

  dialog.destroy();  // the edits go with their dialog
  EXPECT_EQ(completion_of(h), nullptr);
  EXPECT_EQ(completion_count(), 0u);
  EXPECT_EQ(names.use_count(), 1);
}

// A click on a row of an edit's list is the pick its owner attached: the row handed over,
// replaced by a later pick, detached by an empty one, and gone with the edit.
TEST(PopupPick, GoesToTheOwnerOfTheEditsListUntilTheEditGoes) {
  Window dialog("Dialog");
  Control& edit = dialog.add(100, Kind::Edit);
  const Handle h = edit.handle();
  std::vector<std::string> picked;
  EXPECT_FALSE(pick_popup_row(h, 0)) << "a list nobody picks from only shows";
  ASSERT_TRUE(set_popup_pick(h, [&](int row) { picked.push_back("first " + std::to_string(row)); }));
  ASSERT_TRUE(set_popup_pick(h, [&](int row) { picked.push_back("second " + std::to_string(row)); }));
  EXPECT_TRUE(pick_popup_row(h, 3));
  EXPECT_EQ(picked, std::vector<std::string>{"second 3"});
  EXPECT_FALSE(set_popup_pick(0xDEAD, [](int) {}));  // no such window
  EXPECT_FALSE(pick_popup_row(0xDEAD, 0));

  ASSERT_TRUE(set_popup_pick(h, {}));
  EXPECT_FALSE(pick_popup_row(h, 1));
  ASSERT_TRUE(set_popup_pick(h, [&](int row) { picked.push_back("third " + std::to_string(row)); }));
  dialog.destroy();  // the edit goes with its dialog, and its pick with it
  EXPECT_FALSE(pick_popup_row(h, 2));
  EXPECT_EQ(picked, std::vector<std::string>{"second 3"});
}

// A key in an edit goes first to the owner of its list: a key it spends goes no further (Enter
// presses no OK), one it leaves is the window's; a later owner replaces it, and it goes with
// the edit.
TEST(PopupKeys, GoFirstToTheOwnerOfTheEditsListUntilTheEditGoes) {
  struct Dialog : Window {
    Dialog() : Window("Dialog") {}
    std::vector<int> clicked;
    bool on_command(int id, unsigned code) override {
      if (code == BN_CLICKED) clicked.push_back(id);
      return false;
    }
  } dialog;
  Control& edit = dialog.add(100, Kind::Edit);
  const Handle h = edit.handle();
  std::vector<unsigned> seen;
  bool spend = true;
  EXPECT_FALSE(press_popup_key(h, VK_DOWN)) << "an edit nobody's list watches";
  ASSERT_TRUE(set_popup_keys(h, [&](unsigned) { return false; }));
  ASSERT_TRUE(set_popup_keys(h, [&](unsigned vk) {
    seen.push_back(vk);
    return spend;
  }));
  dialog.key(100, VK_RETURN);
  EXPECT_TRUE(dialog.clicked.empty()) << "a spent Enter pressed OK";
  spend = false;
  dialog.key(100, VK_RETURN);
  EXPECT_EQ(dialog.clicked, std::vector<int>{IDOK});
  EXPECT_EQ(seen, (std::vector<unsigned>{VK_RETURN, VK_RETURN}));
  EXPECT_FALSE(set_popup_keys(0xDEAD, [](unsigned) { return true; }));
  dialog.destroy();
  EXPECT_FALSE(press_popup_key(h, VK_DOWN)) << "the keys' owner outlived the edit";
}

}  // namespace
