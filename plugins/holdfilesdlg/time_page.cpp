// The time-announcement page: the languages the system holds and those chosen from archives.
// Apply deletes the removed languages, creates the added ones and uploads each archive into the
// folder the system gives it; a language whose upload failed is deleted again. The upload runs
// on the worker runner, whose questions and errors are shown on the GUI thread.
#include "time_page.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "common.h"
#include "ferovan/wizard.h"
#include "ferovan/worker.h"
#include "frvholdfilesdlg_res.h"
#include "frvtools/addresses.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "frvtools/zip_transfer.h"
#include "ui/dialog.h"
#include "ui/list_control.h"

namespace frvholdfilesdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_OK;
using frvtools::check_call;
using namespace detail;

// A value outside 0 to 10 falls back to the text of language 0, so an unexpected record still gets
// a name: 10 reads IDS_LANGUAGE0 + 10, while 11 or -1 reads IDS_LANGUAGE0. The string ids must
// therefore stay consecutive and in the order of the enum.
std::string LanguageName(vs_language_t language) {
  const int n = static_cast<int>(language);
  return Str(IDS_LANGUAGE0 + (n >= 0 && n <= 10 ? n : 0));
}

namespace {

// ---- the install dialog

// The transfer's sink: the bytes so far and the cancel request, under its own lock.
struct CProgress final : com::ComObject<CProgress, IFrvProgressNotify> {
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv); }
  // Called by the upload as it goes. The 1 returned after a cancel request is what makes the
  // upload stop, so Cancel takes effect at the next report and not in the middle of one.
  HRESULT OnProgress(uint32_t current, uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex);
    done = current;
    return cancel ? 1 : 0;
  }
  // Guards the three fields below: the worker writes the byte counts, the GUI thread reads them on
  // its timer and sets the cancel request.
  std::mutex mutex;
  // A total of 0 means that the archive has not been measured; on_timer then leaves the bar alone
  // and does not divide by it.
  uint32_t total = 0, done = 0;
  bool cancel = false;
};

