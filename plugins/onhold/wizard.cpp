// The announcement-text install wizard: welcome, file name, transfer and completion. The
// transfer copies one G.726 file into the folders the music-on-hold settings name for
// announcement texts 1 and 2; it runs on the worker runner, so its questions and errors are
// shown on the wizard's thread.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/wizard.h"
#include "frvonhold_res.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/transfer.h"
#include "frvtools/zip_transfer.h"
#include "onhold.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvonhold {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_OK;
using frvtools::check_call;

// Takes the user through choosing a local file and copies it into one or two folders on the
// system. AnstextInstall checks that there is a system and that it is online, then
// RunAnstextWizard runs the sheet and turns its state into an outcome. The pages share one
// SheetState by reference: the path page stores the file, the transfer page reads it and notes
// failure or cancellation, and the completion page picks its text from that. The copying runs on a
// worker thread, so its results reach the page through members guarded by a mutex, and progress
// and cancellation go through the sink.
const ui::ModuleResources& module_resources() { return frvonhold_resources(); }

platform::TraceChannel trace_channel() {
  // Registered once, on the first call; the initialisation of a local static is thread-safe, which
  // matters because the worker traces too.
  static const platform::TraceChannel channel = platform::trace_register("frvonhold");
  return channel;
}

namespace {

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
std::string Str(int id) { return ui::load_string(Res(), id); }
std::string Format(int id, const std::string& insert) {
  char text[1024] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, insert);
  return text;
}

// Owned by the sheet. The two flags are only ever set, never cleared, so a failure noted once
// lasts until the outcome is read.
struct SheetState {
  std::string file;
  bool error = false, cancelled = false;
};

// Accepts a file name only if something exists under it. Whether the file has content is left to
// the transfer.
class PathPage final : public Ferovan::WizardFileStep {
 public:
  explicit PathPage(SheetState& s)
      : WizardFileStep(Res(), IDD_PATH, IDS_CAPTION, 115, 116, IDC_FILE, IDC_BROWSE, s.file), s_(s) {}

 protected:
  std::optional<ui::FileDialogRequest> BrowseRequest() override {
    char buffer[200] = {};
    if (com::FAILED(FrvGet726Filter(buffer, sizeof buffer))) return std::nullopt;
    ui::FileDialogRequest request;
    request.owner = sheet()->handle();
    const std::string name = buffer;
    // The buffer holds two strings one after the other, each ended by a zero: the name and then
    // the pattern. With a name of 10 characters the pattern starts at offset 11.
    request.filters = {{name, std::string(buffer + name.size() + 1)}};
    request.default_ext = "726";
    request.must_exist = request.path_must_exist = true;
    return request;
  }
  int on_wizard_next() override {
    const std::string file = FileName();
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) {
      ui::message_box(sheet()->handle(), Format(IDS_NO_FILE, file), Str(IDS_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
      // Keeps the wizard on this page after the message.
      return -1;
    }
    // Stored before the wizard moves on, because the transfer page builds its first line from it.
    s_.file = file;
    return WizardFileStep::on_wizard_next();
  }

 private:
  SheetState& s_;
};

// `folder` and `name` with one "/" between them, every backslash turned into "/".
std::string Join(const std::string& folder, const std::string& name) {
  // Folder "/moh\a" and name "x.726" give "/moh/a/x.726". An empty folder gives the name alone,
  // without a leading slash.
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

vs_path_t PathRecord(const std::string& path) {
  vs_path_t p{};
  // Copies at most one byte less than the array holds, so the zeroed record keeps its terminator.
  // Longer text is cut, which is why Transfer checks the length of the target first.
  std::memcpy(p.path, path.data(), std::min(path.size(), sizeof p.path - 1));
  return p;
}

// Work and Transfer run on the worker's thread, the dialog methods on the wizard's. failed_ and
// declined_ carry the result across under mutex_, and no control may be touched from the worker.
class TransferPage final : public Ferovan::WizardProgressStep {
 public:
  explicit TransferPage(SheetState& s)
      : WizardProgressStep(Res(), IDD_TRANSFER, IDS_CAPTION, 118, 119, Ferovan::ProgressCancel::StopJob), s_(s) {}
  bool on_init_dialog() override {
    WizardProgressStep::on_init_dialog();
    set_text(IDC_FIRST_LINE, Format(IDS_COPYING, s_.file));
    set_range(IDC_PROGRESS, 0, 100);
    return true;
  }

 protected:
  bool Prepare() override {
    failed_ = false;
    // The texts of the job's question, made here on the wizard's thread.
    ask_text_ = Str(IDS_OVERWRITE);
    ask_caption_ = Str(IDS_OVERWRITE_CAPTION);
    return true;
  }
  bool Work(Ferovan::WorkerContext& w) override {
    Transfer(w);
    // True even when the copy failed; the failure travels in failed_ instead.
    return true;
  }
  void ShowProgress() override {
    const Ferovan::WizardProgressSink::Reading now = sink_->Take();
    // This total empties the bar and disables it. A total of 0 leaves the bar alone, which also
    // avoids a division by zero. Otherwise 512 of 2048 gives 25; the double keeps the product from
    // overflowing 32 bits.
    if (now.total == 0xFFFFFFFFu) {
      set_pos(IDC_PROGRESS, 0);
      enable(IDC_PROGRESS, false);
    } else if (now.total) {
      set_pos(IDC_PROGRESS, static_cast<int>(static_cast<double>(now.current) / now.total * 100));
    }
  }
  // Cancel stops a running transfer at its next report; the wizard stays open.
  void OnStop() override { sink_->Cancel(); }
  unsigned Ended(bool failed) override {
    // Must come before Done, which reads the flag. Next is enabled after a failure as well, so the
    // user gets to the completion page.
    if (failed) Fail();
    Done();
    return ui::PSWIZB_NEXT;
  }

 private:
  void Fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
  }
  bool Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }

