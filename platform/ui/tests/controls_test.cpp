// Trees, list boxes, up-down and tab controls, list check boxes and custom-drawn report cells.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include "ui/grid.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "ui/tree_control.h"
#include "ui/window.h"

namespace ui = platform::ui;

namespace {

// Records every notification and command it receives; answers from `answers` by code.
class Owner : public ui::Window {
 public:
  std::vector<std::string> log;
  std::map<int, intptr_t> answers;
  std::vector<ui::NotifyTreeView> tree_events;
  std::vector<ui::NotifyListView> list_events;
  std::vector<ui::NotifyTab> tab_events;
  std::function<intptr_t(const ui::NotifyCustomDraw&)> draw;

 protected:
  bool on_command(int id, unsigned code) override {
    log.push_back("cmd " + std::to_string(id) + ":" + std::to_string(code));
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (n.code == ui::NM_CUSTOMDRAW && draw) return draw(dynamic_cast<const ui::NotifyCustomDraw&>(n));
    log.push_back("notify " + std::to_string(id) + ":" + std::to_string(n.code));
    if (auto* t = dynamic_cast<const ui::NotifyTreeView*>(&n)) tree_events.push_back(*t);
    if (auto* l = dynamic_cast<const ui::NotifyListView*>(&n)) list_events.push_back(*l);
    if (auto* t = dynamic_cast<const ui::NotifyTab*>(&n)) tab_events.push_back(*t);
    if (auto* u = dynamic_cast<const ui::NotifyUpDown*>(&n)) log.back() += " pos " + std::to_string(u->pos) + " delta " + std::to_string(u->delta);
    auto a = answers.find(n.code);
    return a == answers.end() ? 0 : a->second;
  }
};

class ControlsTest : public ::testing::Test {
 protected:
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  Owner owner;
};

TEST_F(ControlsTest, TreeItemsKeepOrderDataAndChecks) {
  ui::TreeControl& tree = *owner.add(10, ui::Kind::Tree, {}, ui::kStyleCheckBoxes).tree;
  const ui::TreeItem root = tree.insert_item(ui::TVI_ROOT, "root", 7);
  const ui::TreeItem b = tree.insert_item(root, "b", 2, ui::TVI_SORT);
  const ui::TreeItem a = tree.insert_item(root, "a", 1, ui::TVI_SORT);
  const ui::TreeItem c = tree.insert_item(root, "c", 3);
  EXPECT_EQ(tree.children(root), (std::vector<ui::TreeItem>{a, b, c}));
  EXPECT_EQ(tree.child(root), a);
  EXPECT_EQ(tree.next_sibling(a), b);
  EXPECT_EQ(tree.next_sibling(c), 0u);
  EXPECT_EQ(tree.parent(a), root);
  EXPECT_EQ(tree.data(b), 2u);
  EXPECT_EQ(tree.state_image(a), 1) << "check-box trees start unchecked";
  EXPECT_EQ(tree.insert_item(999, "orphan"), 0u);
  // Programmatic changes raise nothing.
  tree.set_check(a, true);
  tree.expand(root, ui::TVE_EXPAND);
  tree.select_item(b);
  EXPECT_TRUE(owner.log.empty());
  EXPECT_TRUE(tree.checked(a));
  // Walking skips the children of collapsed items only when asked to.
  tree.expand(root, ui::TVE_COLLAPSE);
  EXPECT_EQ(tree.walk(true).size(), 1u);
  EXPECT_EQ(tree.walk(false).size(), 4u);
  EXPECT_TRUE(tree.delete_item(root));
  EXPECT_EQ(tree.count(), 0u);
  EXPECT_EQ(tree.selection(), 0u) << "deleting the selected item clears the selection";
}

TEST_F(ControlsTest, TreeUserActionsNotifyAndMayBeRefused) {
  ui::TreeControl& tree = *owner.add(10, ui::Kind::Tree, {}, ui::kStyleCheckBoxes).tree;
  const ui::TreeItem root = tree.insert_item(ui::TVI_ROOT, "root", 7);
  const ui::TreeItem leaf = tree.insert_item(root, "leaf", 8);
  tree.set_state_image(root, 3);  // partly checked

  EXPECT_TRUE(tree.click_check(root));
  ASSERT_EQ(owner.tree_events.size(), 2u);
  EXPECT_EQ(owner.tree_events[0].code, ui::TVN_ITEMCHANGINGA);
  EXPECT_EQ(owner.tree_events[1].code, ui::TVN_ITEMCHANGEDA);
  EXPECT_EQ(owner.tree_events[1].old_state, 3);
  EXPECT_EQ(owner.tree_events[1].new_state, 2) << "a partly checked item becomes checked";
  EXPECT_EQ(owner.tree_events[1].data, 7u);

  owner.answers[ui::TVN_ITEMCHANGINGA] = 1;
  EXPECT_FALSE(tree.click_check(root));
  EXPECT_TRUE(tree.checked(root)) << "a refused change keeps the state";
  owner.answers.clear();

  owner.tree_events.clear();
  tree.user_select(leaf);
  tree.user_select(leaf);  // selecting it again changes nothing
  ASSERT_EQ(owner.tree_events.size(), 1u);
  EXPECT_EQ(owner.tree_events[0].code, ui::TVN_SELCHANGEDA);
  EXPECT_EQ(owner.tree_events[0].item, leaf);
  EXPECT_EQ(owner.tree_events[0].data, 8u);

  owner.answers[ui::TVN_ITEMEXPANDINGA] = 1;
  EXPECT_FALSE(tree.user_expand(root, ui::TVE_EXPAND));
  EXPECT_FALSE(tree.expanded(root));
  owner.answers.clear();
  EXPECT_TRUE(tree.user_expand(root, ui::TVE_TOGGLE));
  EXPECT_TRUE(tree.expanded(root));
  EXPECT_EQ(owner.tree_events.back().code, ui::TVN_ITEMEXPANDEDA);
  EXPECT_EQ(owner.tree_events.back().action, ui::TVE_EXPAND);

  tree.double_click(root);
  EXPECT_EQ(tree.selection(), root);
  EXPECT_EQ(owner.tree_events.back().code, ui::NM_DBLCLK);
  EXPECT_EQ(owner.tree_events.back().item, root);
  EXPECT_THROW(tree.click_check(999), std::out_of_range);
}

TEST_F(ControlsTest, ListBoxSelectionsAndTabStops) {
  owner.add(20, ui::Kind::ListBox, {}, ui::kStyleExtendedSel);
  owner.add(21, ui::Kind::ListBox);
  for (int id : {20, 21})
    for (const char* t : {"a\tb", "c\td", "e\tf"}) owner.ctl(id).add_string(t);
  owner.set_tab_stops(20, {77});
  EXPECT_EQ(owner.ctl(20).tab_stops, std::vector<int>{77});

  // Programmatic: several items of the extended list, one of the single list; nothing raised.
  EXPECT_TRUE(owner.set_sel_item(20, 0, true));
  EXPECT_TRUE(owner.set_sel_item(20, 2, true));
  EXPECT_FALSE(owner.set_sel_item(20, 5, true));
  EXPECT_EQ(owner.selected_items(20), (std::vector<int>{0, 2}));
  EXPECT_TRUE(owner.set_sel_item(20, -1, false));
  EXPECT_TRUE(owner.selected_items(20).empty());
  owner.set_sel_item(21, 0, true);
  owner.set_sel_item(21, 1, true);
  EXPECT_EQ(owner.selected_items(21), std::vector<int>{1});
  EXPECT_TRUE(owner.log.empty());

  // User: the selection as clicks leave it, then LBN_SELCHANGE; a double click LBN_DBLCLK.
  owner.select_items(20, {1, 2});
  EXPECT_EQ(owner.selected_items(20), (std::vector<int>{1, 2}));
  EXPECT_EQ(owner.log, std::vector<std::string>{"cmd 20:1"});
  EXPECT_THROW(owner.select_items(21, {0, 1}), std::logic_error) << "a single-selection list takes one item";
  EXPECT_THROW(owner.select_items(20, {3}), std::out_of_range);
  owner.log.clear();
  owner.double_click(21, 2);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"cmd 21:1", "cmd 21:2"}));
  EXPECT_EQ(owner.cur_sel(21), 2);
}

