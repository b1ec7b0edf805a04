// The call-number edit against a fake server answering the completion search.
#include "frvtools/call_number_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/registry/test_support.h"
#include "ui/completion.h"
#include "ui/scripted_host.h"

using namespace frvtools::testing;
using platform::com::ComPtr;
namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int kField = 10;

// A dialog with the call-number field; it routes the field's notifications to the control and
// counts the control's updates.
class Dialog : public ui::Window {
 public:
  Dialog() {
    add(kField, ui::Kind::Edit);
    add(11, ui::Kind::Edit);
    edit.Attach(*this, kField);
  }
  CACEdit edit;
  std::vector<unsigned> updates;
  std::vector<int> commands;  // buttons the dialog was told of (Enter's OK, Escape's Cancel)

 protected:
  bool on_command(int id, unsigned code) override {
    if (id == kField && code == ui::EN_UPDATE) edit.OnChange();
    if (code == ui::BN_CLICKED) commands.push_back(id);
    return false;
  }
  intptr_t on_message(unsigned msg, uintptr_t wp, intptr_t) override {
    if (msg == WM_AC_UPDATE) updates.push_back(static_cast<unsigned>(wp));
    return 0;
  }
};

class CallNumberEditTest : public ::testing::Test {
 protected:
  CallNumberEditTest() {
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
  }
  ~CallNumberEditTest() override {
    registration_.reset();
    frvtools::testing::reset_current_systems();
    frvtools::testing::reset_options_cache();
    platform::registry::testing::reset_registry_state();
  }

  // An offline system of release `major`.`minor` with a server that answers the completion
  // search from `candidates` by the typed start, twelve at a time.
  void make_system(uint32_t major, uint32_t minor, int chain) {
    system_ = make_fake<FakeSystem>(make_system_info(GUID{5, 1, 1, {1}}, u"S", true, major, minor));
    FrvSetCurrentSystem(system_.get());
    telvo_ = make_fake<FakeTelvo>(TelvoAnswers{chain, false, false, false});
    telvo_->answer<&ITelvo::OpenSession>(S_OK);
    telvo_->answer<&ITelvo5::OpenSession2>(S_OK);
    telvo_->answer<&ITelvo::CloseSession>(S_OK);
    telvo_->on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
      started.emplace_back(f->rnrstart.tlnrnr, strnlen(f->rnrstart.tlnrnr, 4));
      *out = cookie(0);
      return S_OK;
    });
    telvo_->on<&ITelvo6::rnrcompletionsearch_next>(
        [this](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
          const unsigned from = static_cast<unsigned char>(arg->cookie.cookie.cookie_val[0]);
          const std::vector<std::string>& all = candidates[started.back()];
          const unsigned n = std::min<unsigned>(arg->n, static_cast<unsigned>(all.size()) - from);
          auto* info = static_cast<vs_rnrcompletionsearchinfolistinfo_t*>(com::CoTaskMemAlloc(sizeof **out));
          fill_cookie(info->cookie, from + n);
          info->rnrlist.vs_rnrlist_t_len = n;
          info->rnrlist.vs_rnrlist_t_val = static_cast<vs_tlnrnr_t*>(com::CoTaskMemAlloc(sizeof(vs_tlnrnr_t) * (n + 1)));
          for (unsigned i = 0; i < n; ++i) {
            vs_tlnrnr_t& nr = info->rnrlist.vs_rnrlist_t_val[i];
            std::memset(nr.tlnrnr, 0, 4);
            std::memcpy(nr.tlnrnr, all[from + i].data(), std::min<size_t>(all[from + i].size(), 4));
          }
          *out = info;
          return S_OK;
        });
    telvo_->on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
      *out = static_cast<vs_bool_t*>(com::CoTaskMemAlloc(sizeof(vs_bool_t)));
      **out = static_cast<vs_bool_t>(1);
      return S_OK;
    });
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), static_cast<ITelvo*>(telvo_.get()));
  }

  static void set_help_option(bool on) {
    CFrvOptions options;
    options.bCallNumberHelp = on ? 1 : 0;
    FrvSetOptions(&options);
  }

  // A cookie whose one byte is the index of the next candidate.
  static void fill_cookie(vs_cookie_t& c, unsigned next) {
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = static_cast<char>(next);
  }
  static vs_cookie_t* cookie(unsigned next) {
    auto* c = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
    fill_cookie(*c, next);
    return c;
  }

  std::map<std::string, std::vector<std::string>> candidates;
  std::vector<std::string> started;
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  ComPtr<FakeSystem> system_;
  ComPtr<FakeTelvo> telvo_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

