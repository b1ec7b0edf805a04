// Property sheets and wizards.
//
// Pages are windows created on their first activation (controls from the template, then
// WM_INITDIALOG, which loads their data). Leaving a page runs its on_kill_active, whose default
// validates and saves the page's data; a failure keeps the page active.
//   OK:     kill-active on the current page, then on_apply for every created page, then IDOK.
//   Apply:  the same without closing; it is enabled while a page is marked modified.
//   Cancel: on_cancel for every created page, then IDCANCEL.
//   Cancel asks the active page first (on_query_cancel); a page that answers false keeps the
//           sheet open (a running transfer is only asked to stop).
//   Wizard: Back/Next ask the page for the target index (-1 stays), Finish asks
//           on_wizard_finish and ends with ID_WIZFINISH; the buttons follow set_wizard_buttons.
//           Each page has a header title and subtitle, or no header (welcome, completion and
//           fatal-error pages, which show the sheet's watermark instead); the sheet names the
//           watermark and header pictures as icon resources.
//   Modeless: create_modeless shows the sheet through the host and returns at once; the buttons
//           work as in a modal sheet, and after OK or Cancel the sheet destroys its window and
//           pages, runs its release callback once and deletes itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/resources.h"
#include "ui/window.h"

namespace platform::ui {

class PropertySheet;

class PropertyPage : public Window {
 public:
  // A null module means the module current at construction. An empty caption takes the
  // template's caption.
  PropertyPage(ResourceRef module, int template_id, std::string caption = {});

  int template_id() const { return template_id_; }
  const std::string& caption() const { return caption_; }
  PropertySheet* sheet() const { return sheet_; }
  // Marks the page modified (Apply becomes enabled) or clean.
  void set_modified(bool on = true);
  bool modified() const { return modified_; }

  // Wizard header: a title and subtitle shown in the band above the page, or no band at all.
  void set_header(std::string title, std::string subtitle = {}) {
    header_title_ = std::move(title);
    header_subtitle_ = std::move(subtitle);
  }
  void set_hide_header(bool on = true) { hide_header_ = on; }
  bool hide_header() const { return hide_header_; }
  const std::string& header_title() const { return header_title_; }
  const std::string& header_subtitle() const { return header_subtitle_; }
  ResourceRef module() const { return module_; }

 protected:
  friend class PropertySheet;
  bool on_init_dialog() override;     // loads the data (update_data(false))
  virtual bool on_set_active() { return true; }
  virtual bool on_kill_active() { return update_data(true); }
  virtual bool on_apply() { return true; }
  virtual void on_cancel() {}
  // Asked before Cancel takes effect, on the active page; false keeps the sheet open.
  virtual bool on_query_cancel() { return true; }
  virtual int on_wizard_next();       // default: the next page; -1 stays
  virtual int on_wizard_back();       // default: the previous page; -1 stays
  virtual bool on_wizard_finish() { return true; }

 private:
  void create_page(PropertySheet& sheet);

  ResourceRef module_;
  int template_id_;
  std::string caption_;
  PropertySheet* sheet_ = nullptr;
  bool modified_ = false;
  std::string header_title_, header_subtitle_;
  bool hide_header_ = false;
};

using PageHandle = std::shared_ptr<PropertyPage>;

// Wraps a page so that `on_release` runs when the last holder lets go of it (pages handed out by
// page factories and sheet extensions).
PageHandle make_page_handle(std::unique_ptr<PropertyPage> page, std::function<void()> on_release);

enum class SheetButton { Ok, Apply, Cancel, Back, Next, Finish };

class PropertySheet : public Window {
 public:
  explicit PropertySheet(std::string caption, bool wizard = false);
  ~PropertySheet() override;

  bool wizard() const { return wizard_; }
  const std::string& caption() const { return caption_; }
  // Shows the caption as "<caption> Properties" in the interface language.
  void set_prop_title(bool on) { prop_title_ = on; }
  void set_help_button(bool on) { help_button_ = on; }
  bool help_button() const { return help_button_; }
  // Wizard pictures: the watermark beside pages without a header and the picture in the header
  // band, as icon resources of `module` (0: none).
  void set_wizard_pictures(ResourceRef module, int watermark, int header) {
    picture_module_ = module;
    watermark_ = watermark;
    header_picture_ = header;
  }
  ResourceRef picture_module() const { return picture_module_; }
  int watermark() const { return watermark_; }
  int header_picture() const { return header_picture_; }

