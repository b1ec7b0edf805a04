#include "ui/property_sheet.h"

#include <gtest/gtest.h>

#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace ui = platform::ui;

namespace {

// A page with one edit that must not be empty; it records what the sheet asked of it.
class Page : public ui::PropertyPage {
 public:
  Page(std::string name, std::vector<std::string>& log, unsigned buttons = 0)
      : PropertyPage({}, 0, name), name_(std::move(name)), log_(log), buttons_(buttons) {}
  std::string value = "x";

 protected:
  bool on_init_dialog() override {
    add(100, ui::Kind::Edit);
    log_.push_back(name_ + ".init");
    return PropertyPage::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(100, value);
    if (dx.saving() && value.empty()) dx.fail();
  }
  bool on_set_active() override {
    if (buttons_) sheet()->set_wizard_buttons(buttons_);
    log_.push_back(name_ + ".active");
    return true;
  }
  bool on_apply() override {
    log_.push_back(name_ + ".apply");
    return true;
  }
  void on_cancel() override { log_.push_back(name_ + ".cancel"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  unsigned buttons_;
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_language(ui::Lang::En); }
  void TearDown() override { ui::set_language(std::nullopt); }
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  std::vector<std::string> log;
};

TEST_F(SheetTest, OkAppliesCreatedPagesOnly) {
  ui::PropertySheet sheet("Node");
  auto first = std::make_shared<Page>("a", log), second = std::make_shared<Page>("b", log),
       third = std::make_shared<Page>("c", log);
  sheet.add_page(first);
  sheet.add_page(second);
  sheet.add_page(third);
  sheet.set_start_page(2);
  host.expect_sheet("Node", [&](ui::PropertySheet& s) {
    EXPECT_TRUE(s.select_page(0));
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(sheet.do_modal(), ui::IDOK);
  EXPECT_EQ(log, (std::vector<std::string>{"c.init", "c.active", "a.init", "a.active", "a.apply", "c.apply"}));
  EXPECT_FALSE(second->is_created());
  EXPECT_FALSE(first->is_created());  // destroyed with the sheet
}

TEST_F(SheetTest, FailedValidationKeepsThePageAndApplyStaysOpen) {
  ui::PropertySheet sheet("Node");
  sheet.set_prop_title(true);
  auto a = std::make_shared<Page>("a", log), b = std::make_shared<Page>("b", log);
  sheet.add_page(a);
  sheet.add_page(b);
  host.expect_sheet("Node Properties", [&](ui::PropertySheet& s) {
    EXPECT_THROW(s.press(ui::SheetButton::Apply), std::logic_error);  // nothing modified yet
    s.page(0).type(100, "");
    s.page(0).set_modified(true);
    EXPECT_FALSE(s.select_page(1));  // leaving runs validation, which fails
    EXPECT_FALSE(s.press(ui::SheetButton::Ok));
    EXPECT_EQ(s.active_index(), 0);
    EXPECT_EQ(s.page(0).focus(), 100);
    s.page(0).type(100, "v");
    EXPECT_TRUE(s.press(ui::SheetButton::Apply));
    EXPECT_FALSE(s.ended());
    EXPECT_FALSE(s.apply_enabled());
    EXPECT_TRUE(s.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(sheet.do_modal(), ui::IDCANCEL);
  EXPECT_EQ(a->value, "v");
  EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.active", "a.apply", "a.cancel"}));
}

TEST_F(SheetTest, WizardButtonsFollowTheMask) {
  ui::PropertySheet wizard("Setup", true);
  wizard.add_page(std::make_shared<Page>("p1", log, ui::PSWIZB_NEXT));
  wizard.add_page(std::make_shared<Page>("p2", log, ui::PSWIZB_BACK | ui::PSWIZB_NEXT));
  wizard.add_page(std::make_shared<Page>("p3", log, ui::PSWIZB_BACK | ui::PSWIZB_FINISH));
  host.expect_sheet("Setup", [&](ui::PropertySheet& s) {
    EXPECT_THROW(s.press(ui::SheetButton::Back), std::logic_error);
    EXPECT_THROW(s.press(ui::SheetButton::Ok), std::logic_error);
    EXPECT_TRUE(s.press(ui::SheetButton::Next));
    EXPECT_EQ(s.wizard_buttons(), 3u);
    EXPECT_THROW(s.press(ui::SheetButton::Finish), std::logic_error);
    EXPECT_TRUE(s.press(ui::SheetButton::Back));
    EXPECT_EQ(s.active_index(), 0);
    EXPECT_TRUE(s.press(ui::SheetButton::Next));
    EXPECT_TRUE(s.press(ui::SheetButton::Next));
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    EXPECT_THROW(s.press(ui::SheetButton::Next), std::logic_error);
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard.do_modal(), ui::ID_WIZFINISH);
  EXPECT_EQ(ui::ID_WIZFINISH, 12325);
}

TEST_F(SheetTest, PageHandleRunsItsReleaseCallback) {
  int released = 0;
  {
    ui::PropertySheet sheet("x");
    sheet.add_page(ui::make_page_handle(std::make_unique<Page>("p", log), [&] { ++released; }));
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 1);
}

// ---- dialogs ----

class NameDialog : public ui::Dialog {
 public:
  NameDialog() : Dialog({}, 0) {}
  std::string name = "old";

 protected:
  bool on_init_dialog() override {
    add(ui::IDOK, ui::Kind::Button, "OK", ui::kStyleDefault);
    add(ui::IDCANCEL, ui::Kind::Button, "Cancel");
    add(100, ui::Kind::Edit);
    return Dialog::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(100, name);
    dx.max_chars(100, name, 4);
  }
};

TEST_F(SheetTest, DialogRunsThroughTheHostAndOkValidatesFirst) {
  NameDialog d;
  host.expect_dialog(0, [](ui::Dialog& dlg) {
    EXPECT_EQ(dlg.text(100), "old");
    dlg.type(100, "toolong");  // the limit set on load cuts typing
    EXPECT_EQ(dlg.text(100), "tool");
    dlg.set_text(100, "toolong");  // a program may still set more
    dlg.click(ui::IDOK);
    EXPECT_FALSE(dlg.ended());
    dlg.set_text(100, "new");
    dlg.key(100, ui::VK_RETURN);
  });
  host.expect_message("no more than 4", ui::IDOK);
  EXPECT_EQ(d.do_modal(), ui::IDOK);
  EXPECT_EQ(d.name, "new");
  EXPECT_FALSE(d.is_created());

  host.expect_dialog(0, ui::IDCANCEL);
  d.name = "kept";
  EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
  EXPECT_EQ(d.name, "kept");
  EXPECT_EQ(host.transcript().back().controls, "1=OK;2=Cancel;100=kept");
}

}  // namespace