TEST_F(CallNumberEditTest, TypingNarrowsTheFetchedCandidates) {
  make_system(4, 0, 10);
  candidates["1"] = {"120", "10", "12", "11"};
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_ITASTE_BELEGT, 0, "", nullptr);
  d.type(kField, "1");
  EXPECT_TRUE(d.edit.list().visible());
  EXPECT_EQ(d.edit.list().DisplayList, (std::vector<std::string>{"10", "11", "12", "120"}));
  d.type(kField, "12");
  EXPECT_EQ(d.edit.list().DisplayList, (std::vector<std::string>{"12", "120"}));
  EXPECT_EQ(d.edit.list().SearchList, (std::vector<std::string>{"12", "120"}));
  EXPECT_EQ(started, (std::vector<std::string>{"1"}));  // narrowing needs no second fetch
  EXPECT_EQ(d.updates, (std::vector<unsigned>{AC_TYPED, AC_TYPED}));
  EXPECT_EQ(host.beeps(), 0);
  EXPECT_TRUE(d.edit.IsValid());

  // Down picks the first row into the field; the write does not start a new match.
  EXPECT_TRUE(d.edit.HandleKey(ui::VK_DOWN));
  EXPECT_EQ(d.text(kField), "12");
  EXPECT_EQ(d.edit.list().selected(), 0);
  EXPECT_TRUE(d.edit.HandleKey(ui::VK_UP));  // wraps to the last row
  EXPECT_EQ(d.text(kField), "120");
  EXPECT_TRUE(d.edit.PreTranslateKey(ui::VK_ESCAPE));
  EXPECT_FALSE(d.edit.list().visible());
  EXPECT_FALSE(d.edit.PreTranslateKey(ui::VK_RETURN));  // the list is hidden: the dialog's Enter
}

TEST_F(CallNumberEditTest, ImpossibleInputIsCutBack) {
  make_system(4, 0, 10);
  candidates["1"] = {"120", "130"};
  candidates["12"] = {"120"};
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_ITASTE_BELEGT, 7, "", nullptr);
  d.type(kField, "1");
  d.type(kField, "125");  // no candidate begins with 125; 120 shares "12"
  EXPECT_EQ(d.text(kField), "12");
  EXPECT_EQ(host.beeps(), 1);
  EXPECT_EQ(d.edit.list().DisplayList, (std::vector<std::string>{"120"}));
  EXPECT_EQ(started.back(), "12");

  // A letter first: beep, no list, the text stays; a letter after digits empties the field.
  d.type(kField, "A");
  EXPECT_EQ(d.text(kField), "A");
  EXPECT_FALSE(d.edit.list().visible());
  d.type(kField, "1x");
  EXPECT_EQ(d.text(kField), "");
  EXPECT_EQ(host.beeps(), 3);
  EXPECT_FALSE(d.edit.IsValid());

  // A first digit the system offers no number for: beep, and the field is emptied.
  Dialog fresh;
  fresh.edit.Init(VS_RNRCANDTYP_ITASTE_BELEGT, 7, "", nullptr);
  fresh.type(kField, "9");
  EXPECT_EQ(fresh.text(kField), "");
  EXPECT_EQ(host.beeps(), 4);
  EXPECT_FALSE(fresh.edit.list().visible());
}

