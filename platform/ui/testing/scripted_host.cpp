/*
 * Plays the user's part in tests. The expect_ methods queue Expectations, and each box, dialog or
 * picker the program then raises goes through take(), which hands over the front one if it fits,
 * so expectations must be queued in the order things are shown. The matched Expectation supplies
 * the answer or a script that drives the real window. What fits nothing is reported through
 * on_failure_ and answered as declined, so the program keeps running. Whatever was shown lands in
 * transcript_, and expectations still queued when the host is destroyed are failures too.
 */
#include "ui/scripted_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/dialog.h"
#include "ui/noninteractive_host.h"
#include "ui/print.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace platform::ui {

namespace {

// Joins the controls as "id=value" in control_ids() order: a ticked box 5 and an edit field 7
// holding "abc" give "5=[x];7=abc".
std::string control_state(const Window& w) {
  std::string out;
  for (int id : w.control_ids()) {
    const Control& c = w.ctl(id);
    if (!out.empty()) out += ";";
    out += std::to_string(id) + "=";
    switch (c.kind()) {
      case Kind::Check:
      // 1 is ticked and 2 is the third state; any other value reads as unticked.
      case Kind::Radio: out += c.check == 1 ? "[x]" : c.check == 2 ? "[-]" : "[ ]"; break;
      case Kind::DropList: out += w.text(id); break;
      case Kind::IpAddress:
        out += c.ip_blank ? std::string("blank")
                          : std::to_string(c.ip[0]) + "." + std::to_string(c.ip[1]) + "." + std::to_string(c.ip[2]) +
                                "." + std::to_string(c.ip[3]);
        break;
      case Kind::DateTime: out += "@" + std::to_string(c.datetime); break;
      case Kind::Tab: out += "#" + std::to_string(c.cur_sel); break;
      case Kind::UpDown: out += std::to_string(w.get_pos(id)); break;
      case Kind::ListBox: {
        std::string sel;
        for (int i : w.selected_items(id)) sel += (sel.empty() ? "" : ",") + c.items[static_cast<size_t>(i)].text;
        out += "{" + sel + "}";
        break;
      }
      default: out += c.text;
    }
  }
  return out;
}

class ScriptedProgress : public Progress {
 public:
  explicit ScriptedProgress(int cancel_at) : cancel_at_(cancel_at) {}
  void set_line(int, std::string_view) override {}
  void set_progress(uint64_t, uint64_t) override {}
  // With cancel_at_ 3 the first two polls return false, the third and later ones true. At 0 or
  // below the && stops before counting, so it never cancels.
  bool cancelled() override { return cancel_at_ > 0 && ++polls_ >= cancel_at_; }

 private:
  int cancel_at_;
  int polls_ = 0;
};

}  // namespace

std::string ScriptedHost::Expectation::describe() const {
  switch (step) {
    case Step::Message:
      // A string id wins over text, the same precedence the match in message_box() uses.
      return string_id ? "message box with string " + std::to_string(*string_id) : "message box containing \"" + text + "\"";
    case Step::Dialog: return "dialog " + std::to_string(template_id);
    case Step::Sheet: return "property sheet \"" + text + "\"";
    case Step::File: return "file dialog";
    case Step::Folder: return "folder picker";
    case Step::Print: return "print dialog";
    case Step::Popup: return "popup menu";
    case Step::Progress: return "progress \"" + text + "\"";
  }
  return "?";
}

void ScriptedHost::touched_from_job(const char* what) {
  fail(std::string(what) + " touched from a worker job: a job's questions go through its WorkerContext");
}

ScriptedHost::ScriptedHost(Failure on_failure) : on_failure_(std::move(on_failure)) {
  // Replacing an empty callback here lets fail() call on_failure_ without checking; calling an
  // empty std::function would throw. ADD_FAILURE marks the test failed but lets it run on.
  if (!on_failure_) on_failure_ = [](const std::string& what) { ADD_FAILURE() << what; };
}

