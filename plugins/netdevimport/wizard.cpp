/*
 * Turns a chosen .csv file into device entries and creates them in the connected system, one
 * wizard page after another. The pages hand their results on through CImpWizSheet: the file page
 * stores the path, the loading page the entries, and the import page a failure flag that picks the
 * closing text. Both job pages follow one pattern: Prepare copies what the job needs out of the
 * sheet, Work runs on the worker thread without touching controls, and Refresh carries counts and
 * log text into the window. Text and counters shared by the two threads are guarded by the mutex
 * inside SharedLog.
 */
#include "wizard.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "ferovan/search.h"
#include "frvnetdevimport_res.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/validators.h"
#include "import_file.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/types.h"

namespace frvnetdevimport {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvnetdevimport_resources(); }

namespace {

// How many connections one next call asks for, in both search variants of ReadConnections.
constexpr unsigned kBatch = 10;

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }

// The cast is unchecked, so a page that calls this must sit in a CImpWizSheet and must already
// have been added to it.
CImpWizSheet& SheetOf(ui::PropertyPage& page) { return static_cast<CImpWizSheet&>(*page.sheet()); }

bool ReadMac(const char* text, vs_macaddr_t& out) { return FrvParseMacAddress(text, out); }

std::string Load(int id) { return ui::load_string(Module(), id); }

// The loading log's words in the window's language.
ImportLogTexts LoadLogTexts() {
  // Starts from the texts ImportLogTexts is built with; a string that cannot be loaded leaves its
  // text as it was, so a missing resource does not blank a message.
  ImportLogTexts t;
  const std::pair<std::string*, int> words[] = {
      {&t.error_in_line, IDS_ERROR_IN_LINE}, {&t.cannot_load, IDS_CANNOT_LOAD}, {&t.no_connection, IDS_NO_CONNECTION}, {&t.invalid_type, IDS_INVALID_TYPE}, {&t.invalid_mac, IDS_INVALID_MAC}, {&t.invalid_connection, IDS_INVALID_CONNECTION}, {&t.no_number, IDS_NO_NUMBER}, {&t.long_number, IDS_LONG_NUMBER}, {&t.long_address, IDS_LONG_ADDRESS}, {&t.large_port, IDS_LARGE_PORT}, {&t.same_number, IDS_SAME_NUMBER}, {&t.not_digits, IDS_NUMBER_NOT_DIGITS}};
  for (const auto& [text, id] : words)
    if (std::string loaded = Load(id); !loaded.empty()) *text = std::move(loaded);
  return t;
}

// The import log's words in the window's language ("%1" the call number, the error's words or
// a count).
struct ImportWords {
  std::string adding, error, finished, added, rejected, given, added_one, rejected_one;
};
ImportWords LoadImportWords() {
  // The values are assigned by position, so their order here must stay that of the fields in
  // ImportWords.
  return {Load(IDS_ADDING), Load(IDS_ERROR), Load(IDS_FINISHED), Load(IDS_ADDED),
          Load(IDS_REJECTED), Load(IDS_NUMBER_GIVEN), Load(IDS_ADDED_ONE), Load(IDS_REJECTED_ONE)};
}
// A count in words: the singular's for one, the plural's otherwise.
std::string Counted(const std::string& one, const std::string& many, unsigned count) {
  // Only exactly 1 takes the singular; a count of 0 uses the plural, as 2 does.
  return LogText(count == 1 ? one : many, std::to_string(count));
}