TEST_F(CallNumberEditTest, ManyCandidatesPageAndWrap) {
  make_system(4, 0, 10);
  for (int i = 0; i < 20; ++i) candidates["2"].push_back(std::to_string(200 + i));
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
  d.type(kField, "2");
  ASSERT_EQ(d.edit.list().DisplayList.size(), 20u);  // two full batches of 12 were asked for
  EXPECT_EQ(d.edit.list().page(), CACListWnd::kMaxRows);
  d.edit.HandleKey(ui::VK_DOWN);
  d.edit.HandleKey(0x22);  // page down
  EXPECT_EQ(d.edit.list().selected(), 8);
  EXPECT_EQ(d.edit.list().top(), 1);
  EXPECT_EQ(d.text(kField), "208");
}

// A drawing host shows the list from the edit's model, so every change must reach it.
TEST_F(CallNumberEditTest, TheListReachesTheEditsModel) {
  make_system(4, 0, 10);
  for (int i = 0; i < 20; ++i) candidates["2"].push_back(std::to_string(200 + i));
  Dialog d;
  const ui::PopupList& shown = d.ctl(kField).popup;
  d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
  EXPECT_FALSE(shown.visible);
  d.type(kField, "2");
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.rows, d.edit.list().DisplayList);
  EXPECT_EQ(shown.max_rows, CACListWnd::kMaxRows);
  EXPECT_EQ(shown.selected, -1);
  d.edit.HandleKey(ui::VK_DOWN);
  d.edit.HandleKey(0x22);  // page down
  EXPECT_EQ(shown.selected, 8);
  EXPECT_EQ(shown.top, 1);
  EXPECT_TRUE(d.edit.PreTranslateKey(ui::VK_ESCAPE));
  EXPECT_FALSE(shown.visible);
  d.type(kField, "21");
  EXPECT_EQ(shown.visible, d.edit.list().visible());
  EXPECT_EQ(shown.rows, d.edit.list().DisplayList);
  EXPECT_EQ(shown.selected, d.edit.list().selected());
  d.edit.OnKillFocus();
  EXPECT_FALSE(shown.visible);
}

// A click on a row of the shown list (the drawing host's pick) takes it as the keys would: a
// number whole, closing the list; a range its digits, the list then showing its numbers. The pick
// goes with the control.
TEST_F(CallNumberEditTest, AClickOnARowOfTheListTakesIt) {
  make_system(4, 0, 10);
  candidates["2"] = {"2", "20*", "21"};
  candidates["20"] = {"200", "201"};
  ui::Handle field = 0;
  {
    Dialog d;
    const ui::PopupList& shown = d.ctl(kField).popup;
    field = d.ctl(kField).handle();
    d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
    EXPECT_FALSE(ui::pick_popup_row(field, 0)) << "no list drawn yet";
    d.type(kField, "2");
    ASSERT_TRUE(shown.visible);
    ASSERT_EQ(shown.rows, (std::vector<std::string>{"2", "20*", "21"}));
    ASSERT_TRUE(ui::pick_popup_row(field, 1));
    EXPECT_EQ(d.text(kField), "20");
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.rows, (std::vector<std::string>{"200", "201"}));
    ASSERT_TRUE(ui::pick_popup_row(field, 1));
    EXPECT_EQ(d.text(kField), "201");
    EXPECT_FALSE(shown.visible);
  }
  EXPECT_FALSE(ui::pick_popup_row(field, 0)) << "the pick outlived its control";

  // Attached to another edit, the control takes the clicks of that edit's list alone.
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
  d.type(kField, "2");
  d.edit.Attach(d, 11);
  d.type(11, "2");
  d.edit.OnChange();  // (the dialog routes the first edit's changes alone)
  EXPECT_FALSE(ui::pick_popup_row(d.ctl(kField).handle(), 2)) << "the first edit's list still picks";
  EXPECT_TRUE(ui::pick_popup_row(d.ctl(11).handle(), 2));
  EXPECT_EQ(d.text(11), "21");
  EXPECT_EQ(d.text(kField), "2");
}

