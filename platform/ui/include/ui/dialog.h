// Modal dialogs built from a module's dialog template.
//
// do_modal hands the dialog to the host, which creates it (controls from the template, then
// WM_INITDIALOG, whose default loads the data into the controls) and runs it until end_dialog.
// IDOK and IDCANCEL buttons reach on_ok and on_cancel unless on_command took them; on_ok
// validates and saves the data first and keeps the dialog open when that fails.
#pragma once

#include "ui/resources.h"
#include "ui/window.h"

namespace platform::ui {

// Adds the controls of dialog template `template_id` of `module` to `window` (texts in the
// interface language) and returns the template's caption; nothing when the template is missing.
std::optional<std::string> build_from_template(Window& window, ResourceRef module, int template_id);

class Dialog : public Window {
 public:
  // A null module means the module current at construction (see ModuleScope). Template 0 has no
  // template: the dialog adds its controls itself in on_init_dialog.
  Dialog(ResourceRef module, int template_id);

  int template_id() const { return template_id_; }
  ResourceRef module() const { return module_; }

  // Runs the dialog through the host; returns its end code (IDCANCEL when the host had no one to
  // answer). The window is destroyed afterwards.
  int do_modal(Handle owner = 0);
  void end_dialog(int code);
  bool ended() const { return end_code_.has_value(); }
  int end_code() const { return end_code_.value_or(0); }
  // The owner do_modal was given.
  Handle modal_owner() const { return owner_; }

  // For hosts: creates the window with its controls and runs WM_INITDIALOG. Throws
  // std::out_of_range when the template is missing.
  void create_modal(Handle owner);

 protected:
  bool on_init_dialog() override;  // loads the data (update_data(false))
  virtual void on_ok();            // update_data(true), then end_dialog(IDOK)
  virtual void on_cancel();        // end_dialog(IDCANCEL)
  bool default_command(int id, unsigned code) override;

 private:
  ResourceRef module_;
  int template_id_;
  std::optional<int> end_code_;
  Handle owner_ = 0;
};

}  // namespace platform::ui
