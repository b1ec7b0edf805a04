/*
 * Runs property sheets, wizards, folder pickers and dialogs through a scripted host and checks
 * both their results and the order in which pages are called. The pages append to one log owned by
 * the fixture, so a comparison of that log shows creation, activation, apply and cancel in
 * sequence. A modal sheet or dialog runs its queued script inside do_modal(), so expectations must
 * be queued before that call. Modeless sheets return at once and are then driven through their
 * window handle, which can still be tried after the sheet is gone.
 */
#include "ui/property_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/resources.h"
#include "ui/noninteractive_host.h"
#include "ui/scripted_host.h"

namespace ui = platform::ui;

namespace {

// A page with one edit that must not be empty; it records what the sheet asked of it.
class Page : public ui::PropertyPage {
 public:
  // The page has no template; its one control is added at initialisation. The base receives the
  // name before it is moved into the member, since bases are initialised first. The log is held by
  // reference and must outlive the page.
  Page(std::string name, std::vector<std::string>& log, unsigned buttons = 0)
      : PropertyPage({}, 0, name), name_(std::move(name)), log_(log), buttons_(buttons) {}
  // Not empty, so a page that no test touches passes its own validation.
  std::string value = "x";

 protected:
  // The edit is added before the base runs, so that control 100 exists once values are exchanged.
  bool on_init_dialog() override {
    add(100, ui::Kind::Edit);
    log_.push_back(name_ + ".init");
    return PropertyPage::on_init_dialog();
  }
  // One function serves both directions. When saving, the text has already been copied into value
  // before the check, so a refused save leaves value empty rather than restoring the old one. The
  // saving() test keeps an empty value from failing while it is merely being loaded.
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(100, value);
    if (dx.saving() && value.empty()) dx.fail();
  }
  // A mask of 0 leaves the sheet's buttons alone, which is what pages in an ordinary sheet need.
  // Wizard pages set their mask on each activation, so it is right after Back as well as after
  // Next.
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
  // Declared after the host it refers to, and so taken down before it.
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
  // Pages are created when first shown. The start page c comes first, a follows when it is
  // selected, and b is never built and so never applied. Apply goes by page order, not creation
  // order, hence a before c.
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

// A page that presses OK from inside its own apply: the press waits until the running one has
// returned, then runs once; it never re-enters the apply.
TEST_F(SheetTest, OkPressedFromInsideTheApplyRunsAfterItOnce) {
  class Pressing : public ui::PropertyPage {
   public:
    Pressing(int failures) : PropertyPage({}, 0, "p"), failures_(failures) {}
    int applies = 0, depth = 0, deepest = 0;

   protected:
    // depth rises on entry and falls on return, so deepest would reach 2 if the press from inside
    // started another apply straight away. The result turns true once the number of applies
    // exceeds failures_: with 1, the first call fails and the second succeeds.
    bool on_apply() override {
      ++applies;
      deepest = std::max(deepest, ++depth);
      sheet()->press(ui::SheetButton::Ok);
      --depth;
      return applies > failures_;
    }

   private:
    int failures_;
  };
  // With 0 failures the first apply ends the sheet and the waiting press has nothing left to do.
  // With 1 the waiting press makes the second, successful apply. With 5 both fail, and the press
  // made during the second starts no third, so the sheet stays open until the script cancels it.
  struct Case {
    int failures;  // applies that fail before one succeeds
    int applies;
    int code;
  } const cases[] = {{0, 1, ui::IDOK}, {1, 2, ui::IDOK}, {5, 2, ui::IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    ui::PropertySheet sheet("Node");
    auto page = std::make_shared<Pressing>(c.failures);
    sheet.add_page(page);
    host.expect_sheet("Node", [&](ui::PropertySheet& s) {
      s.press(ui::SheetButton::Ok);
      // After a successful OK the sheet has ended, so Cancel is pressed only in the case where
      // every apply failed.
      if (!s.ended()) s.press(ui::SheetButton::Cancel);
    });
    EXPECT_EQ(sheet.do_modal(), c.code);
    EXPECT_EQ(page->applies, c.applies);
    EXPECT_EQ(page->deepest, 1);
  }
}

TEST_F(SheetTest, FailedValidationKeepsThePageAndApplyStaysOpen) {
  ui::PropertySheet sheet("Node");
  // Adds " Properties" to the caption, which is the text the script is matched by.
  sheet.set_prop_title(true);
  auto a = std::make_shared<Page>("a", log), b = std::make_shared<Page>("b", log);
  sheet.add_page(a);
  sheet.add_page(b);
  host.expect_sheet("Node Properties", [&](ui::PropertySheet& s) {
    EXPECT_THROW(s.press(ui::SheetButton::Apply), std::logic_error);  // nothing modified yet
    s.page(0).type(100, "");
    // Apply becomes available through this call; pressing it while it is disabled throws instead
    // of returning false.
    s.page(0).set_modified(true);
    EXPECT_FALSE(s.select_page(1));  // leaving runs validation, which fails
    // Validation comes before any on_apply(), so this failed OK leaves no "a.apply" in the log.
    // The focus goes to the edit that failed.
    EXPECT_FALSE(s.press(ui::SheetButton::Ok));
    EXPECT_EQ(s.active_index(), 0);
    EXPECT_EQ(s.page(0).focus(), 100);
    s.page(0).type(100, "v");
    // A successful Apply saves the page and disables the button again, but does not end the sheet.
    EXPECT_TRUE(s.press(ui::SheetButton::Apply));
    EXPECT_FALSE(s.ended());
    EXPECT_FALSE(s.apply_enabled());
    EXPECT_TRUE(s.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(sheet.do_modal(), ui::IDCANCEL);
  EXPECT_TRUE(sheet.applied()) << "Apply wrote before the Cancel";
  EXPECT_EQ(a->value, "v");
  // Compared before the sheet is shown again, as the second run adds entries of its own. Page b is
  // absent because the failed switch never created it.
  EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.active", "a.apply", "a.cancel"}));
  host.expect_sheet("Node Properties", [](ui::PropertySheet& s) { EXPECT_TRUE(s.press(ui::SheetButton::Cancel)); });
  // The flag describes one showing, so the Apply of the first run must not carry over.
  EXPECT_EQ(sheet.do_modal(), ui::IDCANCEL);
  EXPECT_FALSE(sheet.applied()) << "shown again, nothing applied";
}

TEST_F(SheetTest, WizardButtonsFollowTheMask) {
  ui::PropertySheet wizard("Setup", true);
  wizard.add_page(std::make_shared<Page>("p1", log, ui::PSWIZB_NEXT));
  wizard.add_page(std::make_shared<Page>("p2", log, ui::PSWIZB_BACK | ui::PSWIZB_NEXT));
  wizard.add_page(std::make_shared<Page>("p3", log, ui::PSWIZB_BACK | ui::PSWIZB_FINISH));
  host.expect_sheet("Setup", [&](ui::PropertySheet& s) {
    // The first page offers only Next. A button outside the current mask throws logic_error, as
    // does Ok, which a wizard does not have; a press that a page refuses returns false instead.
    EXPECT_THROW(s.press(ui::SheetButton::Back), std::logic_error);
    EXPECT_THROW(s.press(ui::SheetButton::Ok), std::logic_error);
    EXPECT_TRUE(s.press(ui::SheetButton::Next));
    // Back and Next together make 3, the mask that the second page set when it became active.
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
  // Finish has its own result, so a caller that tests a wizard for IDOK would miss success.
  EXPECT_EQ(wizard.do_modal(), ui::ID_WIZFINISH);
  EXPECT_EQ(ui::ID_WIZFINISH, 12325);
}

TEST_F(SheetTest, PageHandleRunsItsReleaseCallback) {
  int released = 0;
  {
    ui::PropertySheet sheet("x");
    // The handle goes into the sheet, so the callback waits for the sheet's destruction at the end
    // of the block rather than running when the temporary handle goes.
    sheet.add_page(ui::make_page_handle(std::make_unique<Page>("p", log), [&] { ++released; }));
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 1);
}

// A modeless sheet returns to its caller at once; its buttons act as in a modal sheet; after OK
// or Cancel it goes by itself and runs its release callback once.
TEST_F(SheetTest, ModelessSheetReturnsAtOnceAndReleasesOnce) {
  int released = 0;
  // Created with new because the sheet disposes of itself after closing. The pointer is good only
  // until the OK that succeeds; from then on the test uses the handle.
  auto* sheet = new ui::PropertySheet("Subscriber");
  // This shared_ptr keeps the page alive beyond the sheet, so its value and its cleared sheet()
  // can still be read at the end.
  auto a = std::make_shared<Page>("a", log);
  sheet->add_page(a);
  sheet->set_release([&] { ++released; });
  ASSERT_TRUE(sheet->create_modeless());
  ASSERT_EQ(host.open_modeless().size(), 1u);
  const ui::Handle h = host.open_modeless().front();
  EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.active"}));

  // Apply writes and stays open; a failing page keeps the sheet open on OK.
  EXPECT_FALSE(sheet->applied());
  a->type(100, "v1");
  a->set_modified(true);
  EXPECT_TRUE(ui::press_sheet(h, ui::SheetButton::Apply));
  EXPECT_TRUE(sheet->applied());
  EXPECT_EQ(a->value, "v1");
  a->type(100, "");
  // A refused OK changes nothing about lifetime: the window still exists and the release callback
  // has not run.
  EXPECT_FALSE(ui::press_sheet(h, ui::SheetButton::Ok));
  EXPECT_TRUE(ui::is_window(h));
  EXPECT_EQ(released, 0);

  a->type(100, "v2");
  EXPECT_TRUE(ui::press_sheet(h, ui::SheetButton::Ok));
  EXPECT_EQ(a->value, "v2");
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(ui::is_window(h));
  EXPECT_TRUE(host.open_modeless().empty());
  // A second OK (a double click) reaches a closed sheet: nothing happens, nothing is released.
  EXPECT_FALSE(ui::press_sheet(h, ui::SheetButton::Ok));
  EXPECT_EQ(released, 1);
  // Two applies, one from Apply and one from the final OK. The OK with the empty edit failed in
  // validation, and the press on the closed sheet reached no page.
  EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.active", "a.apply", "a.apply"}));
  EXPECT_EQ(a->sheet(), nullptr);
}

TEST_F(SheetTest, ModelessSheetCancelAppliesNothing) {
  int released = 0;
  auto* sheet = new ui::PropertySheet("Subscriber");
  sheet->add_page(std::make_shared<Page>("a", log));
  sheet->set_release([&] { ++released; });
  ASSERT_TRUE(sheet->create_modeless());
  const ui::Handle h = host.open_modeless().front();
  EXPECT_TRUE(ui::press_sheet(h, ui::SheetButton::Cancel));
  // The handle is stale by now, so the press returns false and the callback is not run again.
  EXPECT_FALSE(ui::press_sheet(h, ui::SheetButton::Cancel));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.active", "a.cancel"}));
}

TEST_F(SheetTest, ModelessSheetWithoutAPersonIsReleasedAtOnce) {
  ui::NonInteractiveHost nobody;
  // Nested inside the fixture's scope, so this host takes the place of the scripted one for the
  // length of the test.
  ui::HostScope quiet(nobody);
  int released = 0;
  auto* sheet = new ui::PropertySheet("Subscriber");
  sheet->add_page(std::make_shared<Page>("a", log));
  sheet->set_release([&] { ++released; });
  // False means that no sheet is open and the release has already run, so a caller must not use
  // the pointer after this call.
  EXPECT_FALSE(sheet->create_modeless());
  EXPECT_EQ(released, 1);
}

// A page that refuses Cancel (a transfer that is only asked to stop).
class BusyPage : public Page {
 public:
  using Page::Page;
  // Counts the requests, to tell a refusal by the page from a Cancel that never reached it.
  // Refusing is the default until a test sets allow.
  int asked = 0;
  bool allow = false;

 protected:
  bool on_query_cancel() override {
    ++asked;
    return allow;
  }
};

TEST_F(SheetTest, WizardPagesHaveHeadersOrNoneAndAPageMayRefuseCancel) {
  ui::PropertySheet wizard("Import", true);
  // The first number is the watermark and the second the header picture, as the getters below
  // confirm.
  wizard.set_wizard_pictures({}, 261, 260);
  auto welcome = std::make_shared<Page>("welcome", log, ui::PSWIZB_NEXT);
  welcome->set_hide_header();
  auto options = std::make_shared<BusyPage>("options", log, ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
  options->set_header("Import options", "Choose the file to read.");
  wizard.add_page(welcome);
  wizard.add_page(options);
  EXPECT_EQ(wizard.watermark(), 261);
  EXPECT_EQ(wizard.header_picture(), 260);
  EXPECT_TRUE(welcome->hide_header());
  EXPECT_FALSE(options->hide_header());
  EXPECT_EQ(options->header_subtitle(), "Choose the file to read.");
  host.expect_sheet("Import", [&](ui::PropertySheet& s) {
    EXPECT_TRUE(s.press(ui::SheetButton::Next));
    // The active page is asked before any page is told, so a refusal adds no ".cancel" to the log
    // and leaves the sheet open.
    EXPECT_FALSE(s.press(ui::SheetButton::Cancel)) << "the page refused";
    EXPECT_FALSE(s.ended());
    EXPECT_EQ(options->asked, 1);
    options->allow = true;
    EXPECT_TRUE(s.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(wizard.do_modal(), ui::IDCANCEL);
  // Once Cancel is allowed, every created page hears of it in page order, not only the one being
  // shown.
  EXPECT_EQ(log, (std::vector<std::string>{"welcome.init", "welcome.active", "options.init", "options.active",
                                           "welcome.cancel", "options.cancel"}));
}

TEST_F(SheetTest, FolderPickerIsScripted) {
  // The nullopt stands for a person who closes the picker without choosing. Both calls enter the
  // transcript, with the chosen path as the caption.
  host.expect_folder(std::string("/srv/backups")).expect_folder(std::nullopt);
  EXPECT_EQ(ui::host().browse_folder(0, "Choose a folder", "/srv"), std::optional<std::string>("/srv/backups"));
  EXPECT_EQ(ui::host().browse_folder(0, "Choose a folder", ""), std::nullopt);
  ASSERT_EQ(host.transcript().size(), 2u);
  EXPECT_EQ(host.transcript()[0].kind, "folder");
  EXPECT_EQ(host.transcript()[0].caption, "/srv/backups");
  // A file dialog is no folder picker.
  std::vector<std::string> failures;
  // Collects failures instead of failing the test. It is called directly and is not installed
  // through a HostScope.
  ui::ScriptedHost strict([&](const std::string& what) { failures.push_back(what); });
  strict.expect_folder(std::string("/x"));
  ui::FileDialogRequest file;
  file.title = "Open";
  // The wrong kind of request is answered as cancelled and reported, but the folder expectation
  // stays queued, so the next call still gets "/x".
  EXPECT_EQ(strict.file_dialog(file), std::nullopt);
  EXPECT_EQ(strict.browse_folder(0, "Pick", ""), std::optional<std::string>("/x"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("open file dialog"), std::string::npos);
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
  // The text is exchanged before its length is checked, so on saving the limit applies to what was
  // just read. On loading, the same max_chars() call limits typing in the edit.
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(100, name);
    dx.max_chars(100, name, 4);
  }
};

TEST_F(SheetTest, DialogRunsThroughTheHostAndOkValidatesFirst) {
  NameDialog d;
  // The script meets both sides of the limit of 4. Typing is cut to "tool", but set_text() puts in
  // all seven characters, so OK fails, shows the message and leaves the dialog open. Return then
  // presses the default button with "new", which passes.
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
  // Queued after the dialog because it is used while the dialog's script is already running, and
  // it must be there before do_modal() starts.
  host.expect_message("no more than 4", ui::IDOK);
  EXPECT_EQ(d.do_modal(), ui::IDOK);
  EXPECT_EQ(d.name, "new");
  EXPECT_FALSE(d.is_created());

  // An answer in place of a script closes the dialog directly. The controls are still built and
  // loaded, so the transcript shows "kept" in the edit.
  host.expect_dialog(0, ui::IDCANCEL);
  d.name = "kept";
  EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
  EXPECT_EQ(d.name, "kept");
  EXPECT_EQ(host.transcript().back().controls, "1=OK;2=Cancel;100=kept");
}

}  // namespace