TEST_F(ControlsTest, UpDownKeepsItsBuddyInRange) {
  owner.add(30, ui::Kind::Edit);
  owner.add(31, ui::Kind::UpDown);
  owner.set_range(31, 1, 30);
  owner.set_buddy(31, 30);
  owner.set_pos(31, 29);
  EXPECT_EQ(owner.text(30), "29");
  owner.log.clear();
  owner.spin(31, 1);
  owner.spin(31, 1);  // stays at the top of the range
  EXPECT_EQ(owner.text(30), "30");
  EXPECT_EQ(owner.get_pos(31), 30);
  ASSERT_GE(owner.log.size(), 1u);
  EXPECT_EQ(owner.log[0], "notify 31:-722 pos 29 delta 1");
  // The buddy's text is the position: typed text in range counts, text out of range is clamped.
  owner.type(30, "7");
  EXPECT_EQ(owner.get_pos(31), 7);
  owner.type(30, "500");
  EXPECT_EQ(owner.get_pos(31), 30);
  owner.answers[ui::UDN_DELTAPOS] = 1;
  owner.type(30, "5");
  owner.spin(31, -1);
  EXPECT_EQ(owner.text(30), "5") << "a refused change keeps the position";
}

TEST_F(ControlsTest, TabChangesMayBeRefused) {
  ui::Control& tab = owner.add(40, ui::Kind::Tab);
  for (const char* t : {"One", "Two", "Three"}) tab.add_string(t);
  owner.set_cur_sel(40, 0);
  EXPECT_TRUE(owner.log.empty());
  owner.select(40, 2);
  EXPECT_EQ(owner.cur_sel(40), 2);
  ASSERT_EQ(owner.tab_events.size(), 2u);
  EXPECT_EQ(owner.tab_events[0].code, ui::TCN_SELCHANGING);
  EXPECT_EQ(owner.tab_events[1].code, ui::TCN_SELCHANGE);
  EXPECT_EQ(owner.tab_events[1].from, 0);
  EXPECT_EQ(owner.tab_events[1].to, 2);
  owner.answers[ui::TCN_SELCHANGING] = 1;
  owner.select(40, 1);
  EXPECT_EQ(owner.cur_sel(40), 2) << "the page refused to be left";
  EXPECT_EQ(owner.tab_events.size(), 3u);
}