// The system's network connections; for version 10 and lower those of `module` only.
std::vector<vs_ncinfo2_t> ReadConnections(const vs_id_t& module) {
  // Stays empty when the session offers neither interface; the caller then works with no
  // connections and gets no error.
  std::vector<vs_ncinfo2_t> list;
  frvtools::TelvoSession session;
  if (auto t5 = session.as<telvo::ITelvo5>()) {
    com::ULONG version = frvtools::telvo_version();
    // Up to version 10 the filter carries the module id; from 11 on the discriminator says no
    // filter and the id is left zero.
    vs_ncsearchfilter2_t filter{version <= 10 ? VS_NCSF2DISCR_SBGID : VS_NCSF2DISCR_NONE,
                                version <= 10 ? module : vs_id_t{}};
    Ferovan::SearchRange<vs_ncsearchinfo2listinfo_t> search(
        [&](vs_cookie_t** out) { return t5->ncsearch_begin2(&filter, out); },
        [&](vs_cookie_t* cursor, vs_ncsearchinfo2listinfo_t** out) {
          // The cursor is passed by value with the batch size, so each step continues from the
          // position the search range holds.
          vs_ncsearch_next2_arg_t arg{*cursor, kBatch};
          return t5->ncsearch_next2(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t5->ncsearch_end(*cursor, &done);
          // The flag block is allocated by the call and its content is not needed; it is freed
          // whatever the result, which is fine for null too.
          com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search)
      for (const vs_ncinfo2_t& r : batch) list.push_back(r);
    // The loops above see only batches, so the result of the whole search is checked here. Without
    // it a search that broke off would look like a short but complete list.
    check_call(search.finish());
  } else if (auto t3 = session.as<telvo::ITelvo3>()) {
    // The older interface has no module filter in this call: all connections are read, whatever
    // module was passed in.
    vs_ncsearchfilter_t all = VS_NCSEARCHMASK_ALL;
    Ferovan::SearchRange<vs_ncsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t3->ncsearch_begin(&all, out); },
        [&](vs_cookie_t* cursor, vs_ncsearchinfolistinfo_t** out) {
          vs_ncsearch_next_arg_t arg{*cursor, kBatch};
          return t3->ncsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t3->ncsearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search)
      for (const vs_ncinfo_t& old : batch) {
        vs_ncinfo2_t r{};
        // Works only while vs_ncinfo_t is laid out as the beginning of vs_ncinfo2_t and is no
        // larger; what lies behind the copied bytes stays zero from the initialisation.
        std::memcpy(static_cast<void*>(&r), &old, sizeof old);  // the common fields; no module
        list.push_back(r);
      }
    check_call(search.finish());
  }
  session.end();
  return list;
}

// Creates one entry: a terminal up to version 10, an IP device from version 11. The call number
// it was made with: the entry's, or for an entry without one the number the system proposed.
std::string CreateEntry(frvtools::TelvoSession& session, const vs_eginfo2_t& entry) {
  // The length is bounded because a number that fills the whole array has no terminating zero.
  const auto number_of = [](const vs_tlnrnr_t& rnr) { return std::string(rnr.tlnrnr, strnlen(rnr.tlnrnr, sizeof rnr.tlnrnr)); };
  com::ULONG version = frvtools::telvo_version();
  // An empty number means the line had none; the proposed number in the default record must then
  // survive, so the overlay below is conditional.
  const bool numbered = entry.rnr.tlnrnr[0] != 0;
  if (version <= 10) {
    auto t3 = session.as<telvo::ITelvo3>();
    if (!t3) throw com::ComError(com::E_NOINTERFACE);
    vs_eginfo2_t* record = nullptr;
    check_call(t3->eg_default2(entry.bgid, entry.annr, entry.egtyp, &record));
    if (!record) throw com::ComError(com::E_FAIL);
    // The record is copied before its block is freed; from here on only the copy is changed and
    // sent.
    vs_eginfo2_t made = *record;
    com::CoTaskMemFree(record);
    if (numbered) {
      made.rnr = entry.rnr;
      // The clip is set along with the number, otherwise it would still hold the one proposed in
      // the default record.
      made.clip = entry.rnr;
    }
    made.egtyphw = entry.egtyphw;
    made.flags = entry.flags;
    made.voipinfo = entry.voipinfo;
    vs_eginfo2_t* created = nullptr;
    check_call(t3->eg_create2(&made, &created));
    // The number is taken from the system's answer when there is one and from the sent record
    // otherwise, and must be read before the block is freed.
    const std::string number = number_of(created ? created->rnr : made.rnr);
    com::CoTaskMemFree(created);
    return number;
  }
  auto t11 = session.as<telvo::ITelvo11>();
  if (!t11) throw com::ComError(com::E_NOINTERFACE);
  vs_iphwinfo4_t* record = nullptr;
  // The newer interface is used just for the default record; the creation below goes through
  // ITelvo11 in either case.
  if (auto t13 = session.as<telvo::ITelvo13>())
    check_call(t13->iphwinfo4_default2(entry.voipinfo.hwtyp, nullptr, nullptr, &record));
  else
    check_call(t11->iphwinfo4_default(entry.voipinfo.hwtyp, nullptr, &record));
  if (!record) throw com::ComError(com::E_FAIL);
  vs_iphwinfo4_t made = *record;
  com::CoTaskMemFree(record);
  if (numbered) made.rnr = entry.rnr;
  // The address is needed in two places, the record's own field and voipinfo. The byte count is
  // the target's size, so the source array must be at least as long.
  std::memcpy(made.ipaddr.ipaddr, entry.voipinfo.ipaddr.ipaddr, sizeof made.ipaddr.ipaddr);
  made.voipinfo = entry.voipinfo;
  vs_iphwinfo4_t* created = nullptr;
  check_call(t11->iphw_create4(&made, &created));
  const std::string number = number_of(created ? created->rnr : made.rnr);
  com::CoTaskMemFree(created);
  return number;
}

// The log of a page that a job writes and the page shows: one growing text, shown again only
// when it changed.
class SharedLog {
 public:
  void Append(const std::string& text) {
    std::lock_guard hold(lock_);
    text_ += text;
    changed_ = true;
  }
  void Clear() {
    std::lock_guard hold(lock_);
    text_.clear();
    changed_ = true;
  }
  // Writes a changed log into the edit and scrolls to its end.
  void Show(ui::Window& page, int edit) {
    std::lock_guard hold(lock_);
    if (!changed_) return;
    page.set_text(edit, text_);
    // Start and end both lie far behind any real text, so nothing gets selected and the caret
    // moves to the end.
    page.set_sel(edit, 0x7FFFFFFF, 0x7FFFFFFF);
    changed_ = false;
  }
  // Lent to the owning page so that its counters and results share one mutex with the text.
  std::mutex& lock() { return lock_; }

 private:
  std::mutex lock_;
  std::string text_;
  bool changed_ = false;
};

class CImpWizPathPage : public Ferovan::WizardFileStep {
 public:
  CImpWizPathPage()
      : WizardFileStep(Module(), IDD_PATH, 0, IDS_SELECT_FILE, IDS_SELECT_FILE_TEXT, IDC_PATH, IDC_BROWSE) {}

 protected:
  std::optional<ui::FileDialogRequest> BrowseRequest() override {
    ui::FileDialogRequest request;
    request.owner = sheet()->handle();
    request.filters = FrvGetFilterPairs(".csv");
    // Without a filter for .csv there is no request, and so no file dialog is described.
    if (request.filters.empty()) return std::nullopt;
    request.filter_index = 1;
    request.default_ext = "csv";
    request.must_exist = true;
    request.path_must_exist = true;
    return request;
  }
  // Forward: ".csv" added to a name without extension; the file must exist.
  int on_wizard_next() override {
    std::string path = FileName();
    // Only a missing extension is filled in: "phones" becomes "phones.csv", while "phones.txt"
    // stays as typed. An empty name is left empty for the check below.
    if (!path.empty() && std::filesystem::path(path).extension().empty()) path += ".csv";
    ui::DataExchange dx(*this, true);
    try {
      // Names the control the following check belongs to. A failed check arrives as
      // ExchangeFailed, and -1 keeps the wizard on this page.
      dx.prepare(IDC_PATH);
      FRV_DDV_Path(&dx, path, true, false, true);
    } catch (const ui::ExchangeFailed&) {
      return -1;
    }
    // Stored only after the check passed, so the loading page does not get a path that was
    // refused.
    SheetOf(*this).path = path;
    return WizardFileStep::on_wizard_next();
  }
};

// Cancel closes the wizard while the file is read: the reading stops at the next line and is
// waited for.
class CImpWizLoadFilePage : public Ferovan::WizardProgressStep {
 public:
  CImpWizLoadFilePage()
      : WizardProgressStep(Module(), IDD_LOAD, 0, IDS_LOAD_FILE, IDS_LOAD_FILE_TEXT, Ferovan::ProgressCancel::Closes) {}

 protected:
  // Runs before the job and collects everything Work reads into members, so the job needs neither
  // the sheet nor a control. Returning false after a reported error means the connections could
  // not be read.
  bool Prepare() override {
    CImpWizSheet& sheet = SheetOf(*this);
    log_.Clear();
    set_text(IDC_LOG, "");
    set_text(IDC_ACCEPTED, "0");
    set_text(IDC_LINES_WORD, Load(IDS_LINES));
    set_text(IDC_ERRORS, "0");
    show(IDC_END_TEXT, false);
    try {
      connections_ = ReadConnections(sheet.module);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    {
      std::lock_guard hold(log_.lock());
      // The result of an earlier run is dropped, as the person may have gone back and picked
      // another file.
      result_ = ImportResult{};
    }
    context_ = ImportContext{};
    context_.module = sheet.module;
    context_.read_mac = ReadMac;
    context_.texts = LoadLogTexts();
    path_ = sheet.path;
    return true;
  }
  bool Work(Ferovan::WorkerContext& w) override {
    ImportContext context = context_;
    // The connections are joined to a local copy of the context, so the members stay as Prepare
    // left them.
    context.connections = connections_;
    ImportResult result;
    // Length of the log already passed on. If 120 characters were shown and the log has grown to
    // 180, only the last 60 are appended. This relies on the reader only ever adding to its log.
    size_t shown = 0;
    const auto progress = [&](const ImportResult& so_far) {
      log_.Append(so_far.log.substr(shown));
      shown = so_far.log.size();
      // Locked only after Append has returned, since Append takes the same mutex.
      std::lock_guard hold(log_.lock());
      accepted_ = static_cast<unsigned>(so_far.entries.size());
      errors_ = so_far.errors;
    };
    // Cancel closes the wizard, which waits for the reading to stop.
    ReadImportFile(path_, context, result, progress, [&w] { return w.CancelRequested(); });
    // Picks up text written after the last progress call, which would otherwise be missing from
    // the window.
    log_.Append(result.log.substr(shown));
    std::lock_guard hold(log_.lock());
    accepted_ = static_cast<unsigned>(result.entries.size());
    errors_ = result.errors;
    // Published in one step under the lock; until then the page sees counts but no entries. The
    // counts are read before the move empties the local result.
    result_ = std::move(result);
    return true;
  }
  void ShowProgress() override { Refresh(); }
  unsigned Ended(bool) override {
    Refresh();
    bool any;
    {
      std::lock_guard hold(log_.lock());
      any = !result_.entries.empty();
    }
    set_text(IDC_END_TEXT, ui::load_string(Module(), any ? IDS_LOADED : IDS_NO_ENTRIES));
    show(IDC_END_TEXT, true);
    // Next is offered only with at least one accepted entry, so the import page is not reached
    // with nothing to do. Back stays possible to choose another file.
    return ui::PSWIZB_BACK | (any ? ui::PSWIZB_NEXT : 0);
  }
  bool on_kill_active() override {
    std::lock_guard hold(log_.lock());
    // Copied, not moved: the page keeps its result and can hand over the same entries again when
    // it is left another time.
    SheetOf(*this).entries = result_.entries;
    return true;
  }
  int on_wizard_back() override {
    // Hands the entries over explicitly before the step goes back.
    on_kill_active();
    return WizardProgressStep::on_wizard_back();
  }

 private:
  void Refresh() {
    // Values are copied out under the lock and shown after it is released; Show at the end locks
    // again by itself.
    unsigned accepted, errors;
    {
      std::lock_guard hold(log_.lock());
      accepted = accepted_;
      errors = errors_;
    }
    set_text(IDC_ACCEPTED, std::to_string(accepted));
    set_text(IDC_LINES_WORD, Load(accepted == 1 ? IDS_LINE : IDS_LINES));
    set_text(IDC_ERRORS, std::to_string(errors));
    log_.Show(*this, IDC_LOG);
  }
  SharedLog log_;
  std::vector<vs_ncinfo2_t> connections_;
  ImportContext context_;
  std::string path_;
  ImportResult result_;
  unsigned accepted_ = 0, errors_ = 0;
};

// Cancel is refused while the entries are made: each creation runs to its end.
class CImpWizImportPage : public Ferovan::WizardProgressStep {
 public:
  CImpWizImportPage()
      : WizardProgressStep(Module(), IDD_IMPORT, 0, IDS_IMPORT, IDS_IMPORT_TEXT, Ferovan::ProgressCancel::Refused) {}

 protected:
  bool Prepare() override {
    CImpWizSheet& sheet = SheetOf(*this);
    set_pos(IDC_PROGRESS, 0);
    log_.Clear();
    set_text(IDC_LOG, "");
    {
      std::lock_guard hold(log_.lock());
      processed_ = added_ = errors_ = 0;
      done_ = false;
    }
    set_range(IDC_PROGRESS, 0, static_cast<int>(static_cast<uint16_t>(sheet.entries.size())));
    systems::ISystem* system = nullptr;
    // A failure is not fatal: the pointer stays null, and the job then neither pushes a system nor
    // tests whether it is offline.
    if (com::FAILED(FrvGetCurrentSystem(&system))) system = nullptr;
    system_ = ComPtr<systems::ISystem>::attach(system);
    try {
      FrvEnsureSystemConnection();  // a logon, when one is needed, is asked here, not by the job
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    // The job gets its own copies of entries, caption and words, so it reads nothing from the
    // sheet while it runs.
    entries_ = sheet.entries;
    caption_ = sheet.caption();
    words_ = LoadImportWords();
    return true;
  }
  bool Work(Ferovan::WorkerContext& w) override {
    // The job's calls run for the wizard's system.
    FrvSystemToken token = 0;
    // The push is undone only if it succeeded, as the token has no meaning otherwise.
    const bool pushed = system_ && com::SUCCEEDED(FrvPushSystem(system_.get(), &token));
    Import(entries_, w, caption_);
    if (pushed) FrvPopSystem(token);
    return true;
  }
  void ShowProgress() override { Refresh(); }
  unsigned Ended(bool) override {
    {
      std::lock_guard hold(log_.lock());
      done_ = true;
    }
    Refresh();
    std::lock_guard hold(log_.lock());
    // One failed entry is enough to make the completion page show the interrupted text.
    if (errors_) SheetOf(*this).failed = true;
    return ui::PSWIZB_NEXT;
  }

 private:
  // Two kinds of failure are kept apart. When no session can be made, the whole import ends at
  // once with a message, without the closing counts. When a single creation fails, that entry is
  // logged as an error and the loop goes on with the next.
  void Import(const std::vector<vs_eginfo2_t>& entries, Ferovan::WorkerContext& w, const std::string& caption) {
    for (const vs_eginfo2_t& entry : entries) {
      // Optional so that the session can be built inside the first try block and still live on for
      // the creation; each entry gets a session of its own.
      std::optional<frvtools::TelvoSession> session;
      try {
        // No window on the job's thread: a system that went offline since the page began ends
        // the import as a session that cannot be made, instead of asking for a logon.
        if (system_ && system_->IsOfflineSystem() != com::S_OK && system_->IsConnected(1, 0) != com::S_OK)
          throw com::ComError(FRV_E_LOGON_CANCELLED);
        session.emplace();
      } catch (const com::ComError& e) {
        const std::string text = ErrorText(e);
        log_.Append("\r\n" + LogText(words_.error, text) + "\r\n");
        {
          std::lock_guard hold(log_.lock());
          ++errors_;
        }
        w.Error(text, caption);  // shown on the GUI thread, over the wizard
        return;
      }
      log_.Append(LogText(words_.adding, std::string_view(entry.rnr.tlnrnr, strnlen(entry.rnr.tlnrnr, 4))));
      try {
        const std::string number = CreateEntry(*session, entry);
        session->end();
        // A line without a number: the log names the one the device got, if any.
        log_.Append((entry.rnr.tlnrnr[0] || number.empty() ? std::string(" ") : LogText(words_.given, number)) +
                    "\r\n");
        // Taken after the log line is written, for the same reason as everywhere here: Append
        // needs the mutex itself.
        std::lock_guard hold(log_.lock());
        ++added_;
      } catch (const com::ComError& e) {
        log_.Append("\r\n" + LogText(words_.error, ErrorText(e)) + "\r\n");
        std::lock_guard hold(log_.lock());
        ++errors_;
      }
      // Counts the entry whether it was created or rejected; the progress bar follows this number.
      std::lock_guard hold(log_.lock());
      ++processed_;
    }
    // Rejected entries are the difference of the two counts: 5 processed and 3 added are logged as
    // 3 added and 2 rejected.
    unsigned added, processed;
    {
      std::lock_guard hold(log_.lock());
      added = added_;
      processed = processed_;
    }
    log_.Append(words_.finished + "\r\n  " + Counted(words_.added_one, words_.added, added) + "\r\n  " +
                Counted(words_.rejected_one, words_.rejected, processed - added) + "\r\n");
  }
  void Refresh() {
    unsigned processed;
    {
      std::lock_guard hold(log_.lock());
      processed = processed_;
    }
    set_pos(IDC_PROGRESS, static_cast<int>(processed));
    log_.Show(*this, IDC_LOG);
  }
  SharedLog log_;
  ComPtr<systems::ISystem> system_;
  std::vector<vs_eginfo2_t> entries_;
  std::string caption_;
  ImportWords words_;  // loaded on the GUI thread, read by the job
  unsigned processed_ = 0, added_ = 0, errors_ = 0;
  bool done_ = false;
};

class CImpWizCompletionPage : public Ferovan::WizardFinishPage<CImpWizSheet> {
 public:
  explicit CImpWizCompletionPage(CImpWizSheet& sheet)
      : WizardFinishPage(sheet, Module(), IDD_COMPLETION, IDC_TITLE, {}, ui::PSWIZB_FINISH) {}

 protected:
  bool on_set_active() override {
    // The replacement text is set before the base class activates the page; without a failure the
    // text of the dialog resource stays.
    if (wiz_.failed || wiz_.cancelled) set_text(IDC_RESULT, ui::load_string(Module(), IDS_INTERRUPTED));
    return WizardFinishPage::on_set_active();
  }
};

class CIpHwImpWiz final : public com::ComObject<CIpHwImpWiz, Ferovan::IFrvIpHwImpWiz>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvIpHwImpWiz>(this)}, riid, ppv);
  }

  // S_OK after Finish, S_FALSE otherwise. The sheet is shown without an owner window.
  HRESULT DoModal(Ferovan::HWND, vs_id_t module) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      CImpWizSheet sheet(module);
      // Run gets no owner; the window passed to DoModal is ignored. The sheet lives on the stack,
      // so path, entries and flags end with this call.
      return sheet.Run(0);
    });
  }
};

}  // namespace

CImpWizSheet::CImpWizSheet(const vs_id_t& id) : WizardSheet(ui::load_string(Module(), IDS_CAPTION)), module(id) {
  // Pages appear in the order they are added, and each relies on what the one before left in the
  // sheet, so the order must not change.
  set_wizard_pictures(Module(), IDB_WATERMARK, IDB_HEADER);
  add_page(ui::make_page_handle(
      std::make_unique<Ferovan::WizardTitlePage>(Module(), IDD_WELCOME, IDC_TITLE, ui::PSWIZB_NEXT), {}));
  add_page(ui::make_page_handle(std::make_unique<CImpWizPathPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CImpWizLoadFilePage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CImpWizImportPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CImpWizCompletionPage>(*this), {}));
}

HRESULT CreateIpHwImpWiz(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first so that the caller does not read a stale pointer when the creation fails.
  if (ppv) *ppv = nullptr;
  return CIpHwImpWiz::create_instance(outer, riid, ppv);
}

}  // namespace frvnetdevimport