  // On the worker's thread.
  void Transfer(Ferovan::WorkerContext& w) {
    struct stat st{};
    // Checked again because the file can disappear after the path page accepted it.
    const bool readable = ::stat(s_.file.c_str(), &st) == 0;
    if (!readable || st.st_size == 0) Fail();
    sink_->Set(0, readable ? static_cast<uint32_t>(st.st_size) : 0);
    bool declined = false;
    try {
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      vs_musiconhold_t* record = nullptr;
      const HRESULT hr = t->musiconhold_get(&record);
      const vs_musiconhold_t moh = record ? *record : vs_musiconhold_t{};
      // Copied and freed before the result is checked, since check_call leaves by an exception and
      // the record would leak. A null record gives empty folder names, which the loop skips.
      com::CoTaskMemFree(record);
      check_call(hr);
      // The length is bounded by the array, so a name that fills it without a terminator is still
      // read correctly.
      const std::string dir1(moh.dir1.path, strnlen(moh.dir1.path, sizeof moh.dir1.path)),
          dir2(moh.dir2.path, strnlen(moh.dir2.path, sizeof moh.dir2.path));
      auto exists = [&](const std::string& p) {
        vs_path_t r = PathRecord(p);
        const HRESULT there = t->fsitem_exists(r.path);
        check_call(there);
        // A failing call throws above, so an answer other than S_OK here means the path is not
        // there.
        return there == S_OK;
      };
      const size_t slash = s_.file.find_last_of('/');
      const std::string local_name = slash == std::string::npos ? s_.file : s_.file.substr(slash + 1);
      // the second folder only when it is another one
      const std::vector<std::string> folders = dir2 == dir1 ? std::vector<std::string>{dir1} : std::vector<std::string>{dir1, dir2};
      for (const std::string& dir : folders) {
        if (dir.empty()) continue;
        if (!exists(dir)) {
          // "/moh/new" is split into parent "/moh/" and name "new". Without a separator the parent
          // is empty and the whole text is the name. Only this last level is created.
          const size_t cut = dir.find_last_of("/\\");
          vs_path_t parent = PathRecord(cut == std::string::npos ? std::string() : dir.substr(0, cut + 1));
          vs_fsiteminfo_t folder{};
          folder.attr = 0x4000;
          const std::string name = cut == std::string::npos ? dir : dir.substr(cut + 1);
          std::memcpy(folder.name, name.data(), std::min(name.size(), sizeof folder.name - 1));
          vs_fsiteminfo_t* made = nullptr;
          const HRESULT created = t->fsitem_create(parent.path, &folder, &made);
          // Freed before the check for the same reason as the settings record.
          com::CoTaskMemFree(made);
          check_call(created);
        }
        const std::string target_text = Join(dir, local_name);
        // A length equal to the array is already too long, as the last byte is needed for the
        // terminator.
        if (target_text.size() >= sizeof(vs_path_t::path)) {
          Fail();  // a path the system cannot hold is refused, never cut
          break;
        }
        // The question is asked only when the target exists. One No ends the loop, but a copy
        // already made in the first folder stays.
        if (exists(target_text) && w.Ask(ask_text_, ask_caption_, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
          declined = true;
        // Also stops here for a file found unreadable or empty at the start, before anything is
        // uploaded.
        if (declined || Failed()) break;
        vs_path_t target = PathRecord(target_text);
        const HRESULT sent = FrvUploadUnshown(s_.file.c_str(), &target, t, sink_.get());
        // Removes what an unfinished upload left on the system. This includes a stopped one, which
        // is not S_OK but need not be a failure code.
        if (sent != S_OK && exists(target_text)) check_call(t->fsitem_remove(target.path));
        // Only a failure code counts as an error; a user's cancel is recognised later through the
        // sink.
        if (com::FAILED(sent)) Fail();
        if (sent != S_OK) break;
      }
      // Reached after a break as well, but passed over when a call throws.
      session.end();
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
      // Goes through the worker context, because this thread may not open a message itself.
      w.Error(ErrorText(e), "");
      Fail();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Placed after the catch, so the answer is handed over even when a later call failed.
    declined_ = declined;
  }

  // On the wizard's thread once the transfer ended.
  void Done() {
    set_text(IDC_FIRST_LINE, "");
    set_pos(IDC_PROGRESS, 100);
    enable(IDC_PROGRESS, false);
    // Failed() locks mutex_ itself, so it has to be called before the lock below; the mutex is not
    // recursive and locking it twice would hang.
    const bool failed = Failed(), cancelled = sink_->Stopped();
    if (failed || cancelled) {
      set_pos(IDC_PROGRESS, 0);
      // When a transfer both failed and was cancelled, the failure text wins.
      set_text(IDC_DONE_TEXT, Str(failed ? IDS_FAILED : IDS_CANCELLED));
    }
    show(IDC_DONE_TEXT, true);
    s_.error = s_.error || failed;
    std::lock_guard<std::mutex> lock(mutex_);
    s_.cancelled = s_.cancelled || cancelled || declined_;
  }

  SheetState& s_;
  com::ComPtr<Ferovan::WizardProgressSink> sink_ = Ferovan::WizardProgressSink::Make();
  std::mutex mutex_;
  bool failed_ = false, declined_ = false;
  std::string ask_text_, ask_caption_;
};

class CInstAnstextSheet;

class CompletionPage final : public Ferovan::WizardFinishPage<CInstAnstextSheet> {
 public:
  CompletionPage(CInstAnstextSheet& sheet, SheetState& s)
      : WizardFinishPage(sheet, Res(), IDD_COMPLETION, IDC_TITLE, Str(IDS_CAPTION), ui::PSWIZB_FINISH), s_(s) {}
  bool on_set_active() override {
    // Decided when the page is shown, since the outcome is not known when the pages are built.
    if (s_.error || s_.cancelled) set_text(IDC_RESULT, Str(IDS_NOT_COMPLETED));
    return WizardFinishPage::on_set_active();
  }

 private:
  SheetState& s_;
};

// The wizard: the transfer is its one write, done on its page; Finish writes nothing.
class CInstAnstextSheet final : public Ferovan::WizardSheet {
 public:
  explicit CInstAnstextSheet(const std::string& file) : WizardSheet(Str(IDS_CAPTION)) {
    // Set before the pages are added, because the path page passes the name to its base class on
    // construction. The pages appear in the order they are added.
    state.file = file;
    set_wizard_pictures(Res(), kWatermark, kHeader);
    add_page(std::make_shared<Ferovan::WizardTitlePage>(Res(), IDD_WELCOME, 0, ui::PSWIZB_NEXT, Str(IDS_CAPTION)));
    add_page(std::make_shared<PathPage>(state));
    add_page(std::make_shared<TransferPage>(state));
    add_page(std::make_shared<CompletionPage>(*this, state));
  }
  SheetState state;

 protected:
  bool Create() override { return true; }
};

}  // namespace

AnstextOutcome RunAnstextWizard(ui::Handle parent, const std::string& file) {
  ui::ModuleScope scope(module_resources());
  CInstAnstextSheet sheet(file);
  AnstextOutcome out;
  out.code = sheet.Run(parent) == S_OK ? ui::ID_WIZFINISH : ui::IDCANCEL;
  // Read after Run has returned, while the sheet that owns the state still exists.
  out.failed = sheet.state.error;
  out.cancelled = sheet.state.cancelled;
  return out;
}

void AnstextInstall(ui::Handle window, const char* command_line) {
  ui::ModuleScope scope(module_resources());
  try {
    com::ComPtr<systems::ISystem> system;
    // No current system ends the call without a message.
    if (FrvGetCurrentSystem(system.put()) != S_OK) return;
    if (FrvIsOffline()) {
      ui::message_box(window, Str(IDS_OFFLINE), Str(IDS_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
      return;
    }
    // Connects before the wizard opens, so a failure here is reported by the catch below and the
    // user sees no wizard.
    FrvEnsureSystemConnection();
    // A null command line becomes an empty file name, which the user then fills in on the path
    // page.
    RunAnstextWizard(window, command_line ? command_line : "");
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
  }
}

}  // namespace frvonhold