ScriptedHost::~ScriptedHost() {
  // The callback runs during destruction, so whatever it captures must outlive the host.
  for (const auto& e : queue_) fail("expected " + e.describe() + ", but it was never shown");
  // Modeless sheets still open go with the host, as they would with the program.
  const std::vector<Handle> open = open_modeless();
  for (Handle h : open) {
    // The cast yields null for a window that is no PropertySheet, and such a handle is passed
    // over.
    if (auto* s = dynamic_cast<PropertySheet*>(Window::from_handle(h))) s->close_modeless();
  }
}

// modeless_ loses entries only in end_modeless(), so a sheet whose window went away by another
// route is still listed there; is_window() filters it out.
std::vector<Handle> ScriptedHost::open_modeless() const {
  std::vector<Handle> out;
  for (Handle h : modeless_) {
    if (is_window(h)) out.push_back(h);
  }
  return out;
}

// Takes no expectation and runs no script: the sheet stays open, and the test reaches it through
// open_modeless().
bool ScriptedHost::show_modeless(PropertySheet& sheet) {
  sheet.create_sheet(sheet.modal_owner());
  modeless_.push_back(sheet.handle());
  transcript_.push_back(Shown{"modeless", {}, sheet.title(), 0, 0, {}, 0});
  return true;
}

void ScriptedHost::end_modeless(PropertySheet& sheet) {
  // Handle, title and end code are read before close_modeless(), so the record doesn't depend on
  // what closing leaves behind.
  const Handle h = sheet.handle();
  modeless_.erase(std::remove(modeless_.begin(), modeless_.end(), h), modeless_.end());
  transcript_.push_back(Shown{"modeless", "closed", sheet.title(), 0, 0, {}, sheet.end_code()});
  sheet.close_modeless();
}

void ScriptedHost::fail(const std::string& what) { on_failure_(what); }

// Looks only at the front of the queue, never further. On a mismatch the front stays: with dialog
// 10 queued before a message, an early message fails, and dialog 10 is still awaited next. The
// step is compared first, so `matches` sees only expectations of its own kind.
std::optional<ScriptedHost::Expectation> ScriptedHost::take(Step step,
                                                            const std::function<bool(const Expectation&)>& matches,
                                                            const std::string& shown) {
  if (!queue_.empty() && queue_.front().step == step && matches(queue_.front())) {
    Expectation e = std::move(queue_.front());
    queue_.pop_front();
    return e;
  }
  // Progress may appear unannounced. An announced one still holds its place, though: until it is
  // shown, it blocks everything queued behind it.
  if (step != Step::Progress) {
    fail("unexpected " + shown + (queue_.empty() ? std::string(" (nothing expected)") : "; expected " + queue_.front().describe()));
  }
  return std::nullopt;
}

// Matches any box whose text contains text_part; the answer is returned as given, without a check
// against the box's buttons.
ScriptedHost& ScriptedHost::expect_message(std::string text_part, int answer) {
  Expectation e;
  e.step = Step::Message;
  e.text = std::move(text_part);
  e.answer = answer;
  queue_.push_back(std::move(e));
  return *this;
}

// The string is loaded when the box is shown and must equal the whole text, not just part of it.
ScriptedHost& ScriptedHost::expect_message_id(ResourceRef module, int string_id, int answer) {
  Expectation e;
  e.step = Step::Message;
  e.module = module;
  e.string_id = string_id;
  e.answer = answer;
  queue_.push_back(std::move(e));
  return *this;
}

// The script has to end the dialog; run_modal() reports one left open. With an empty script the
// dialog is simply cancelled.
ScriptedHost& ScriptedHost::expect_dialog(int template_id, DialogScript script) {
  Expectation e;
  e.step = Step::Dialog;
  e.template_id = template_id;
  e.dialog = std::move(script);
  queue_.push_back(std::move(e));
  return *this;
}

ScriptedHost& ScriptedHost::expect_dialog(int template_id, int button) {
  // The button is captured by value because the script runs long after this call returns.
  return expect_dialog(template_id, [button](Dialog& d) {
    if (d.find(button)) {
      d.click(button);
    } else {
      // A command can be valid without a control of that id, as IDCANCEL is when Esc is pressed,
      // so the notification is sent directly.
      d.send_message(WM_COMMAND, make_wparam(static_cast<unsigned>(button), BN_CLICKED));
    }
  });
}