TEST_F(ControlsTest, ListCheckBoxesRaiseItemChangedWithStateImages) {
  ui::ListControl& list = *owner.add(50, ui::Kind::ListView, {}, ui::kStyleCheckBoxes).list;
  list.insert_column(0, {"Option"});
  list.insert_item(0, ui::ListRow{{1}, {"one"}});
  list.insert_item(1, ui::ListRow{{2}, {"two"}});
  EXPECT_EQ(ui::state_image_of(list.item_state(0)), 1u) << "new rows start unchecked";
  EXPECT_FALSE(list.checked(0));

  list.set_check(1, true);
  ASSERT_EQ(owner.list_events.size(), 1u);
  EXPECT_EQ(owner.list_events[0].code, ui::LVN_ITEMCHANGED);
  EXPECT_EQ(ui::state_image_of(owner.list_events[0].old_state), 1u);
  EXPECT_EQ(ui::state_image_of(owner.list_events[0].new_state), 2u);
  list.set_check(1, true);
  EXPECT_EQ(owner.list_events.size(), 1u) << "no change, no notification";

  list.click_check(0);
  EXPECT_TRUE(list.checked(0));
  ASSERT_EQ(owner.list_events.size(), 3u);
  EXPECT_EQ(owner.list_events[1].code, ui::LVN_ITEMCHANGED);
  EXPECT_EQ(owner.list_events[2].code, ui::NM_CLICK);
}

// The owner hears of a whole read only for rows it answers itself, cut to the rows there are;
// a text it keeps is read without a copy, and one it hands over reads the same.
TEST_F(ControlsTest, AWholeReadIsHintedForCallbackRowsAndReadsTheOwnersTexts) {
  ui::ListControl& list = *owner.add(70, ui::Kind::ListView).list;
  list.insert_column(0, {"Name"});
  list.insert_item(0, ui::ListRow{{1}, {"stored"}});
  list.cache_hint(0, 5);
  EXPECT_TRUE(owner.log.empty()) << "no row asks its owner";
  EXPECT_EQ(list.item_text_view(0, 0), "stored");
  EXPECT_EQ(list.item_text_view(0, 3), "");
  ui::ListRow asked{{2}, {}};
  asked.text_callback = true;
  list.insert_item(1, asked);
  list.cache_hint(-1, 9);
  list.cache_hint(2, 1);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"notify 70:" + std::to_string(ui::LVN_ODCACHEHINT)}));
  owner.answers[ui::LVN_GETDISPINFOA] = 0;
  EXPECT_EQ(list.item_text(1, 0), "");
  EXPECT_EQ(list.item_text_view(1, 0), "");
  // Read at once: the stored texts as they are, the owner's cells it points at none of asked
  // one by one, then the hint again.
  owner.log.clear();
  EXPECT_EQ(list.item_texts(-3, 7, 2), (std::vector<std::string_view>{"stored", "", "", ""}));
  const std::string hint = "notify 70:" + std::to_string(ui::LVN_ODCACHEHINT),
                    cell = "notify 70:" + std::to_string(ui::LVN_GETDISPINFOA);
  EXPECT_EQ(owner.log, (std::vector<std::string>{hint, cell, cell, hint}));
  EXPECT_TRUE(list.item_texts(1, 0, 2).empty());
}

