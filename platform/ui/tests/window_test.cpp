#include "ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui/data_exchange.h"
#include "ui/list_control.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace ui = platform::ui;

namespace {

// A window that logs every notification it receives as "c<id>:<code>" or "n<id>:<code>".
class LogWindow : public ui::Window {
 public:
  std::vector<std::string> log;
  std::vector<std::pair<unsigned, uintptr_t>> messages;

 protected:
  bool on_command(int id, unsigned code) override {
    log.push_back("c" + std::to_string(id) + ":" + std::to_string(code));
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    std::string entry = "n" + std::to_string(id) + ":" + std::to_string(n.code);
    if (auto* ip = dynamic_cast<const ui::NotifyIpAddress*>(&n)) entry += "/" + std::to_string(ip->field);
    log.push_back(entry);
    return 0;
  }
  intptr_t on_message(unsigned msg, uintptr_t wp, intptr_t) override {
    messages.emplace_back(msg, wp);
    return 42;
  }
};

enum : int { kEdit = 10, kStatic = 11, kList = 12, kCheck = 13, kRadio1 = 14, kRadio2 = 15, kIp = 16, kTime = 17,
             kView = 18, kNumber = 19 };

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.add(kEdit, ui::Kind::Edit);
    w.add(kStatic, ui::Kind::Static, "label");
    auto& list = w.add(kList, ui::Kind::DropList);
    list.add_string("one");
    list.add_string("two");
    w.add(kCheck, ui::Kind::Check);
    w.add(kRadio1, ui::Kind::Radio, "", ui::kStyleGroup);
    w.add(kRadio2, ui::Kind::Radio);
    w.add(kIp, ui::Kind::IpAddress);
    w.add(kTime, ui::Kind::DateTime);
    w.add(kView, ui::Kind::ListView).list->insert_item(0, {});
    w.add(kNumber, ui::Kind::Edit, "", ui::kStyleNumber);
  }
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  LogWindow w;
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : " ") + e;
  return s;
}

// Text from elsewhere made fit for places that require UTF-8: each stray byte one U+FFFD.
TEST(Utf8Valid, KeepsWellFormedTextAndReplacesEveryStrayByte) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Grüße €", "Grüße €"},
      {"Gr\xFC\xDF" "e", "Gr\uFFFD\uFFFD" "e"},         // Windows-1252 bytes
      {"\xC3", "\uFFFD"},                                  // cut at the end
      {"\xC0\xAF", "\uFFFD\uFFFD"},                       // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::utf8_valid(c.in), c.out) << c.in;
}

TEST_F(WindowTest, ProgrammaticChangesNotifyOnlyForEditTextUserActionsAlways) {
  struct Case {
    const char* what;
    int focus;
    std::function<void(LogWindow&)> act;
    const char* expected;
  } cases[] = {
      {"set_text edit", 0, [](LogWindow& x) { x.set_text(kEdit, "a"); }, "c10:1024 c10:768"},
      {"set_text static", 0, [](LogWindow& x) { x.set_text(kStatic, "b"); }, ""},
      {"set_cur_sel", 0, [](LogWindow& x) { x.set_cur_sel(kList, 1); }, ""},
      {"set_check", 0, [](LogWindow& x) { x.set_check(kCheck, 1); }, ""},
      {"check_radio", 0, [](LogWindow& x) { x.check_radio(kRadio1, kRadio2, kRadio2); }, ""},
      {"set_address", 0, [](LogWindow& x) { x.set_address(kIp, {10, 0, 0, 1}); }, ""},
      {"set_datetime", 0, [](LogWindow& x) { x.set_datetime(kTime, 1000); }, ""},
      {"type", kEdit, [](LogWindow& x) { x.type(kEdit, "xy"); }, "c10:1024 c10:768"},
      {"click check", kCheck, [](LogWindow& x) { x.click(kCheck); }, "c13:0"},
      {"click radio", kRadio1, [](LogWindow& x) { x.click(kRadio1); }, "c14:0"},
      {"select", kList, [](LogWindow& x) { x.select(kList, 0); }, "c12:1"},
      {"set_ip two fields", kIp, [](LogWindow& x) { x.set_ip(kIp, {11, 0, 0, 2}); }, "n16:-860/0 n16:-860/3 c16:768"},
      {"set_time", kTime, [](LogWindow& x) { x.set_time(kTime, 5); }, "n17:-759"},
      {"key in list", kView, [](LogWindow& x) { x.key(kView, ui::VK_DELETE); }, "n18:-155"},
  };
  for (const auto& c : cases) {
    w.set_focus(c.focus);
    w.log.clear();
    c.act(w);
    EXPECT_EQ(joined(w.log), c.expected) << c.what;
  }
  EXPECT_EQ(w.text(kEdit), "xy");
  EXPECT_TRUE(w.ctl(kEdit).modified);
  // A confined field takes what the user enters outside its range as the nearest bound.
  w.set_focus(kIp);
  w.set_ip_range(kIp, 0, 192, 192);
  w.set_ip_range(kIp, 3, 20, 10);
  w.log.clear();
  w.set_ip(kIp, {10, 0, 0, 30});
  EXPECT_EQ(w.ctl(kIp).ip, (std::array<uint8_t, 4>{192, 0, 0, 20}));
  EXPECT_EQ(joined(w.log), "n16:-860/0 n16:-860/3 c16:768");
  EXPECT_EQ(w.check_state(kRadio1), 1);
  EXPECT_EQ(w.check_state(kRadio2), 0);  // the click cleared the rest of the group
  EXPECT_EQ(w.text(kList), "one");
  EXPECT_FALSE(w.ctl(kIp).ip_blank);
}