// The field's keys as the window hands them on (Window::key, as a drawing host does): Home before
// a row is chosen is the caret's, Down enters the list at its first row, End and Home go to its
// ends (each row taken, a range's digits too, is a valid number and marks the field changed, so
// its page offers Apply), Escape closes it and gives the field back what was typed, telling the
// dialog so; Enter on a range takes its digits and shows its numbers, on a number takes it and
// closes the list, with no row chosen closes the list and reaches the dialog (its OK). Escape
// reaches the dialog only while no list is open; Backspace starts a new fetch at the next change.
TEST_F(CallNumberEditTest, TheFieldsKeysWalkTheListAsADropDownList) {
  make_system(4, 0, 10);
  candidates["2"] = {"2", "20*", "21", "22"};
  candidates["20"] = {"200", "201"};
  Dialog d;
  const ui::PopupList& shown = d.ctl(kField).popup;
  d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
  d.type(kField, "2");
  ASSERT_EQ(shown.rows, (std::vector<std::string>{"2", "20*", "21", "22"}));
  struct Step {
    unsigned vk;
    int selected;
    const char* text;
  };
  for (const Step& s : {Step{ui::VK_HOME, -1, "2"}, Step{ui::VK_DOWN, 0, "2"}, Step{ui::VK_DOWN, 1, "20"},
                        Step{ui::VK_END, 3, "22"}, Step{ui::VK_HOME, 0, "2"}, Step{ui::VK_UP, 3, "22"}}) {
    d.key(kField, s.vk);
    EXPECT_EQ(shown.selected, s.selected) << s.vk;
    EXPECT_EQ(d.text(kField), s.text) << s.vk;
    EXPECT_TRUE(d.ctl(kField).modified) << "the row taken at key " << s.vk << " left the field unchanged to its page";
    if (s.selected >= 0) EXPECT_EQ(d.updates.back(), AC_FROM_LIST) << "the dialog was not told of the row taken at key " << s.vk;
    EXPECT_TRUE(d.edit.IsValid()) << "the field refused " << s.text << ", taken from its list";
  }
  d.key(kField, ui::VK_ESCAPE);
  EXPECT_FALSE(shown.visible);
  EXPECT_EQ(d.text(kField), "2") << "Escape did not give back what was typed";
  EXPECT_EQ(d.updates.back(), AC_TYPED) << "the dialog was not told the field holds what was typed again";
  EXPECT_TRUE(d.commands.empty()) << "Escape in the list cancelled the dialog";
  // What was typed is what the field had when the keys entered the list, not a row passed over.
  d.type(kField, "2");
  for (unsigned vk : {ui::VK_DOWN, ui::VK_DOWN, ui::VK_DOWN, ui::VK_NEXT}) d.key(kField, vk);
  EXPECT_NE(d.text(kField), "2");
  d.key(kField, ui::VK_ESCAPE);
  EXPECT_EQ(d.text(kField), "2") << "Escape gave back a row passed over, not what was typed";

  d.type(kField, "2");
  d.key(kField, ui::VK_DOWN);
  d.key(kField, ui::VK_DOWN);
  d.key(kField, ui::VK_RETURN);
  EXPECT_EQ(d.text(kField), "20");
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.rows, (std::vector<std::string>{"200", "201"}));
  d.key(kField, ui::VK_DOWN);
  d.key(kField, ui::VK_RETURN);
  EXPECT_EQ(d.text(kField), "200");
  EXPECT_FALSE(shown.visible);
  EXPECT_TRUE(d.commands.empty()) << "Enter in the list pressed a button";
  d.type(kField, "2");
  ASSERT_TRUE(shown.visible);
  d.key(kField, ui::VK_RETURN);
  EXPECT_FALSE(shown.visible);
  EXPECT_EQ(d.text(kField), "2");
  EXPECT_EQ(d.commands, std::vector<int>{ui::IDOK}) << "Enter with no row chosen is the dialog's";

  // The keys that edit the field are the field's: the list's owner leaves them to it.
  EXPECT_FALSE(d.edit.ListKey(ui::VK_DELETE));
  EXPECT_FALSE(d.edit.ListKey('7'));
  const size_t fetches = started.size();
  EXPECT_FALSE(d.edit.ListKey(ui::VK_BACK));
  d.type(kField, "20");
  EXPECT_EQ(started.size(), fetches + 1) << "the narrowed list was kept after Backspace";
}