TEST_F(ControlsTest, CustomDrawGivesBoldItalicAndRuleCells) {
  ui::ListControl& list = *owner.add(60, ui::Kind::ListView).list;
  list.insert_column(0, {"Name"});
  list.insert_column(1, {"Number"});
  for (uint8_t kind : {'h', 'r', 's', 'i'}) list.insert_item(list.count(), ui::ListRow{{kind}, {"x", "1"}});
  owner.draw = [](const ui::NotifyCustomDraw& n) -> intptr_t {
    auto& d = const_cast<ui::NotifyCustomDraw&>(n);
    if (n.stage == ui::CDDS_PREPAINT || n.stage == ui::CDDS_ITEMPREPAINT) return ui::CDRF_NOTIFYSUBITEMDRAW;
    if ((*n.data)[0] == 'h') return d.bold = true, ui::CDRF_NEWFONT;
    if ((*n.data)[0] == 's') return d.rule = true, ui::CDRF_SKIPDEFAULT;
    if ((*n.data)[0] == 'i') return d.italic = true, ui::CDRF_NEWFONT;
    d.bold = d.italic = true;  // set without CDRF_NEWFONT: not taken
    return ui::CDRF_DODEFAULT;
  };
  EXPECT_TRUE(list.cell_look(0, 1).bold);
  EXPECT_FALSE(list.cell_look(0, 1).rule);
  EXPECT_FALSE(list.cell_look(1, 0).bold);
  EXPECT_FALSE(list.cell_look(1, 0).italic);
  EXPECT_TRUE(list.cell_look(3, 1).italic);
  EXPECT_FALSE(list.cell_look(3, 1).bold);
  EXPECT_FALSE(list.cell_look(0, 1).italic);
  EXPECT_TRUE(list.cell_look(2, 0).rule);
  EXPECT_FALSE(list.cell_look(2, 0).bold);
  // The whole list's looks as one paint asks them: the same looks, the pre-paint stage once and
  // the item stage once per row (a big list is not asked three times per cell).
  std::map<unsigned, int> stages;
  auto cells = owner.draw;
  owner.draw = [&](const ui::NotifyCustomDraw& n) {
    ++stages[n.stage];
    return cells(n);
  };
  const auto looks = list.row_looks(2);
  ASSERT_EQ(looks.size(), 8u);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) {
      const ui::CellLook one = list.cell_look(r, c), all = looks[static_cast<size_t>(r * 2 + c)];
      EXPECT_EQ(std::tuple(all.bold, all.italic, all.rule), std::tuple(one.bold, one.italic, one.rule)) << r << "," << c;
    }
  // One row's looks read as its cells' looks, with one item stage for the row.
  stages.clear();
  const auto row = list.cell_looks(3, 2);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_TRUE(row[1].italic && !row[1].bold);
  EXPECT_EQ(stages[ui::CDDS_ITEMPREPAINT], 1);
  stages.clear();
  list.row_looks(2);
  EXPECT_EQ(stages[ui::CDDS_PREPAINT], 1);
  EXPECT_EQ(stages[ui::CDDS_ITEMPREPAINT], 4);
  EXPECT_EQ(stages[ui::CDDS_ITEMPREPAINT | ui::CDDS_SUBITEM], 8);
  // An owner that asks for no item drawing is never asked about cells.
  owner.draw = [](const ui::NotifyCustomDraw&) -> intptr_t { return ui::CDRF_DODEFAULT; };
  EXPECT_FALSE(list.cell_look(0, 0).bold);
  EXPECT_FALSE(list.row_looks(2)[3 * 2 + 1].italic);
}

// A worker thread that touches a grid, a list or a tree (not only a window) trips the thread
// check, as every other part of the model does.
using ControlsDeathTest = ControlsTest;
TEST_F(ControlsDeathTest, GridListAndTreeTouchedOffTheGuiThreadTripTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each case makes its control on the GUI thread and answers what the worker then does.
  struct Case {
    const char* what;
    std::function<std::function<void()>(Owner&)> make;
  };
  const Case cases[] = {
      {"a grid",
       [](Owner&) {
         auto grid = std::make_shared<ui::Grid>();
         return std::function<void()>([grid] { grid->set_row_count(2); });
       }},
      {"a list",
       [](Owner& o) {
         ui::ListControl* list = o.add(50, ui::Kind::ListView).list.get();
         return std::function<void()>([list] { list->insert_item(0, ui::ListRow{}); });
       }},
      {"a tree",
       [](Owner& o) {
         ui::TreeControl* tree = o.add(10, ui::Kind::Tree).tree.get();
         return std::function<void()>([tree] { tree->insert_item(0, "x", 0, 0); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          ui::set_thread_checks(true);
          ui::set_gui_thread();
          const std::function<void()> touch = c.make(owner);
          std::thread worker(touch);
          worker.join();
        },
        std::string(c.what) + " touched off the GUI thread");
  }
}

}  // namespace