// A click on a radio button clears the others of its group as the drawn form groups them: a
// radio button joins the one before it across texts and fields between them, and a group start
// begins the next group.
TEST(WindowRadioGroups, AClickClearsTheGroupAcrossTheTextsBetweenItsButtons) {
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  ui::Window w;
  w.add(1, ui::Kind::Radio, "activate", ui::kStyleGroup);
  w.add(2, ui::Kind::Static, "what activating does");
  w.add(3, ui::Kind::Radio, "only upload");
  w.add(4, ui::Kind::Edit);
  w.add(5, ui::Kind::Radio, "third");
  w.add(6, ui::Kind::Radio, "other group", ui::kStyleGroup);
  w.add(7, ui::Kind::Static, "between");
  w.add(8, ui::Kind::Radio, "other group's second");
  const auto checks = [&] {
    std::string s;
    for (int id : {1, 3, 5, 6, 8}) s += std::to_string(w.check_state(id));
    return s;
  };
  w.click(1);
  w.click(6);
  EXPECT_EQ(checks(), "10010");
  w.click(3);
  EXPECT_EQ(checks(), "01010") << "the first button of the group is cleared";
  w.click(5);
  EXPECT_EQ(checks(), "00110");
  w.click(8);
  EXPECT_EQ(checks(), "00101") << "the other group is its own";
}

TEST_F(WindowTest, FocusMovesRaiseFocusCodesAndClickTogglesChecks) {
  w.set_focus(kEdit);
  w.log.clear();
  w.select(kList, 1);  // the user's action moves the focus first
  EXPECT_EQ(joined(w.log), "c10:512 c12:3 c12:1");
  EXPECT_EQ(w.focus(), kList);
  w.click(kCheck);
  w.click(kCheck);
  EXPECT_EQ(w.check_state(kCheck), 0);
}

TEST_F(WindowTest, UserInputRespectsControlState) {
  w.enable(kEdit, false);
  EXPECT_THROW(w.type(kEdit, "x"), std::logic_error);
  w.enable(kEdit, true);
  w.show(kEdit, false);
  EXPECT_THROW(w.click(kEdit), std::logic_error);
  EXPECT_THROW(w.type(kStatic, "x"), std::logic_error);
  EXPECT_THROW(w.select(kList, 2), std::out_of_range);
  EXPECT_THROW(w.type(999, "x"), std::out_of_range);
  EXPECT_THROW(w.add(kEdit, ui::Kind::Edit), std::logic_error);

  // Number-only edits drop other characters with a beep; a limit cuts at characters, not bytes.
  w.type(kNumber, "1a2");
  EXPECT_EQ(w.text(kNumber), "12");
  EXPECT_EQ(host.beeps(), 1);
  w.show(kEdit, true);
  w.limit_text(kEdit, 3);
  w.set_focus(kEdit);
  w.log.clear();
  w.type(kEdit, "äöüß");
  EXPECT_EQ(w.text(kEdit), "äöü");
  EXPECT_EQ(joined(w.log), "c10:1024 c10:768 c10:1281");  // EN_MAXTEXT after the change
  w.ctl(kEdit).style |= ui::kStyleReadOnly;
  EXPECT_THROW(w.type(kEdit, "x"), std::logic_error);
}

