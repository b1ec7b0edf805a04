// The host for programs with a person: message boxes, modal dialogs, sheets and file dialogs are
// drawn with Qt Widgets and run with a nested event loop, so the model's synchronous calls return
// only when the person has answered; printing goes through the print dialog (or, with
// OSTIVA_PRINT_TO set, into that PDF file), popup menus are tracked with Qt, and progress windows
// are shown application-modal while the caller works (each call on them lets Qt draw the window
// and see its Cancel). Help behaves as in the non-interactive host; documents and addresses go
// to the browser program (`FRV_BROWSER`, else xdg-open). Needs a qtui::Application.
// Its clock is real time whose window timers fire from Qt's event loop (modal loops included),
// after which what they changed is drawn. Widgets are made on the GUI thread alone: a box or
// dialog asked for from another thread is refused (fatal with thread checks on) and answered as
// the non-interactive host answers it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/noninteractive_host.h"

namespace platform::qtui {

class QtClock;

class QtHost : public ui::NonInteractiveHost {
 public:
  QtHost();
  ~QtHost() override;
  int message_box(ui::Handle owner, std::string_view text, std::string_view caption, unsigned mb) override;
  int run_modal(ui::Dialog& dialog) override;
  int run_sheet(ui::PropertySheet& sheet) override;
  bool show_modeless(ui::PropertySheet& sheet) override;
  void end_modeless(ui::PropertySheet& sheet) override;
  std::optional<std::string> file_dialog(const ui::FileDialogRequest& request) override;
  std::unique_ptr<ui::PrintDevice> print_dialog(ui::Handle owner, bool use_default_only) override;
  unsigned track_popup(const ui::Menu& menu, ui::Point screen, ui::Handle owner, unsigned tpm,
                       const ui::Rect* exclude) override;
  std::unique_ptr<ui::Progress> progress(std::string_view title, unsigned flags) override;
  int text_width(std::string_view font, std::string_view text) override;
  void wait_cursor(bool on) override;
  void beep() override;
  // Starts the browser program (`FRV_BROWSER`, else xdg-open) with `path`; false when it cannot.
  bool open_document(const std::string& path) override;
  ui::Clock& clock() override;

 private:
  std::unique_ptr<QtClock> clock_;
  std::vector<int> browsers_;  // started, not yet collected
};

// The host of a run that draws its window into a picture and ends (zltbrowser --screenshot): it
// never waits. Each message box, dialog, sheet, file or print dialog and popup menu is drawn
// (a Frame shown these modals paints them over its picture and lists them in its JSON), written
// to standard error, and answered at once: a message box with its default button (a box shown
// again with the same caption and text, as a retry loop does, with the button that does
// nothing); everything else is cancelled as the non-interactive host cancels it.
class ScreenshotHost : public QtHost {
 public:
  struct Shown {
    std::string kind;  // "message", "dialog", "sheet", "file", "print", "menu"
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;
    std::string answer;  // the button pressed
    bool error = false;  // a message box with the error icon
  };
  ScreenshotHost();
  ~ScreenshotHost() override;

  int message_box(ui::Handle owner, std::string_view text, std::string_view caption, unsigned mb) override;
  int run_modal(ui::Dialog& dialog) override;
  int run_sheet(ui::PropertySheet& sheet) override;
  std::optional<std::string> file_dialog(const ui::FileDialogRequest& request) override;
  std::unique_ptr<ui::PrintDevice> print_dialog(ui::Handle owner, bool use_default_only) override;
  unsigned track_popup(const ui::Menu& menu, ui::Point screen, ui::Handle owner, unsigned tpm,
                       const ui::Rect* exclude) override;
  // A picture run opens nothing.
  bool open_document(const std::string& path) override { return ui::NonInteractiveHost::open_document(path); }

  // What was shown, in order.
  const std::vector<Shown>& shown() const { return shown_; }

  struct Pictures;  // the drawn modals, known only to the drawing

 private:
  friend class Frame;
  void record(Shown shown);
  std::vector<Shown> shown_;
  std::unique_ptr<Pictures> pictures_;
};

}  // namespace platform::qtui