  void add_page(PageHandle page);
  int page_count() const { return static_cast<int>(pages_.size()); }
  PropertyPage& page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
  void set_start_page(int index) { start_page_ = index; }
  int active_index() const { return active_; }
  PropertyPage* active_page() const { return active_ >= 0 ? pages_[static_cast<size_t>(active_)].get() : nullptr; }

  // PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH | PSWIZB_DISABLEDFINISH.
  void set_wizard_buttons(unsigned mask) { wizard_buttons_ = mask; }
  unsigned wizard_buttons() const { return wizard_buttons_; }
  bool apply_enabled() const;
  // While the pages apply for OK (the sheet ends after it) rather than for Apply: a page whose
  // caller writes after OK leaves that write to it, and writes at once on Apply.
  bool applying_for_ok() const { return applying_for_ok_; }
  // A page that takes OK only once its input is complete greys it meanwhile (a press then throws
  // std::logic_error, as for a button not offered). Enabled unless a page said otherwise.
  void enable_ok(bool on) { ok_enabled_ = on; }
  bool ok_enabled() const { return ok_enabled_; }

  // Runs the sheet through the host; returns IDOK, IDCANCEL or ID_WIZFINISH. Pages and sheet are
  // destroyed afterwards.
  int do_modal(Handle owner = 0);
  bool ended() const { return end_code_.has_value(); }
  int end_code() const { return end_code_.value_or(0); }
  // Whether OK or Apply took the pages' changes since the sheet was shown (Apply, then Cancel,
  // has written them: a caller shows them as after OK).
  bool applied() const { return applied_; }
  Handle modal_owner() const { return owner_; }

  // Shows the sheet modelessly through the host and returns at once (false when the host could
  // not show it; the sheet is then deleted after its release callback ran). The sheet must have
  // been made with new: it deletes itself after OK or Cancel.
  bool create_modeless(Handle owner = 0);
  bool modeless() const { return modeless_; }
  // Runs once, when a modeless sheet closes (or the sheet is destroyed without having run it).
  void set_release(std::function<void()> on_release) { release_ = std::move(on_release); }

  // For hosts: creates the sheet window and activates the start page.
  void create_sheet(Handle owner);
  // For hosts of modeless sheets: called once the sheet has ended and its window is to go;
  // destroys the pages and the window, runs the release callback and deletes the sheet.
  void close_modeless();
  // User actions. A button that is not offered (Apply while nothing is modified, a wizard button
  // outside the mask, OK in a wizard) throws std::logic_error. Returns whether the press took
  // effect (false: a page kept the sheet where it was). A press made while the sheet is still
  // handling one (a page pressing OK from its own apply) waits, as a posted press does, until
  // that one has returned and then runs once, unless the sheet has ended; a press it makes in
  // turn is dropped.
  bool press(SheetButton button);
  // Clicks the tab of page `index`; false when the current page refused to be left.
  bool select_page(int index);
  // Ends the sheet with `code` from one of its pages (a wizard page that cannot go on), as
  // EndDialog on the sheet does; the host closes it when the page's call returns.
  void end_sheet(int code) { end(code); }

 protected:
  // OK and Apply: `on_apply_start` runs before the pages apply; `on_applied` after every created
  // page applied, before their modified marks are cleared. A sheet that writes its pages' data
  // there answers false when the write failed: the sheet then stays open and its pages modified.
  virtual void on_apply_start() {}
  virtual bool on_applied() { return true; }

 private:
  bool press_button(SheetButton button);
  bool activate(int index, bool leave_current);
  bool apply_all();
  void end(int code);

  std::string caption_;
  bool wizard_;
  bool prop_title_ = false;
  bool ok_enabled_ = true;
  bool help_button_ = false;
  std::vector<PageHandle> pages_;
  int start_page_ = 0;
  int active_ = -1;
  unsigned wizard_buttons_ = 0;
  std::optional<int> end_code_;
  bool applied_ = false;
  bool pressing_ = false;
  bool applying_for_ok_ = false;
  std::optional<SheetButton> deferred_;
  Handle owner_ = 0;
  ResourceRef picture_module_;
  int watermark_ = 0, header_picture_ = 0;
  bool modeless_ = false;
  bool closing_ = false;
  std::function<void()> release_;
};

// Presses a button of the sheet window `sheet` names, if it still exists (a modeless sheet may
// have closed meanwhile); false when it does not or the press did not take effect.
bool press_sheet(Handle sheet, SheetButton button);

}  // namespace platform::ui