TEST_F(WindowTest, HandlesAreCheckedAndDieWithTheWindow) {
  const ui::Handle h = w.handle();
  const ui::Handle edit = w.ctl(kEdit).handle();
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(ui::is_window(h));
  EXPECT_EQ(ui::Window::from_handle(edit), &w.ctl(kEdit));
  EXPECT_EQ(ui::send_message(h, 0x4D5, 7, 0), 42);  // a private message reaches on_message
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_EQ(w.messages[0], std::make_pair(0x4D5u, uintptr_t{7}));

  w.destroy();
  EXPECT_FALSE(ui::is_window(h));
  EXPECT_FALSE(ui::is_window(edit));
  ASSERT_EQ(w.messages.size(), 2u);
  EXPECT_EQ(w.messages[1].first, ui::WM_DESTROY);
  EXPECT_EQ(ui::send_message(h, 0x4D5, 7, 0), 0);
  EXPECT_EQ(w.messages.size(), 2u);
  EXPECT_FALSE(ui::is_window(0));
  EXPECT_FALSE(ui::is_window(0x12345678));
}

TEST_F(WindowTest, ARemovedControlIsGoneWithItsHandle) {
  const ui::Handle edit = w.ctl(kEdit).handle();
  w.set_focus(kEdit);
  EXPECT_TRUE(w.remove(kEdit));
  EXPECT_FALSE(ui::is_window(edit));
  EXPECT_EQ(w.find(kEdit), nullptr);
  EXPECT_EQ(w.focus(), 0);
  EXPECT_EQ(std::count(w.control_ids().begin(), w.control_ids().end(), kEdit), 0);
  EXPECT_FALSE(w.remove(kEdit));
  w.add(kEdit, ui::Kind::Edit);  // the id is free again
}

class MenuWindow : public ui::Window {
 public:
  std::vector<std::pair<ui::Handle, ui::Point>> menus;

 protected:
  void on_context_menu(ui::Handle h, ui::Point p) override { menus.emplace_back(h, p); }
};

TEST(WindowStateTest, ProgressStaysInRangeAndContextMenusKeepNegativePoints) {
  MenuWindow w;
  w.add(1, ui::Kind::Progress);
  w.set_range(1, 0, 10);
  w.set_step(1, 4);
  EXPECT_EQ(w.set_pos(1, 20), 0);
  EXPECT_EQ(w.ctl(1).pos, 10);
  w.set_pos(1, 8);
  w.step_it(1);  // 12 wraps past the end
  EXPECT_EQ(w.ctl(1).pos, 2);

  w.add(2, ui::Kind::Edit);
  w.context_menu(2, {-1280, 40});  // a screen left of the primary one
  w.context_menu(0, {5, -3});
  ASSERT_EQ(w.menus.size(), 2u);
  EXPECT_EQ(w.menus[0].first, w.ctl(2).handle());
  EXPECT_EQ(w.menus[0].second, (ui::Point{-1280, 40}));
  EXPECT_EQ(w.menus[1].first, w.handle());
  EXPECT_EQ(w.menus[1].second, (ui::Point{5, -3}));
}

// ---- data exchange ----

