// The seam between the window model and a person: the Host and the Clock.
//
// Everything that waits for a person (message boxes, modal dialogs and sheets, file and print
// dialogs, popup menus, progress, help) is a call on the process's Host. Programs with a person
// install the drawing host; programs without one keep the default NonInteractiveHost; tests install
// a ScriptedHost that fails on any modal step it was not told to expect. Time (timers, sleeps,
// polling, wall time) goes through the Host's Clock, so tests run on virtual time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/types.h"

namespace platform::ui {

class Window;
class Dialog;
class PropertySheet;
class PrintDevice;
class Menu;

struct FileDialogRequest {
  bool save = false;
  Handle owner = 0;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // (description, pattern "*.zip;*.bak")
  int filter_index = 1;                                       // one-based, as the dialogs count
  std::string default_ext;
  std::string initial;  // initial directory or file name
  bool must_exist = false;
  bool path_must_exist = false;
  bool overwrite_prompt = false;
  // Chooses an existing folder instead of a file (filters and extension unused).
  bool pick_folder = false;
};

// A modal progress window without a bar of time (save, reset); Cancel is polled.
class Progress {
 public:
  virtual void set_line(int line, std::string_view text) = 0;
  virtual void set_progress(uint64_t done, uint64_t total) = 0;
  virtual bool cancelled() = 0;
  virtual ~Progress() = default;
};

// Time of the process. `now_ms` is steady; `wall_time` is UTC seconds.
class Clock {
 public:
  virtual int64_t now_ms() = 0;
  virtual uint32_t wall_time() = 0;
  // Waits `ms`, firing the timers that fall due meanwhile (a drawing host also pumps events).
  virtual void sleep(int ms) = 0;
  // Starts or restarts timer `id` of `window` with period `ms` (>= 1); it delivers WM_TIMER to
  // the window until killed or until the window is destroyed.
  virtual void set_timer(Window& window, unsigned id, int ms) = 0;
  virtual void kill_timer(Window& window, unsigned id) = 0;
  virtual ~Clock() = default;
};

class Host {
 public:
  // Shows a message box; returns the pressed button (IDOK, IDCANCEL, IDYES, ...).
  virtual int message_box(Handle owner, std::string_view text, std::string_view caption, unsigned mb) = 0;
  // Runs a modal dialog until it ends; returns its end code.
  virtual int run_modal(Dialog& dialog) = 0;
  // Runs a property sheet or wizard until it ends; returns IDOK, IDCANCEL or ID_WIZFINISH.
  virtual int run_sheet(PropertySheet& sheet) = 0;
  // File open or save dialog; the chosen path, or nothing on Cancel.
  virtual std::optional<std::string> file_dialog(const FileDialogRequest& request) = 0;
  // Print dialog (or the default printer when `use_default_only`); null on Cancel.
  virtual std::unique_ptr<PrintDevice> print_dialog(Handle owner, bool use_default_only) = 0;
  // Tracks a popup menu; returns the chosen command, 0 when none was chosen.
  virtual unsigned track_popup(const Menu& menu, Point screen, Handle owner, unsigned tpm,
                               const Rect* exclude) = 0;
  virtual std::unique_ptr<Progress> progress(std::string_view title, unsigned flags) = 0;
  // Shows help topic `topic` (a file of `module`'s help) at `help_id` for window `at`.
  virtual void show_help(ResourceRef module, std::string_view topic, uint32_t help_id, Handle at) = 0;
  // Width in pixels of `text` in `font` (list columns, printing).
  virtual int text_width(std::string_view font, std::string_view text) = 0;
  // Opens a document with the program the desktop associates with it; false when none could.
  virtual bool open_document(const std::string& path) = 0;
  virtual void wait_cursor(bool on) = 0;
  virtual void beep() = 0;
  virtual Clock& clock() = 0;
  // Shows a modeless sheet (created with create_sheet) and returns at once; false when it could
  // not be shown. The default has no one to show it to.
  virtual bool show_modeless(PropertySheet& sheet);
  // A modeless sheet has ended: the host lets go of what it drew and closes the sheet
  // (PropertySheet::close_modeless, which deletes it). The default only closes it.
  virtual void end_modeless(PropertySheet& sheet);
  // Folder picker: the chosen folder, or nothing on Cancel. The default asks file_dialog with a
  // folder request.
  virtual std::optional<std::string> browse_folder(Handle owner, const std::string& title, const std::string& initial);
  // Whether worker jobs run inline on the GUI thread's timer tick instead of their own thread
  // (tests, which drive them by virtual time).
  virtual bool run_workers_inline() const { return false; }
  // A worker job touched the window model or the host (`what`). On a thread of its own that
  // would race the GUI thread; inline (test hosts) it is refused all the same, so that a test
  // fails where a person's program would. The default prints what and aborts when thread checks
  // are on.
  virtual void touched_from_job(const char* what);
  virtual ~Host() = default;
};

// The process's host; the default is a NonInteractiveHost with the system clock.
Host& host();
// Installs `h` (not owned; null restores the default). The caller keeps it alive while installed.
void set_host(Host* h);

// Installs a host for one scope and restores the previous one afterwards.
class HostScope {
 public:
  explicit HostScope(Host& h);
  ~HostScope();
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  Host* previous_;
};

// Wait cursor for one scope.
class WaitCursor {
 public:
  WaitCursor() { host().wait_cursor(true); }
  ~WaitCursor() { host().wait_cursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The thread rule: the window model and the host belong to the GUI thread; worker threads hand
// their questions to it (ferovan/worker.h). With checks on (debug builds, or turned on), touching
// a window, a control or the host from another thread prints what was touched and aborts. The
// GUI thread is the first thread that touches the model, or the one set_gui_thread names.
void set_thread_checks(bool on);
bool thread_checks();
void set_gui_thread();
void check_gui_thread(const char* what);

// Marks this thread as running a worker job for one scope (an inline job on the GUI thread, or
// a job's own thread): touching the model or the host meanwhile is reported through
// Host::touched_from_job. `on` false lifts the mark for one scope (the worker's own question).
class WorkerJobScope {
 public:
  explicit WorkerJobScope(bool on = true);
  ~WorkerJobScope();
  WorkerJobScope(const WorkerJobScope&) = delete;
  WorkerJobScope& operator=(const WorkerJobScope&) = delete;

 private:
  bool previous_;
};
bool in_worker_job();

// Short-hands over the installed host.
int message_box(Handle owner, std::string_view text, std::string_view caption, unsigned mb);
inline Clock& clock() { return host().clock(); }

}  // namespace platform::ui
