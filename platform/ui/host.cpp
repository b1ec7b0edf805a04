/*
 * Keeps the process-wide host that answers message boxes, dialogs, file pickers and progress, and
 * supplies a fallback that answers them without a person. Calls such as message_box go through
 * host(), which first checks the calling thread and then picks the installed host or the fallback.
 * The installed pointer, the GUI thread id and the checks switch are shared atomics, while the
 * worker-job flag belongs to each thread. The fallback traces most requests and returns the
 * cancelling or least committing answer.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/trace.h"
#include "ui/dialog.h"
#include "ui/noninteractive_host.h"
#include "ui/print.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

namespace platform::ui {

namespace {

std::atomic<Host*> g_host{nullptr};

Host& default_host() {
  static NonInteractiveHost h;
  return h;
}

TraceChannel ui_channel() {
  static const TraceChannel c = trace_register("ui");
  return c;
}

std::string printable(std::string_view s) { return std::string(s); }

class QuietProgress : public Progress {
 public:
  void set_line(int line, std::string_view text) override {
    trace(ui_channel(), 3, "progress line %d: %s", line, printable(text).c_str());
  }
  void set_progress(uint64_t, uint64_t) override {}
  bool cancelled() override { return false; }
};

std::atomic<bool> g_thread_checks{
#ifdef NDEBUG
    false
#else
    true
#endif
};
std::atomic<std::thread::id> g_gui_thread{};
thread_local bool t_in_job = false;

// A job touched `what`: told to the installed host once per touch (not again while it answers).
void report_job_touch(const char* what) {
  // Per thread, because the host's answer may itself call host(), which lands here again while
  // t_in_job is still true; the flag stops that recursion.
  static thread_local bool reporting = false;
  if (reporting) return;
  reporting = true;
  // Reads the pointer directly, since host() would run the thread check again.
  Host* h = g_host.load();
  h ? h->touched_from_job(what) : default_host().touched_from_job(what);
  reporting = false;
}

}  // namespace

// Saves the earlier flag so that nested scopes unwind correctly; passing false suspends the job
// state until the scope ends.
WorkerJobScope::WorkerJobScope(bool on) : previous_(t_in_job) { t_in_job = on; }
WorkerJobScope::~WorkerJobScope() { t_in_job = previous_; }
bool in_worker_job() { return t_in_job; }

// With thread checks off this returns after the message, and the caller's touch goes ahead.
void Host::touched_from_job(const char* what) {
  std::fprintf(stderr, "ui: %s touched from a worker job\n", what);
  if (thread_checks()) std::abort();
}

void set_thread_checks(bool on) { g_thread_checks.store(on); }
bool thread_checks() { return g_thread_checks.load(); }
void set_gui_thread() { g_gui_thread.store(std::this_thread::get_id()); }

void check_gui_thread(const char* what) {
  // Comes before the switch below, so job touches are reported even with thread checks off, and
  // even on the GUI thread.
  if (t_in_job) report_job_touch(what);
  if (!g_thread_checks.load(std::memory_order_relaxed)) return;
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id gui{};
  // The first checked thread claims the empty slot. Later the exchange fails and loads the
  // recorded id into gui: if A claimed it, A matches and returns, while B falls through to the
  // abort.
  if (g_gui_thread.compare_exchange_strong(gui, self) || gui == self) return;
  std::fprintf(stderr, "ui: %s touched off the GUI thread\n", what);
  std::abort();
}

bool Host::show_modeless(PropertySheet& sheet) {
  trace(ui_channel(), 1, "modeless sheet \"%s\" not shown: no person to answer it", sheet.caption().c_str());
  return false;
}

void Host::end_modeless(PropertySheet& sheet) { sheet.close_modeless(); }

std::optional<std::string> Host::browse_folder(Handle owner, const std::string& title, const std::string& initial) {
  FileDialogRequest r;
  r.owner = owner;
  r.title = title;
  r.initial = initial;
  r.pick_folder = true;
  r.must_exist = true;
  return file_dialog(r);
}

Host& host() {
  check_gui_thread("the host");
  Host* h = g_host.load();
  return h ? *h : default_host();
}

// Null brings back the default host. Only the pointer is kept, so the host must outlive its
// installation.
void set_host(Host* h) { g_host.store(h); }

// Nested scopes must end in reverse order, or a destructor reinstalls the wrong host.
HostScope::HostScope(Host& h) : previous_(g_host.exchange(&h)) {}
HostScope::~HostScope() { g_host.store(previous_); }

int message_box(Handle owner, std::string_view text, std::string_view caption, unsigned mb) {
  return host().message_box(owner, text, caption, mb);
}

// ---- NonInteractiveHost ----

int NonInteractiveHost::do_nothing_answer(unsigned mb) {
  // The mask drops icon and default-button bits, so MB_YESNO | MB_ICONQUESTION still answers IDNO.
  switch (mb & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
  }
}

int NonInteractiveHost::message_box(Handle, std::string_view text, std::string_view caption, unsigned mb) {
  const int answer = do_nothing_answer(mb);
  trace(ui_channel(), 1, "message box \"%s\": %s (answered %d)", printable(caption).c_str(), printable(text).c_str(),
        answer);
  return answer;
}

// The dialog is never created here, so its WM_INITDIALOG handling does not run.
int NonInteractiveHost::run_modal(Dialog& dialog) {
  trace(ui_channel(), 1, "dialog %d cancelled: no person to answer it", dialog.template_id());
  return IDCANCEL;
}

int NonInteractiveHost::run_sheet(PropertySheet& sheet) {
  trace(ui_channel(), 1, "property sheet \"%s\" cancelled: no person to answer it", sheet.caption().c_str());
  return IDCANCEL;
}

std::optional<std::string> NonInteractiveHost::file_dialog(const FileDialogRequest& request) {
  trace(ui_channel(), 1, "file dialog \"%s\" cancelled", request.title.c_str());
  return std::nullopt;
}

std::unique_ptr<PrintDevice> NonInteractiveHost::print_dialog(Handle, bool) {
  trace(ui_channel(), 1, "print dialog cancelled");
  return nullptr;
}

unsigned NonInteractiveHost::track_popup(const Menu&, Point, Handle, unsigned, const Rect*) { return 0; }

std::unique_ptr<Progress> NonInteractiveHost::progress(std::string_view title, unsigned) {
  trace(ui_channel(), 2, "progress: %s", printable(title).c_str());
  return std::make_unique<QuietProgress>();
}

void NonInteractiveHost::show_help(ResourceRef, std::string_view topic, uint32_t help_id, Handle) {
  trace(ui_channel(), 2, "help %s#%u not shown", printable(topic).c_str(), help_id);
}

int NonInteractiveHost::text_width(std::string_view, std::string_view text) {
  // The first argument is ignored: a utf8_length of 5 gives 35 in any font.
  return static_cast<int>(utf8_length(text)) * 7;  // average character width of the dialog font
}

bool NonInteractiveHost::open_document(const std::string& path) {
  trace(ui_channel(), 1, "document %s not opened", path.c_str());
  return false;
}

}  // namespace platform::ui