ScriptedHost& ScriptedHost::expect_sheet(std::string caption_part, SheetScript script) {
  Expectation e;
  e.step = Step::Sheet;
  e.text = std::move(caption_part);
  e.sheet = std::move(script);
  queue_.push_back(std::move(e));
  return *this;
}

// No path means the user cancels. Open and save requests both match.
ScriptedHost& ScriptedHost::expect_file_dialog(std::optional<std::string> path) {
  Expectation e;
  e.step = Step::File;
  e.path = std::move(path);
  queue_.push_back(std::move(e));
  return *this;
}

ScriptedHost& ScriptedHost::expect_folder(std::optional<std::string> path) {
  Expectation e;
  e.step = Step::Folder;
  e.path = std::move(path);
  queue_.push_back(std::move(e));
  return *this;
}

// The factory is called only when the dialog is shown; an empty one, or one returning null, counts
// as cancelling.
ScriptedHost& ScriptedHost::expect_print(std::function<std::unique_ptr<PrintDevice>()> make_device) {
  Expectation e;
  e.step = Step::Print;
  e.make_device = std::move(make_device);
  queue_.push_back(std::move(e));
  return *this;
}

ScriptedHost& ScriptedHost::expect_popup(unsigned command) {
  Expectation e;
  e.step = Step::Popup;
  // The command travels in the int answer and is cast back in track_popup().
  e.answer = static_cast<int>(command);
  queue_.push_back(std::move(e));
  return *this;
}

ScriptedHost& ScriptedHost::expect_progress(std::string title_part, int cancel_at) {
  Expectation e;
  e.step = Step::Progress;
  e.text = std::move(title_part);
  // The answer field carries the poll at which to cancel; 0 lets the work finish.
  e.answer = cancel_at;
  queue_.push_back(std::move(e));
  return *this;
}

int ScriptedHost::message_box(Handle, std::string_view text, std::string_view caption, unsigned mb) {
  const std::string t(text);
  auto e = take(
      Step::Message,
      [&](const Expectation& x) {
        if (x.step != Step::Message) return false;
        if (x.string_id) return t == load_string(x.module, *x.string_id);
        return t.find(x.text) != std::string::npos;
      },
      "message box \"" + t + "\" (caption \"" + std::string(caption) + "\")");
  // An unexpected box gets the answer NonInteractiveHost picks for these mb flags.
  const int answer = e ? e->answer : NonInteractiveHost::do_nothing_answer(mb);
  transcript_.push_back(Shown{"message", t, std::string(caption), mb, 0, {}, answer});
  return answer;
}

int ScriptedHost::run_modal(Dialog& dialog) {
  dialog.create_modal(dialog.modal_owner());
  // Built after creation, so the controls exist, and before the script, so a mismatch reports the
  // dialog as it first appeared.
  const std::string shown = "dialog " + std::to_string(dialog.template_id()) + " \"" + dialog.title() + "\" [" +
                            control_state(dialog) + "]";
  auto e = take(
      Step::Dialog, [&](const Expectation& x) { return x.step == Step::Dialog && x.template_id == dialog.template_id(); },
      shown);
  if (e && e->dialog) {
    // The expectation has already left the queue, so a box raised from inside the script matches
    // the next one. Its transcript entry also comes before this dialog's.
    e->dialog(dialog);
    if (!dialog.ended()) fail("dialog " + std::to_string(dialog.template_id()) + " stayed open after its script [" + control_state(dialog) + "]");
  }
  // Reached still open when unexpected, without a script or left open by it; ending it here gives
  // the caller a definite end code.
  if (!dialog.ended()) dialog.end_dialog(IDCANCEL);
  // The controls are read after the dialog has ended, so the transcript holds the state the script
  // left.
  transcript_.push_back(Shown{"dialog", {}, dialog.title(), 0, dialog.template_id(), control_state(dialog), dialog.end_code()});
  return dialog.end_code();
}