// Three edits, each with a validator; a validator failing shows its message and fails.
class Form : public ui::Window {
 public:
  Form() {
    add(1, ui::Kind::Edit);
    add(2, ui::Kind::Edit);
    add(3, ui::Kind::Edit);
    add(4, ui::Kind::Radio, "", ui::kStyleGroup);
    add(5, ui::Kind::Radio);
    add(6, ui::Kind::Radio);
    add(7, ui::Kind::IpAddress);
    auto& list = add(8, ui::Kind::DropList);
    list.add_string("Alpha");
    list.add_string("Beta");
  }
  std::string a = "ok", b = "ok", c = "ok", d;
  int radio = 1;
  uint32_t ip = 0x0A000001;
  bool ip_blank = false;
  std::string choice = "Be";
  std::vector<int> validated;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    check(dx, 1, a);
    check(dx, 2, b);
    check(dx, 3, c);
    dx.max_chars(3, c, 5);
    dx.radio(4, radio);
    dx.ip(7, ip, ip_blank);
    dx.cb_string(8, choice);
  }

 private:
  void check(ui::DataExchange& dx, int id, std::string& v) {
    dx.text(id, v);
    if (!dx.saving()) return;
    validated.push_back(id);
    if (v == "bad") {
      ui::message_box(handle(), "Field " + std::to_string(id) + " is wrong.", "Check", ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
  }
};

TEST(DataExchangeTest, LoadThenSaveRoundTripsEveryKind) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  Form f;
  ASSERT_TRUE(f.update_data(false));
  EXPECT_EQ(f.check_state(5), 1);
  EXPECT_EQ(f.text(8), "Beta");  // selected by prefix
  EXPECT_EQ(f.ctl(3).limit, 5u);
  f.radio = -1;
  f.choice.clear();
  ASSERT_TRUE(f.update_data(true));
  EXPECT_EQ(f.radio, 1);
  EXPECT_EQ(f.ip, 0x0A000001u);
  EXPECT_FALSE(f.ip_blank);
  EXPECT_EQ(f.choice, "Beta");

  f.ip_blank = true;  // a blank address loads as blank, not as 0.0.0.0
  f.update_data(false);
  EXPECT_TRUE(f.ctl(7).ip_blank);
}

TEST(DataExchangeTest, StopsAtTheFirstFailingValidatorAndFocusesIt) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  Form f;
  f.update_data(false);
  f.set_text(2, "bad");
  f.set_text(3, "bad");
  f.set_focus(1);
  host.expect_message("Field 2 is wrong.", ui::IDOK);
  EXPECT_FALSE(f.update_data(true));
  EXPECT_EQ(f.validated, (std::vector<int>{1, 2}));  // field 3's validator never ran
  EXPECT_EQ(f.focus(), 2);
  EXPECT_EQ(host.pending(), 0u);
}

TEST(DataExchangeTest, MaxCharsCountsCharactersAndNamesTheLimit) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  ui::set_language(ui::Lang::En);
  Form f;
  f.update_data(false);
  f.set_text(3, "äöüäö");  // five characters, ten bytes
  EXPECT_TRUE(f.update_data(true));
  f.set_text(3, "123456");
  host.expect_message("Please enter no more than 5 characters.", ui::IDOK);
  EXPECT_FALSE(f.update_data(true));
  EXPECT_EQ(f.focus(), 3);
  EXPECT_EQ(f.c, "123456");  // members before the failure are saved, the rest keep their values
  EXPECT_EQ(host.transcript().back().style, ui::MB_OK | ui::MB_ICONWARNING);
  ui::set_language(std::nullopt);
}