// Modal dialog that uploads one archive into one folder. The worker runs Execute, which leaves its
// state in the sink and in the fields under mutex_; on_timer copies that state to the controls,
// and Done turns it into the dialog's result. The two mutexes are never held together, so their
// order cannot deadlock.
class CDateiInstall final : public ui::Dialog {
 public:
  CDateiInstall(const std::string& archive, const vs_path_t& target, vs_language_t language)
      : Dialog(Res(), IDD_TIME_INSTALL), archive_(archive), target_(target), language_(language),
        worker_(*this, kTimerTransfer, 100) {
    CProgress::create_instance(nullptr, IFrvProgressNotify::iid, sink_.put_void());
    // the job's texts, made here: the module's strings are looked up on the GUI thread
    prepared_ = Format(IDS_PREPARED, LanguageName(language_));
    copied_ = Format(IDS_COPIED, LanguageName(language_));
    no_space_ = Str(IDS_NO_SPACE);
    caption_ = Str(IDS_UPLOAD_CAPTION);
    platform::trace(trace_channel(), 4, "CDateiInstall::SetTransferData \"%s\", \"%s\"", archive_.c_str(), target_.path);
  }

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    set_icon(IDC_ANIMATION, Res(), 170);
    set_range(IDC_PROGRESS, 0, 100);
    worker_.Start([this](Ferovan::WorkerContext& w) { Execute(w); }, [this] { Done(); });
    return true;
  }
  void on_timer(unsigned id) override {
    // Once the worker is no longer running the controls belong to Done, which has cleared them; a
    // late refresh would put the old status text back.
    if (id != kTimerTransfer || worker_.OnTimer(id) || !worker_.Running()) return;
    uint32_t total = 0, done = 0;
    {
      std::lock_guard<std::mutex> lock(sink_->mutex);
      total = sink_->total;
      done = sink_->done;
    }
    // Maps the bytes to 3..100, so the bar shows a start as soon as the size is known: 50 of 100
    // bytes give 0.5 * 97 + 3 = 51.5, set as 51. The division is done in double because an integer
    // one would give 0 until the end.
    if (total) set_pos(IDC_PROGRESS, static_cast<int>(static_cast<double>(done) / total * 97 + 3));
    std::lock_guard<std::mutex> lock(mutex_);
    if (text(IDC_STATUS) != status_) set_text(IDC_STATUS, status_);
  }
  // Cancel asks the transfer to stop; the dialog ends once the worker has cleaned up.
  void on_cancel() override {
    platform::trace(trace_channel(), 3, "CDateiInstall::OnQueryCancel");
    {
      // The request is noted in three places: the sink stops a running upload, the worker's own
      // flag is read by Stopping, and cancelled_ selects the message in Done. The dialog is not
      // ended here, as the worker may still have the target folder to remove.
      std::lock_guard<std::mutex> lock(sink_->mutex);
      sink_->cancel = true;
    }
    worker_.RequestCancel();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cancelled_ = true;
    }
    enable(ui::IDCANCEL, false);
  }

 private:
  void Status(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = text;
  }
  // Asked between the steps of Execute. It takes mutex_ itself, which is not recursive, so it must
  // not be called with that lock held.
  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_ || cancelled_ || worker_.CancelRequested();
  }
  void Fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
  }

  // On the worker's thread: nothing here touches the windows.
  void Execute(Ferovan::WorkerContext& w) {
    platform::trace(trace_channel(), 4, "CDateiInstall::Execute");
    Status(prepared_);
    uint32_t total = 0;
    // A failed measurement does not return early: the steps below are skipped through Stopping,
    // but the session is still opened and the target folder removed.
    if (com::FAILED(FrvCalcZipSize(archive_.c_str(), &total))) {
      platform::trace(trace_channel(), 1, "FrvCalcZipSize failed");
      Fail();
    }
    {
      std::lock_guard<std::mutex> lock(sink_->mutex);
      sink_->total = total;
      sink_->done = 0;
    }
    try {
      // The target folder is removed after any stop, a cancel before the transfer included.
      frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
      auto t2 = session.as<telvo::ITelvo2>();
      if (!Stopping()) {
        // The upload area is cleaned before the volume is read, so that any room this gives back
        // counts in the check.
        vs_path_t upload = PathRecord("/ide");
        FrvCleanUpRemoteDirectory(&upload, session.telvo(), nullptr);
        vs_fsvolumeinfo_t* volume = nullptr;
        const HRESULT hr = t2->fsvolumeinfo_get(upload.path, &volume);
        // Copied and freed before check_call, which throws on a failure and would otherwise leak
        // the record. A missing record counts as a volume of zeros.
        const vs_fsvolumeinfo_t v = volume ? *volume : vs_fsvolumeinfo_t{};
        com::CoTaskMemFree(volume);
        check_call(hr);
        if (!EnoughSpace(v, total)) {
          platform::trace(trace_channel(), 1, "not enough free space");
          w.Error(no_space_, caption_);
          Fail();
        }
      }
      // Asked again because the space check may have failed, or Cancel been pressed, since the
      // first question.
      if (!Stopping()) {
        Status(copied_);
        // The transfer's Retry/Cancel box is asked through the dialog's thread; its Cancel
        // (S_FALSE) stops the install as the dialog's own Cancel does.
        FrvTransferAskerScope ask([&w](const std::string& text, const std::string& caption, unsigned style) {
          return w.Ask(text, caption, style);
        });
        // Three outcomes: a failure code marks the install as failed, S_OK is a complete upload,
        // and any other success code is a cancel.
        const HRESULT sent = FrvZipUpload(archive_.c_str(), &target_, session.telvo(), sink_.get());
        if (com::FAILED(sent)) {
          Fail();
        } else if (sent != S_OK) {
          std::lock_guard<std::mutex> lock(mutex_);
          cancelled_ = true;
        }
      }
      // The sink's flag is read as well because on_cancel sets it first: for a moment it can be
      // the only sign of a cancel. A Cancel pressed after the last byte also lands here and still
      // removes the folder.
      bool cancel = false;
      {
        std::lock_guard<std::mutex> lock(sink_->mutex);
        cancel = sink_->cancel;
      }
      if (Stopping() || cancel) {
        platform::trace(trace_channel(), 1, "FrvZipUpload failed");
        // If the removal itself fails, check_call throws into the handler below, which shows the
        // error and marks the install as failed.
        check_call(session.telvo()->fsitem_remove(target_.path));
      }
      session.end();
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
      // The error is caught here, on the worker, and handed to the dialog's thread for showing;
      // Done then adds that the language was not installed.
      w.Error(Ferovan::WizardProgressStep::ErrorText(e), caption_);
      Fail();
    }
  }

  // On the GUI thread once the worker has finished.
  void Done() {
    platform::trace(trace_channel(), 4, "CDateiInstall::OnTimer Done");
    set_text(IDC_STATUS, "");
    set_pos(IDC_PROGRESS, 0);
    enable(IDC_PROGRESS, false);
    // Both results are copied out under their locks, so that no lock is held while the message box
    // below is open.
    bool failed, cancelled;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed = failed_;
      cancelled = cancelled_;
    }
    {
      std::lock_guard<std::mutex> lock(sink_->mutex);
      cancelled = cancelled || sink_->cancel;
    }
    if (failed || cancelled) {
      if (cancelled) platform::trace(trace_channel(), 2, "Awake transfer cancelled");
      else platform::trace(trace_channel(), 1, "Awake transfer error");
      // A cancel outranks a failure: with both flags set, the user reads that the installation was
      // cancelled. Either one makes the dialog return IDCANCEL.
      ui::message_box(handle(), Format(cancelled ? IDS_CANCELLED : IDS_NOT_INSTALLED, LanguageName(language_)),
                      Str(IDS_UPLOAD_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
    }
    end_dialog(failed || cancelled ? ui::IDCANCEL : ui::IDOK);
  }

  std::string archive_;
  vs_path_t target_;
  vs_language_t language_;
  com::ComPtr<CProgress> sink_;
  // Guards status_, failed_ and cancelled_, which both threads use.
  std::mutex mutex_;
  std::string status_;
  // Filled in the constructor before the worker starts and only read afterwards, so they need no
  // lock.
  std::string prepared_, copied_, no_space_, caption_;
  bool failed_ = false, cancelled_ = false;
  // Last, so that a dialog closed while the job runs waits for it before the rest goes.
  Ferovan::Worker worker_;
};

