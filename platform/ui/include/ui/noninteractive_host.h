// The host of programs without a person (consoles, services): it answers every message box with
// the button that does nothing (No, Cancel, or OK when that is the only one), never Yes or Retry;
// cancels every dialog, sheet, file and print dialog and popup menu; and writes what it was shown
// to the trace channel "ui". Time is the system clock.
#pragma once

#include "ui/clock.h"
#include "ui/host.h"

namespace platform::ui {

class NonInteractiveHost : public Host {
 public:
  // The answer that does nothing for message-box style `mb`.
  static int do_nothing_answer(unsigned mb);

  int message_box(Handle owner, std::string_view text, std::string_view caption, unsigned mb) override;
  int run_modal(Dialog& dialog) override;
  int run_sheet(PropertySheet& sheet) override;
  std::optional<std::string> file_dialog(const FileDialogRequest& request) override;
  std::unique_ptr<PrintDevice> print_dialog(Handle owner, bool use_default_only) override;
  unsigned track_popup(const Menu& menu, Point screen, Handle owner, unsigned tpm, const Rect* exclude) override;
  std::unique_ptr<Progress> progress(std::string_view title, unsigned flags) override;
  void show_help(ResourceRef module, std::string_view topic, uint32_t help_id, Handle at) override;
  int text_width(std::string_view font, std::string_view text) override;
  bool open_document(const std::string& path) override;
  void wait_cursor(bool) override {}
  void beep() override {}
  Clock& clock() override { return clock_; }

 private:
  SystemClock clock_;
};

}  // namespace platform::ui