// The limit's text takes the singular for one character and the plural otherwise, in each
// language.
TEST(DataExchangeTest, MaxCharsNamesALimitOfOneInTheSingular) {
  class Limited : public ui::Window {
   public:
    explicit Limited(size_t n) : n_(n) { add(1, ui::Kind::Edit); }
    std::string value;

   protected:
    void do_data_exchange(ui::DataExchange& dx) override {
      dx.text(1, value);
      dx.max_chars(1, value, n_);
    }

   private:
    size_t n_;
  };
  struct Case {
    ui::Lang lang;
    size_t limit;
    const char* said;
  } cases[] = {
      {ui::Lang::En, 1, "Please enter no more than 1 character."},
      {ui::Lang::En, 2, "Please enter no more than 2 characters."},
      {ui::Lang::De, 1, "Geben Sie nicht mehr als 1 Zeichen ein."},
      {ui::Lang::De, 2, "Geben Sie nicht mehr als 2 Zeichen ein."},
      {ui::Lang::Fr, 1, "Veuillez saisir au plus 1 caractère."},
      {ui::Lang::Fr, 2, "Veuillez saisir au plus 2 caractères."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    ui::set_language(c.lang);
    Limited f(c.limit);
    f.update_data(false);
    f.set_text(1, "abc");
    host.expect_message(c.said, ui::IDOK);
    EXPECT_FALSE(f.update_data(true));
    EXPECT_EQ(host.pending(), 0u);
    ui::set_language(std::nullopt);
  }
}

// ---- list control and image lists ----

class ListOwner : public ui::Window {
 public:
  std::vector<std::string> log;
  std::vector<int> clicked_data;  // each click's row data (its first byte), -1 for none
  intptr_t label_answer = 1;

 protected:
  intptr_t on_notify(int, const ui::NotifyBase& n) override {
    if (n.code == ui::LVN_GETDISPINFOA) {
      auto& d = const_cast<ui::NotifyDispInfo&>(dynamic_cast<const ui::NotifyDispInfo&>(n));
      d.text = "row" + std::to_string(d.item) + "/" + std::to_string(d.subitem);
      d.image = 7;
      return 0;
    }
    auto* lv = dynamic_cast<const ui::NotifyListView*>(&n);
    log.push_back(std::to_string(n.code) + (lv ? "@" + std::to_string(lv->item) : std::string()));
    if (lv && n.code == ui::NM_CLICK) clicked_data.push_back(lv->data && !lv->data->empty() ? lv->data->front() : -1);
    if (n.code == ui::LVN_ENDLABELEDITA) return label_answer;
    return 0;
  }
};

TEST(ListControlTest, RowsNotifyTheirOwner) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  ListOwner w;
  ui::ListControl& l = *w.add(1, ui::Kind::ListView).list;
  l.style.single_sel = true;
  l.style.edit_labels = true;
  l.insert_column(0, {"Name", ui::LVCFMT_LEFT, 100, 0});
  l.insert_column(1, {"Size", ui::LVCFMT_RIGHT, 50, 0});
  ui::ListRow callback_row;
  callback_row.text_callback = true;
  callback_row.image = ui::kImageCallback;
  l.insert_item(0, callback_row);
  l.insert_item(1, ui::ListRow{{1, 2}, {"b", "2"}, false, 0, 0});
  l.insert_item(99, ui::ListRow{{3}, {"c"}, false, 0, 0});

  EXPECT_EQ(l.item_text(0, 1), "row0/1");
  EXPECT_EQ(l.item_image(0), 7);
  EXPECT_EQ(l.item_text(1, 1), "2");
  EXPECT_EQ(l.item_text(2, 1), "");

  w.select(1, 1);
  EXPECT_EQ(w.cur_sel(1), 1);
  w.ctl(1).list->user_select(2);  // single selection: the old row loses it
  EXPECT_EQ(l.next_selected(-1), 2);
  EXPECT_EQ(l.next_selected(2), -1);

  EXPECT_TRUE(l.begin_label_edit(1));
  EXPECT_TRUE(l.end_label_edit(1, "renamed"));
  EXPECT_EQ(l.item_text(1), "renamed");
  w.label_answer = 0;  // the owner refuses the new label
  EXPECT_FALSE(l.end_label_edit(1, "again"));
  EXPECT_EQ(l.item_text(1), "renamed");

  EXPECT_FALSE(l.set_column_order({1, 1}));
  EXPECT_TRUE(l.set_column_order({1, 0}));

  w.log.clear();
  l.delete_all();
  EXPECT_EQ(joined(w.log), "-104@-1 -103@0 -103@1 -103@2");
  EXPECT_EQ(l.count(), 0);
  EXPECT_THROW(l.item_text(0), std::out_of_range);
}