// ---- the page

struct LanguageEntry {
  vs_awakeivm_t record{};
  // Path of the chosen archive while the language waits for its install; empty for a language the
  // system already holds.
  std::string archive;
};

// Tells the languages this page may remove or replace. Any other mark, such as VS_INSTALLED_IVM,
// gives the language a star in the list and makes Add and Remove refuse to touch it.
bool OwnLanguage(const vs_awakeivm_t& r) { return r.installed == VS_INSTALLED_NONE || r.installed == VS_INSTALLED_AWAKE; }

// The page edits current_ and leaves stored_ as the picture of the system; on_apply works off the
// difference by key. A key in both is unchanged, one only in stored_ is to be deleted, one only in
// current_ is to be created. Replacing English, loaded as key 1, leaves 1 in stored_ and puts 2 in
// current_, so the old one is deleted and the new one created although the language is the same.
class CDateiPageTime final : public ListPage {
 public:
  CDateiPageTime(const std::string& dir, uint32_t most, std::function<void()> wrote)
      : ListPage(IDS_TIME_TAB), dir_(dir), wrote_(std::move(wrote)) {
    most_ = most;
  }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    ui::WaitCursor wait;
    InitControls(dir_);
    stored_.clear();
    current_.clear();
    next_key_ = 1;
    try {
      frvtools::with_session<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
        vs_awakeivmlist_t* list = nullptr;
        const HRESULT hr = t->awakeivmlist_get(&list);
        if (list) {
          for (u_int i = 0; i < list->vs_awakeivmlist_t_len; ++i) {
            // Both maps get the same key, which marks the language as unchanged; the key moves on
            // only with the second line.
            stored_[next_key_] = list->vs_awakeivmlist_t_val[i];
            current_[next_key_++] = LanguageEntry{list->vs_awakeivmlist_t_val[i], {}};
          }
          // The records have been copied into the maps, and the list is freed before check_call
          // can throw.
          com::CoTaskMemFree(list->vs_awakeivmlist_t_val);
          com::CoTaskMemFree(list);
        }
        check_call(hr);
      });
    } catch (const com::ComError& e) {
      ReportComError(handle(), e);
      // The page still opens, but its list has no columns, which FillList takes as a sign to do
      // nothing.
      return true;
    }
    ui::ListControl& list = *ctl(IDC_LIST).list;
    list.insert_column(0, {Str(IDS_LANGUAGE_COLUMN).substr(0, 30), ui::LVCFMT_LEFT, 150});
    list.insert_column(1, {"", ui::LVCFMT_LEFT, 290});
    FillList();
    return true;
  }
  // A failed step keeps the sheet open, with what is not yet done still to do (a service
  // error is a failed apply, not a success).
  bool on_apply() override {
    ui::WaitCursor wait;
    bool installed_all = true;
    try {
      // Deletions come first, so that a replaced language is gone before it is created again and
      // its place is free.
      for (auto it = stored_.begin(); it != stored_.end();) {
        if (current_.count(it->first)) {
          ++it;
          continue;
        }
        Delete(it->second.language);
        // Dropped only after Delete has returned. If a later step throws, the next Apply does not
        // delete this language a second time.
        it = stored_.erase(it);
      }
      for (auto it = current_.begin(); it != current_.end();) {
        const uint32_t key = it->first;
        if (stored_.count(key)) {
          ++it;
          continue;
        }
        vs_awakeivm_t made{};
        frvtools::with_session<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
          vs_awakeivm_t in = it->second.record;
          vs_awakeivm_t* out = nullptr;
          const HRESULT hr = t->awakeivm_create(&in, &out);
          if (out) made = *out;
          com::CoTaskMemFree(out);
          check_call(hr);
        });
        if (made.language == VS_LANGUAGE_NONE) {
          ++it;
          continue;
        }
        // Reported before the upload, since the system has already changed even if the install
        // fails and the language is deleted again.
        wrote_();
        if (RunTimeInstall(sheet() ? sheet()->handle() : 0, it->second.archive, made.dir, made.language)) {
          // Storing the answer under the same key settles the entry, so a further Apply skips it.
          // The archive is cleared, and the list no longer shows its path.
          stored_[key] = made;
          it->second = LanguageEntry{made, {}};
          ++it;
        } else {
          Delete(made.language);
          it = current_.erase(it);
          installed_all = false;
        }
      }
    } catch (const com::ComError& e) {
      ReportComError(handle(), e);
      // Some steps may have succeeded before the error, so the list is drawn from what the maps
      // hold now.
      FillList();
      return false;
    }
    FillList();
    EvaluateAdd();
    // A language that could not be installed keeps the sheet open, so the user sees the list.
    return installed_all;
  }

 private:
  void Delete(vs_language_t language) {
    frvtools::with_session<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
      vs_bool_t* done = nullptr;
      const HRESULT hr = t->awakeivm_delete(&language, &done);
      com::CoTaskMemFree(done);
      check_call(hr);
    });
    // Reached only when the deletion succeeded, because check_call throws otherwise.
    wrote_();
  }
  void FillList() {
    if (!is_created()) return;
    ui::ListControl& list = *ctl(IDC_LIST).list;
    // Without columns the languages were never loaded, and there is nothing to show.
    if (list.column_count() == 0) return;
    list.delete_all();
    bool ivm = false;
    for (const auto& [key, e] : current_) {
      ui::ListRow row;
      std::string name = LanguageName(e.record.language);
      if (!OwnLanguage(e.record)) {
        name += " *";
        ivm = true;
      }
      // A waiting language shows its archive. It has no folder yet either, so the archive is
      // looked at first; otherwise it would be marked as faulty.
      std::string second = e.archive;
      if (second.empty() && Field(e.record.dir.path).empty()) second = Str(IDS_FAULTY);
      row.texts = {name, second};
      // The row carries its key because the sort below breaks the link between row number and map
      // order; Remove finds the entry through it.
      row.data = KeyData(key);
      list.insert_item(list.count(), std::move(row));
    }
    list.sort([](const ui::ListRow& a, const ui::ListRow& b) { return a.texts[0] < b.texts[0]; });
    set_text(IDC_INFO, ivm ? Str(IDS_IVM_NOTE) : std::string());
  }
  void Invalid(const std::string& text) {
    ui::message_box(sheet()->handle(), text, Str(IDS_INVALID_FILE), ui::MB_OK | ui::MB_ICONERROR);
  }

  // The language an archive's "language.ini" names, or none (the refusal shown).
  std::optional<vs_language_t> ArchiveLanguage(const std::string& archive) {
    // Stays empty when nothing was unpacked, and Remove then deletes nothing. Otherwise the
    // temporary file goes on every return, after the stream declared below it has closed.
    char file[260] = {};
    const HRESULT unpacked = FrvUnzipToFile2(archive.c_str(), "language.ini", file, true);
    struct Remove {
      const char* name;
      ~Remove() {
        if (*name) ::unlink(name);
      }
    } remove{file};
    if (unpacked != S_OK) {
      Invalid(Str(IDS_NO_INI));
      return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    // At most 64 KiB are read and the text is cut to what came. A file that cannot be read gives
    // an empty text and is refused for its missing application entry.
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    const LanguageIni ini = ParseLanguageIni(text);
    if (!SameNoCase(ini.application, "awake")) {
      Invalid(ini.application.empty() ? Str(IDS_NO_APPLICATION) : Format(IDS_OTHER_APPLICATION, ini.application));
      return std::nullopt;
    }
    vs_language_t language = VS_LANGUAGE_NONE;
    if (!ini.language.empty()) {
      try {
        frvtools::with_session<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
          vs_languageisostr_t iso{};
          // At most three characters go into the zeroed record: "ENGLISH" is asked as "ENG". The
          // case is kept as written, and shorter names are not read past their end.
          std::memcpy(iso.iso, ini.language.data(), std::min<size_t>(3, ini.language.size()));
          vs_language_t* out = nullptr;
          const HRESULT hr = t->sysstr2language_get(&iso, &out);
          if (out) language = *out;
          com::CoTaskMemFree(out);
          check_call(hr);
        });
      } catch (const com::ComError& e) {
        ReportComError(handle(), e);
        return std::nullopt;
      }
    }
    // Covers both an ini without a language entry and a name for which the system gave no
    // language.
    if (language == VS_LANGUAGE_NONE) {
      Invalid(Format(IDS_UNKNOWN_LANGUAGE, ini.language));
      return std::nullopt;
    }
    return language;
  }

  // Changes only the page's maps; the system is not touched until on_apply. Leaving the file
  // dialog, a refused archive or a No to the replacement ends it with the list unchanged.
  void Add() override {
    ui::FileDialogRequest request;
    request.owner = sheet()->handle();
    char buffer[200] = {};
    if (com::SUCCEEDED(FrvGetQydFilter(buffer, sizeof buffer))) {
      const std::string name = buffer;
      // The buffer holds two zero-terminated strings in a row, the filter's name and then its
      // pattern, so the second begins one past the first one's zero.
      request.filters = {{name, std::string(buffer + name.size() + 1)}};
    } else {
      platform::trace(trace_channel(), 1, "No QYD-filter");
    }
    request.default_ext = "qyd";
    request.must_exist = request.path_must_exist = true;
    const std::optional<std::string> chosen = ui::host().file_dialog(request);
    if (!chosen) return;
    const std::optional<vs_language_t> language = ArchiveLanguage(*chosen);
    if (!language) return;
    for (auto it = current_.begin(); it != current_.end(); ++it) {
      if (it->second.record.language != *language) continue;
      const std::string name = LanguageName(*language);
      if (!OwnLanguage(it->second.record)) {
        ui::message_box(sheet()->handle(), Format(IDS_IVM_LANGUAGE_KEPT, name), Str(IDS_OVERWRITE_CAPTION),
                        ui::MB_OK | ui::MB_ICONWARNING);
        return;
      }
      if (ui::message_box(sheet()->handle(), Format(IDS_REPLACE_LANGUAGE, name), Str(IDS_OVERWRITE_CAPTION),
                          ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
      // Only current_ loses the entry. If the system holds the language, its key stays in stored_
      // and on_apply deletes it; an addition not yet applied simply vanishes. The loop must stop
      // here because the iterator is no longer valid.
      current_.erase(it);
      break;
    }
    LanguageEntry entry;
    entry.record.language = *language;
    entry.record.installed = VS_INSTALLED_AWAKE;
    entry.archive = *chosen;
    // A fresh key, even for a replaced language, is what makes on_apply create it.
    current_[next_key_++] = entry;
    FillList();
    EvaluateAdd();
    set_modified();
  }

  void Remove() override {
    ui::ListControl& list = *ctl(IDC_LIST).list;
    // The loop erases from current_ and not from the list, so the row numbers hold until FillList
    // rebuilds it. A refused language is skipped, and the other selected ones are still removed.
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
      auto it = current_.find(KeyOf(list.row(i)));
      if (it == current_.end()) continue;
      if (!OwnLanguage(it->second.record)) {
        ui::message_box(sheet()->handle(), Format(IDS_IVM_LANGUAGE_STAYS, LanguageName(it->second.record.language)),
                        Str(IDS_REMOVING), ui::MB_OK | ui::MB_ICONWARNING);
        continue;
      }
      current_.erase(it);
    }
    // FillList rebuilds the rows and the selection goes with them, so nothing is left for Remove
    // to act on.
    enable(IDC_REMOVE, false);
    FillList();
    EvaluateAdd();
    set_modified();
  }

  std::string dir_;
  // Called after each language created or deleted on the system, so the owner learns of changes
  // even when the apply fails later.
  std::function<void()> wrote_;
  std::map<uint32_t, vs_awakeivm_t> stored_;
  std::map<uint32_t, LanguageEntry> current_;
  uint32_t next_key_ = 1;
};

}  // namespace

std::shared_ptr<ui::PropertyPage> MakeTimePage(const std::string& dir, uint32_t most, std::function<void()> wrote) {
  return std::make_shared<CDateiPageTime>(dir, most, std::move(wrote));
}

// Returns when the dialog has ended, and true only for a complete upload. On false the user has
// already been told why, and on_apply deletes the language it had created.
bool RunTimeInstall(ui::Handle owner, const std::string& archive, const vs_path_t& target, vs_language_t language) {
  CDateiInstall dialog(archive, target, language);
  return dialog.do_modal(owner) == ui::IDOK;
}

}  // namespace frvholdfilesdlg
