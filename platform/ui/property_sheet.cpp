/*
 * Runs a set of pages as a property sheet or a wizard. Pages get their windows only when first
 * activated, and button presses become calls to page hooks, which can veto them, until an end code
 * is set. press is the entry for buttons and keeps presses from nesting; press_button does the
 * work. A modal sheet is run by the host and its windows are torn down afterwards, while a
 * modeless sheet deletes itself in close_modeless and so must be allocated with new.
 */
#include "ui/property_sheet.h"

#include <optional>
#include <stdexcept>

#include "platform/system_wait.h"

#include "ui/dialog.h"
#include "ui/host.h"
#include "ui_strings.h"

namespace platform::ui {

// ---- PropertyPage ----

PropertyPage::PropertyPage(ResourceRef module, int template_id, std::string caption)
    : Window(DeferCreate{}, "#32770"), module_(module), template_id_(template_id), caption_(std::move(caption)) {
  // The module is fixed now because the page window is built later, when another ModuleScope may
  // be current.
  if (!module_.module) module_.module = ModuleScope::current();
  if (caption_.empty() && template_id_ != 0 && module_.module) {
    if (const DialogRes* d = module_.module->find_dialog(template_id_)) caption_ = d->caption.in(language());
  }
}

void PropertyPage::set_modified(bool on) { modified_ = on; }

bool PropertyPage::on_init_dialog() {
  update_data(false);
  return true;
}

int PropertyPage::on_wizard_next() {
  if (!sheet_) return -1;
  const int next = sheet_->active_index() + 1;
  // -1 means "stay here": on index 2 of 3 pages next is 3, which is out of range. press_button
  // answers false for it.
  return next < sheet_->page_count() ? next : -1;
}

int PropertyPage::on_wizard_back() {
  if (!sheet_) return -1;
  return sheet_->active_index() > 0 ? sheet_->active_index() - 1 : -1;
}

void PropertyPage::create_page(PropertySheet& sheet) {
  set_parent(&sheet);
  create_handle();
  if (template_id_ != 0 && !build_from_template(*this, module_, template_id_)) {
    // The window goes before the throw, so a page without its controls is not left behind as
    // created.
    destroy();
    throw std::out_of_range("no page template " + std::to_string(template_id_));
  }
  // Sent last, so that the handler finds the template's controls in place.
  send_message(WM_INITDIALOG);
}

PageHandle make_page_handle(std::unique_ptr<PropertyPage> page, std::function<void()> on_release) {
  return PageHandle(page.release(), [release = std::move(on_release)](PropertyPage* p) {
    // The callback runs after the delete, when the page no longer exists; it may be empty.
    delete p;
    if (release) release();
  });
}

// ---- PropertySheet ----

PropertySheet::PropertySheet(std::string caption, bool wizard)
    : Window(DeferCreate{}, "#32770"), caption_(std::move(caption)), wizard_(wizard) {}

PropertySheet::~PropertySheet() {
  // The page handles are released after this body, together with the members, so a page destroyed
  // then no longer points to a dying sheet.
  for (auto& p : pages_) {
    if (p->sheet_ == this) p->sheet_ = nullptr;
  }
  if (auto release = std::move(release_)) {
    // A moved-from std::function has an unspecified state, hence the explicit null before the
    // callback runs.
    release_ = nullptr;
    release();
  }
}

void PropertySheet::add_page(PageHandle page) {
  if (!page) throw std::invalid_argument("null property page");
  page->sheet_ = this;
  pages_.push_back(std::move(page));
}

bool PropertySheet::apply_enabled() const {
  for (const auto& p : pages_) {
    if (p->modified()) return true;
  }
  return false;
}

void PropertySheet::create_sheet(Handle owner) {
  // Checked before any window exists, since the sheet cannot run without an active page.
  if (pages_.empty()) throw std::logic_error("a property sheet needs a page");
  end_code_.reset();
  applied_ = false;
  set_parent(Window::from_handle(owner));
  create_handle();
  std::string title = caption_;
  if (prop_title_) {
    title = ui_string(kStrPropTitle);
    if (auto at = title.find("%1"); at != std::string::npos) title.replace(at, 2, caption_);
  }
  set_title(title);
  // A start page outside 0 to page_count() - 1 falls back to the first.
  const int start = (start_page_ >= 0 && start_page_ < page_count()) ? start_page_ : 0;
  activate(start, false);
}

bool PropertySheet::activate(int index, bool leave_current) {
  if (index < 0 || index >= page_count()) return false;
  PropertyPage* current = active_page();
  // The page being left has the first say; its refusal comes before the next page is created or
  // active_ changes.
  if (leave_current && current && !current->on_kill_active()) return false;
  PropertyPage& next = page(index);
  if (!next.is_created()) next.create_page(*this);
  const int previous = active_;
  // Set before on_set_active so that the hook sees its own page as the active one; a refusal
  // restores the old index.
  active_ = index;
  if (!next.on_set_active()) {
    active_ = previous;
    return false;
  }
  return true;
}

bool PropertySheet::select_page(int index) {
  if (index == active_) return true;
  return activate(index, true);
}

bool PropertySheet::apply_all() {
  on_apply_start();
  PropertyPage* current = active_page();
  if (current && !current->on_kill_active()) return false;
  for (int i = 0; i < page_count(); ++i) {
    PropertyPage& p = page(i);
    // A page never opened has no window and nothing entered, so it is skipped.
    if (!p.is_created()) continue;
    if (!p.on_apply()) {
      // Shows the page that refused, without asking the current one again whether it may be left.
      // Pages before it have already applied.
      activate(i, false);
      return false;
    }
  }
  if (!on_applied()) return false;
  // Cleared only once each created page and on_applied have agreed, so a failed attempt keeps
  // Apply enabled.
  for (auto& p : pages_) p->set_modified(false);
  applied_ = true;
  return true;
}

void PropertySheet::end(int code) { end_code_ = code; }

bool PropertySheet::press(SheetButton button) {
  if (pressing_) {
    // A press from within a page hook is kept for later and answered with true before it has run;
    // with one already waiting, further ones are dropped.
    if (!deferred_) deferred_ = button;
    return true;
  }
  pressing_ = true;
  bool done = false;
  // Each press is a new action of the person's, bounded as the one that opened the sheet: a
  // write that failed (the system gave no answer, and the box said so) leaves the sheet usable,
  // and the next OK may log on again and write.
  std::optional<platform::ActionDeadline> own;
  if (const auto bound = platform::action_length()) own.emplace(*bound, platform::ActionDeadline::OwnAction{});
  try {
    done = press_button(button);
    // The press a page made meanwhile runs now, once.
    if (deferred_ && !ended()) {
      const SheetButton later = *deferred_;
      deferred_ = later;  // a press made by the deferred one finds one waiting and is dropped
      press_button(later);  // the answer stays the one of the press asked for
    }
  } catch (...) {
    // Left set, this flag would turn each later press into a deferred one that never runs.
    pressing_ = false;
    deferred_.reset();
    throw;
  }
  pressing_ = false;
  deferred_.reset();
  // A modeless sheet that ended goes now; nothing of it may be touched afterwards.
  if (modeless_ && ended() && !closing_) host().end_modeless(*this);
  // The answer is a local because the sheet itself may be gone by now.
  return done;
}

bool PropertySheet::press_button(SheetButton button) {
  if (!is_created() || ended()) throw std::logic_error("the sheet is not running");
  auto refuse = [](const char* what) { return std::logic_error(std::string("the sheet offers no ") + what + " button now"); };
  PropertyPage* current = active_page();
  if (!current) throw std::logic_error("the sheet has no active page");
  switch (button) {
    case SheetButton::Ok:
      if (wizard_ || !ok_enabled_) throw refuse("OK");
      {
        applying_for_ok_ = true;
        // The destructor clears the flag on each way out, including a refused apply and an
        // exception.
        struct Reset {
          bool& flag;
          ~Reset() { flag = false; }
        } reset{applying_for_ok_};
        if (!apply_all()) return false;
      }
      end(IDOK);
      return true;
    case SheetButton::Apply:
      if (wizard_ || !apply_enabled()) throw refuse("Apply");
      return apply_all();
    case SheetButton::Cancel:
      // Only the active page may refuse; after that each created page is told of the cancel.
      if (!current->on_query_cancel()) return false;
      for (auto& p : pages_) {
        if (p->is_created()) p->on_cancel();
      }
      end(IDCANCEL);
      return true;
    case SheetButton::Back:
    case SheetButton::Next: {
      const bool next = button == SheetButton::Next;
      if (!wizard_ || !(wizard_buttons_ & (next ? PSWIZB_NEXT : PSWIZB_BACK))) throw refuse(next ? "Next" : "Back");
      const int target = next ? current->on_wizard_next() : current->on_wizard_back();
      // A negative target keeps the page without an error, while one past the end is a mistake in
      // the page's hook and throws.
      if (target < 0) return false;
      if (target >= page_count()) throw std::out_of_range("wizard page " + std::to_string(target) + " does not exist");
      return activate(target, true);
    }
    case SheetButton::Finish:
      if (!wizard_ || !(wizard_buttons_ & PSWIZB_FINISH)) throw refuse("Finish");
      // Finish asks the active page alone and does not go through apply_all, so on_apply is not
      // called.
      if (!current->on_wizard_finish()) return false;
      end(ID_WIZFINISH);
      return true;
  }
  return false;
}

bool PropertySheet::create_modeless(Handle owner) {
  end_code_.reset();
  applied_ = false;
  owner_ = owner;
  modeless_ = true;
  if (!host().show_modeless(*this)) {
    // An end code set while showing is kept; otherwise the failure counts as a cancel.
    // close_modeless then deletes the sheet, so after false the caller must not use its pointer.
    if (!ended()) end(IDCANCEL);
    close_modeless();
    return false;
  }
  return true;
}

void PropertySheet::close_modeless() {
  // Destroying windows or the release callback may lead back here; the flag prevents a second
  // delete.
  if (closing_) return;
  closing_ = true;
  for (auto& p : pages_) p->destroy();
  active_ = -1;
  destroy();
  delete this;  // runs the release callback
}

bool press_sheet(Handle sheet, SheetButton button) {
  // A handle of some other window gives null here and the press is answered with false.
  auto* s = dynamic_cast<PropertySheet*>(Window::from_handle(sheet));
  if (!s || s->ended()) return false;
  return s->press(button);
}

int PropertySheet::do_modal(Handle owner) {
  end_code_.reset();
  applied_ = false;
  owner_ = owner;
  const int code = host().run_sheet(*this);
  // Only the windows go; the page objects stay in pages_, so the caller can still read their data.
  for (auto& p : pages_) p->destroy();
  active_ = -1;
  destroy();
  return code;
}

}  // namespace platform::ui