TEST_F(CallNumberEditTest, WithoutCompletion) {
  // The user option off: no fetch, no cut, any well-formed text is valid.
  make_system(4, 0, 10);
  set_help_option(false);
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_ITASTE_BELEGT, 0, "", nullptr);
  EXPECT_EQ(d.edit.kind(), VS_RNRCANDTYP_NONE);
  d.type(kField, "9x");
  EXPECT_EQ(d.text(kField), "9x");
  EXPECT_TRUE(d.edit.IsValid());
  d.type(kField, "9-");
  EXPECT_FALSE(d.edit.IsValid());

  // A system below interface version 6: Up and Down are consumed without a fetch.
  set_help_option(true);
  make_system(3, 0, 5);
  Dialog old;
  old.edit.Init(VS_RNRCANDTYP_ITASTE_BELEGT, 0, "", nullptr);
  old.type(kField, "1");
  EXPECT_TRUE(old.edit.HandleKey(ui::VK_DOWN));
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(old.edit.IsValid());
}

// A free number typed is taken as the same number picked, however the list was left: open,
// closed by Escape or dropped by Backspace (both empty it). A number the system does not offer
// stays refused, and asking again is spared while the list still holds the whole answer for the
// field's text.
TEST_F(CallNumberEditTest, ATypedNumberTheSystemOffersIsValidHoweverTheListWasLeft) {
  make_system(4, 0, 10);
  candidates["1"] = {"10*", "15*", "16?"};
  candidates["15"] = {"15", "150*", "151*"};
  candidates["16"] = {"160", "161"};
  struct Case {
    const char* what;
    std::vector<unsigned> keys;  // pressed after typing
    const char* typed;
    bool valid;
  } const cases[] = {
      {"typed", {}, "15", true},
      {"typed, list closed by Escape", {ui::VK_ESCAPE}, "15", true},
      {"typed, Backspace's list dropped", {ui::VK_BACK}, "15", true},
      {"a prefix the system offers no number for", {ui::VK_ESCAPE}, "16", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d;
    d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
    d.type(kField, "1");
    d.type(kField, c.typed);
    for (unsigned vk : c.keys) d.edit.ListKey(vk);
    EXPECT_EQ(d.text(kField), c.typed);
    EXPECT_EQ(d.edit.IsValid(), c.valid);
  }
  // The answer for "16" in the list decides: no second fetch for the same text.
  started.clear();
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "", nullptr);
  d.type(kField, "16");
  EXPECT_FALSE(d.edit.IsValid());
  EXPECT_EQ(started, (std::vector<std::string>{"16"}));
}

TEST_F(CallNumberEditTest, ValidityAgainstTheInitialText) {
  make_system(4, 0, 10);
  candidates["3"] = {"31"};
  Dialog d;
  d.edit.Init(VS_RNRCANDTYP_TLN_FREI, 0, "30", nullptr);
  d.set_text(kField, "30");
  EXPECT_TRUE(d.edit.IsValid());
  d.set_text(kField, "301");
  EXPECT_TRUE(d.edit.IsValid());  // over-dialling
  d.set_text(kField, "");
  EXPECT_FALSE(d.edit.IsValid());

  // Without a system the version cannot be read: the error is shown and the text refused.
  frvtools::testing::reset_current_systems();
  d.set_text(kField, "30");
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(d.edit.IsValid());
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