int ScriptedHost::run_sheet(PropertySheet& sheet) {
  sheet.create_sheet(sheet.modal_owner());
  auto e = take(
      Step::Sheet,
      [&](const Expectation& x) { return x.step == Step::Sheet && sheet.title().find(x.text) != std::string::npos; },
      "property sheet \"" + sheet.title() + "\"");
  if (e && e->sheet) {
    e->sheet(sheet);
    if (!sheet.ended()) fail("property sheet \"" + sheet.title() + "\" stayed open after its script");
  }
  // Leaves by the sheet's Cancel button, so the end code is the one that press produces.
  if (!sheet.ended()) sheet.press(SheetButton::Cancel);
  transcript_.push_back(Shown{"sheet", {}, sheet.title(), 0, 0, {}, sheet.end_code()});
  return sheet.end_code();
}

std::optional<std::string> ScriptedHost::file_dialog(const FileDialogRequest& request) {
  const Step step = request.pick_folder ? Step::Folder : Step::File;
  auto e = take(step, [step](const Expectation& x) { return x.step == step; },
                request.pick_folder ? "folder picker \"" + request.title + "\""
                                    : std::string(request.save ? "save" : "open") + " file dialog \"" + request.title + "\"");
  std::optional<std::string> path = e ? e->path : std::nullopt;
  // The text slot holds the request's title, the caption slot the chosen path (empty on cancel),
  // and the flags slot 1 for saving.
  transcript_.push_back(Shown{request.pick_folder ? "folder" : "file", request.title, path.value_or(""), request.save ? 1u : 0u, 0, {}, path ? IDOK : IDCANCEL});
  return path;
}

std::unique_ptr<PrintDevice> ScriptedHost::print_dialog(Handle, bool use_default_only) {
  // A request for the default printer uses up a print expectation just as a shown dialog does.
  auto e = take(Step::Print, [](const Expectation& x) { return x.step == Step::Print; },
                use_default_only ? "default printer request" : "print dialog");
  auto device = (e && e->make_device) ? e->make_device() : nullptr;
  transcript_.push_back(Shown{"print", {}, {}, use_default_only ? 1u : 0u, 0, {}, device ? IDOK : IDCANCEL});
  return device;
}

unsigned ScriptedHost::track_popup(const Menu&, Point, Handle, unsigned tpm, const Rect*) {
  auto e = take(Step::Popup, [](const Expectation& x) { return x.step == Step::Popup; }, "popup menu");
  // 0 means that no command was chosen.
  const unsigned cmd = e ? static_cast<unsigned>(e->answer) : 0;
  transcript_.push_back(Shown{"popup", {}, {}, tpm, 0, {}, static_cast<int>(cmd)});
  return cmd;
}

std::unique_ptr<Progress> ScriptedHost::progress(std::string_view title, unsigned flags) {
  const std::string t(title);
  auto e = take(
      Step::Progress,
      [&](const Expectation& x) { return x.step == Step::Progress && t.find(x.text) != std::string::npos; }, "progress");
  transcript_.push_back(Shown{"progress", t, {}, flags, 0, {}, 0});
  // Unannounced progress gets 0 and so is never cancelled.
  return std::make_unique<ScriptedProgress>(e ? e->answer : 0);
}

void ScriptedHost::show_help(ResourceRef, std::string_view topic, uint32_t help_id, Handle) {
  transcript_.push_back(Shown{"help", std::string(topic), {}, 0, static_cast<int>(help_id), {}, 0});
}

// A fixed 7 per character, whatever the font: "abcd" is 28 wide on every machine.
int ScriptedHost::text_width(std::string_view, std::string_view text) { return static_cast<int>(utf8_length(text)) * 7; }

// Opens nothing; the test sets document_opens to choose the result.
bool ScriptedHost::open_document(const std::string& path) {
  transcript_.push_back(Shown{"open", path, {}, 0, 0, {}, document_opens ? 1 : 0});
  return document_opens;
}

}  // namespace platform::ui