// A person's selection of several rows reaches the list whole: each row's change told (those that
// lose the selection first), then one click on the focused row; nothing told when nothing changed.
// A list of single selection keeps the focused row of them, and a row that is not there throws.
TEST(ListControlTest, APersonsSelectionOfSeveralRowsIsToldOnceWhole) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  ListOwner w;
  ui::ListControl& l = *w.add(1, ui::Kind::ListView).list;
  for (int r = 0; r < 5; ++r) l.insert_item(r, ui::ListRow{{static_cast<uint8_t>(r)}, {"r"}, false, 0, 0});
  l.select_only(0);
  auto selected = [&] {
    std::vector<int> out;
    for (int r = l.next_selected(-1); r >= 0; r = l.next_selected(r)) out.push_back(r);
    return out;
  };
  w.log.clear();
  l.user_select({1, 3, 4}, 3);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(l.item_state(3) & ui::LVIS_FOCUSED);
  EXPECT_FALSE(l.item_state(0) & ui::LVIS_FOCUSED);
  // Row 0 loses selection and focus at once, the rows gain theirs top to bottom (row 3 both at
  // once), then one click on row 3.
  EXPECT_EQ(joined(w.log), "-101@0 -101@1 -101@3 -101@4 -2@3");
  w.log.clear();
  l.user_select({1, 3, 4}, 4);  // only the focus moves: no click
  EXPECT_EQ(joined(w.log), "-101@3 -101@4");
  w.log.clear();
  l.user_select({}, -1);  // nothing selected: the click tells the empty space, the focus stays
  EXPECT_TRUE(selected().empty());
  EXPECT_TRUE(l.item_state(4) & ui::LVIS_FOCUSED);
  EXPECT_EQ(w.log.back(), "-2@-1");
  l.user_select({2, 0}, 1);  // the focused row unselected: the click is on the first selected
  EXPECT_EQ(w.log.back(), "-2@0");
  // Each click carries its row's own data, the first row's too; the empty space's none.
  EXPECT_EQ(w.clicked_data, (std::vector<int>{3, -1, 0}));
  EXPECT_THROW(l.user_select({5}, 0), std::out_of_range);
  EXPECT_THROW(l.user_select({0}, 5), std::out_of_range);
  EXPECT_EQ(selected(), (std::vector<int>{0, 2}));  // a refused selection changes nothing
  l.style.single_sel = true;
  l.user_select({0, 2, 3}, 2);
  EXPECT_EQ(selected(), (std::vector<int>{2}));
  l.user_select({1, 4}, -1);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
}

// A label edit stays open on its row until it ends: a refused text keeps it for another try, a
// cancel or an accepted text closes it; it follows its row past inserts and deletes before it,
// and goes (told as cancelled) with its row or a sort.
TEST(ListControlTest, ALabelEditStaysOpenUntilItEndsAndFollowsItsRow) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  ListOwner w;
  ui::ListControl& l = *w.add(1, ui::Kind::ListView).list;
  l.insert_column(0, {"Name", ui::LVCFMT_LEFT, 100, 0});
  for (const char* name : {"a", "b", "c"}) l.insert_item(l.count(), ui::ListRow{{}, {name}, false, 0, 0});
  EXPECT_FALSE(l.begin_label_edit(1)) << "labels are not editable";
  EXPECT_EQ(l.editing(), -1);
  l.style.edit_labels = true;
  ASSERT_TRUE(l.begin_label_edit(1));
  EXPECT_EQ(l.editing(), 1);
  w.label_answer = 0;
  EXPECT_FALSE(l.end_label_edit(1, "refused"));
  EXPECT_EQ(l.editing(), 1);
  l.insert_item(0, ui::ListRow{{}, {"first"}, false, 0, 0});
  EXPECT_EQ(l.editing(), 2);
  l.delete_item(0);
  EXPECT_EQ(l.editing(), 1);
  EXPECT_FALSE(l.end_label_edit(1, std::nullopt));
  EXPECT_EQ(l.editing(), -1);
  w.label_answer = 1;
  ASSERT_TRUE(l.begin_label_edit(2));
  EXPECT_TRUE(l.end_label_edit(2, "C"));
  EXPECT_EQ(l.editing(), -1);
  EXPECT_EQ(l.item_text(2), "C");

  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    ASSERT_TRUE(l.begin_label_edit(1));
    w.log.clear();
    if (way == 0) l.delete_item(1);
    if (way == 1) l.sort([](const ui::ListRow&, const ui::ListRow&) { return false; });
    if (way == 2) l.delete_all();
    EXPECT_EQ(l.editing(), -1);
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), std::to_string(ui::LVN_ENDLABELEDITA)), w.log.end())
        << joined(w.log);
    if (l.count() < 2) l.insert_item(0, ui::ListRow{{}, {"again"}, false, 0, 0});
    if (l.count() < 2) l.insert_item(0, ui::ListRow{{}, {"again"}, false, 0, 0});
  }
}

TEST(ListControlTest, ImageListReplaceAppendsAtMinusOne) {
  ui::ImageList images(16);
  EXPECT_EQ(images.replace_icon(-1, {{}, 210, 16}), 0);
  EXPECT_EQ(images.replace_icon(-1, {{}, 211, 16}), 1);
  EXPECT_EQ(images.replace_icon(0, {{}, 212, 16}), 0);
  EXPECT_EQ(images.replace_icon(5, {{}, 213, 16}), -1);
  EXPECT_EQ(images.count(), 2);
  EXPECT_EQ(images.at(0).id, 212);
}

}  // namespace
