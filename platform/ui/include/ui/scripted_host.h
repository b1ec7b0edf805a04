// The host of tests: every modal step must have been announced.
//
// A test queues expectations in the order the code under test will show them: a message box by
// (part of) its text or by its string id, a dialog by its template id, a sheet by its caption, a
// file or print dialog, a popup menu or a progress window, each with its answer (a button, a
// path, a command, or a function that works the dialog and ends it). A modal step that does not
// match the next expectation reports a failure carrying what was shown and answers as a person
// would who wants nothing done (so the code under test runs on and never waits); a progress
// window nobody announced is only recorded, as it waits for no one. Everything
// shown is kept in a transcript. Time is a VirtualClock that the test advances.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/clock.h"
#include "ui/host.h"

namespace platform::ui {

class ScriptedHost : public Host {
 public:
  using Failure = std::function<void(const std::string& what)>;
  using DialogScript = std::function<void(Dialog&)>;
  using SheetScript = std::function<void(PropertySheet&)>;

  // What was shown, in order.
  struct Shown {
    std::string kind;      // "message", "dialog", "sheet", "modeless", "file", "folder", "print", "popup", "progress",
                           // "help", "open"
    std::string text;      // message text, file dialog title, help topic, document path
    std::string caption;   // message caption, dialog or sheet title
    unsigned style = 0;    // message-box style or popup flags
    int template_id = 0;   // dialog template
    std::string controls;  // dialog controls' final state: "id=text;..." (checks as "id=[x]")
    int answer = 0;
  };

  // `on_failure` receives every failure (default: the test framework's failure of the test
  // linking this file).
  explicit ScriptedHost(Failure on_failure = {});
  // Reports expectations that were never met.
  ~ScriptedHost() override;

  ScriptedHost& expect_message(std::string text_part, int answer);
  ScriptedHost& expect_message_id(ResourceRef module, int string_id, int answer);
  ScriptedHost& expect_dialog(int template_id, DialogScript script);
  ScriptedHost& expect_dialog(int template_id, int button);  // clicks the button
  ScriptedHost& expect_sheet(std::string caption_part, SheetScript script);
  ScriptedHost& expect_file_dialog(std::optional<std::string> path);
  // The folder picker (browse_folder or a folder request), answered with `path` or Cancel.
  ScriptedHost& expect_folder(std::optional<std::string> path);
  ScriptedHost& expect_print(std::function<std::unique_ptr<PrintDevice>()> make_device);
  ScriptedHost& expect_popup(unsigned command);
  // A progress window whose Cancel is pressed at the `cancel_at`-th poll (0: never).
  ScriptedHost& expect_progress(std::string title_part, int cancel_at = 0);

  // Moves the virtual clock, firing due timers in order.
  void advance(int64_t ms) { clock_.advance(ms); }
  VirtualClock& virtual_clock() { return clock_; }
  const std::vector<Shown>& transcript() const { return transcript_; }
  size_t pending() const { return queue_.size(); }
  // Modeless sheets shown and not yet closed, by their window handles.
  std::vector<Handle> open_modeless() const;
  int beeps() const { return beeps_; }
  int wait_cursor_depth() const { return wait_depth_; }
  // What open_document answers (default true).
  bool document_opens = true;
  // Worker jobs run inline on their page's timer tick (false: on their own threads).
  bool workers_inline = true;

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
  bool show_modeless(PropertySheet& sheet) override;
  void end_modeless(PropertySheet& sheet) override;
  bool run_workers_inline() const override { return workers_inline; }
  // A job that touches the model or the host fails the test, inline as on its own thread.
  void touched_from_job(const char* what) override;
  void wait_cursor(bool on) override { wait_depth_ += on ? 1 : -1; }
  void beep() override { ++beeps_; }
  Clock& clock() override { return clock_; }

 private:
  enum class Step { Message, Dialog, Sheet, File, Folder, Print, Popup, Progress };
  struct Expectation {
    Step step = Step::Message;
    std::string text;             // message text part, sheet caption part, progress title part
    std::optional<int> string_id;
    ResourceRef module;
    int template_id = 0;
    int answer = 0;
    DialogScript dialog;
    SheetScript sheet;
    std::optional<std::string> path;
    std::function<std::unique_ptr<PrintDevice>()> make_device;
    std::string describe() const;
  };

  // Takes the next expectation when it is of `step` and `matches`; otherwise reports `shown`.
  std::optional<Expectation> take(Step step, const std::function<bool(const Expectation&)>& matches,
                                  const std::string& shown);
  void fail(const std::string& what);

  Failure on_failure_;
  std::deque<Expectation> queue_;
  std::vector<Shown> transcript_;
  VirtualClock clock_;
  int beeps_ = 0;
  int wait_depth_ = 0;
  std::vector<Handle> modeless_;
};

// The thread rule's checks on for one scope, this thread the GUI thread; the setting before it
// comes back afterwards.
class ThreadChecksScope {
 public:
  ThreadChecksScope() : was_(thread_checks()) {
    set_thread_checks(true);
    set_gui_thread();
  }
  ~ThreadChecksScope() { set_thread_checks(was_); }
  ThreadChecksScope(const ThreadChecksScope&) = delete;
  ThreadChecksScope& operator=(const ThreadChecksScope&) = delete;

 private:
  bool was_;
};

}  // namespace platform::ui
