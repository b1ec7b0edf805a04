#include "wizards.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "book_store.h"
#include "directory.h"
#include "ferovan/wizard.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/validators.h"
#include "ui/clock.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvdirectory {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr unsigned kStepTimer = 1;
constexpr int kStepMs = 1;
// A step is a few milliseconds of work: the window is drawn again after each one, and the page's
// log with it, so that a long file or book is not drawn again once per line or entry.
constexpr unsigned kLinesPerStep = 5000;
constexpr auto kImportStep = std::chrono::milliseconds(20);
// A log is written into its edit at most this often while it grows (and once at the end): the
// edit takes the whole text each time, which for a long file costs more than reading it.
constexpr int64_t kLogEveryMs = 100;

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Load(int id) { return ui::load_string(Module(), id); }
BookSheet& SheetOf(ui::PropertyPage& page) { return static_cast<BookSheet&>(*page.sheet()); }

using Ferovan::WizardProgressStep;

// The welcome and completion pages: no header, the title in the title font, one button.
class EndPage : public ui::PropertyPage {
 public:
  EndPage(int id, bool completion, int failed_text)
      : PropertyPage(Module(), id), completion_(completion), failed_text_(failed_text) {
    set_hide_header();
  }

 protected:
  bool on_set_active() override {
    set_font(IDC_TITLE, ui::FontHint::Title);
    if (completion_ && SheetOf(*this).failed) set_text(IDC_RESULT, Load(failed_text_));
    sheet()->set_wizard_buttons(completion_ ? ui::PSWIZB_FINISH : ui::PSWIZB_NEXT);
    return true;
  }
  int on_wizard_back() override { return completion_ ? -1 : PropertyPage::on_wizard_back(); }

 private:
  bool completion_;
  int failed_text_;
};

// The file page: the path typed or chosen, ".csv" added when it has no extension. For an export
// Next writes the file.
class PathPage : public ui::PropertyPage {
 public:
  PathPage(int id, int title, int subtitle) : PropertyPage(Module(), id) { set_header(Load(title), Load(subtitle)); }

 protected:
  bool on_init_dialog() override {
    if (!SheetOf(*this).path.empty()) set_text(IDC_PATH, SheetOf(*this).path);
    return true;
  }
  bool on_set_active() override {
    buttons(!text(IDC_PATH).empty());
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_PATH && code == ui::EN_CHANGE) {
      buttons(!text(IDC_PATH).empty());
      return true;
    }
    if (id == IDC_BROWSE && code == ui::BN_CLICKED) {
      browse();
      return true;
    }
    return false;
  }
  int on_wizard_next() override {
    BookSheet& sheet = SheetOf(*this);
    const std::string path = WithBookExtension(text(IDC_PATH));
    ui::DataExchange dx(*this, true);
    try {
      dx.prepare(IDC_PATH);
      FRV_DDV_Path(&dx, path, sheet.import, false, false);
    } catch (const ui::ExchangeFailed&) {
      return -1;
    }
    sheet.path = path;
    if (!sheet.import) {
      // The old file stays whole unless the new one was written completely.
      const platform::AtomicWriteStatus status = WriteBookFile(path, sheet.entries, UserBookSeparator(), UserBookTexts());
      if (!status.ok()) {
        platform::trace(trace_channel(), 1, "export: %s", status.message.c_str());
        sheet.failed = true;
      }
    }
    return PropertyPage::on_wizard_next();
  }

 private:
  void buttons(bool next) { sheet()->set_wizard_buttons(ui::PSWIZB_BACK | (next ? ui::PSWIZB_NEXT : 0)); }
  void browse() {
    const bool import = SheetOf(*this).import;
    ui::FileDialogRequest request;
    request.save = !import;
    request.owner = sheet()->handle();
    request.filters = FrvGetFilterPairs(".csv");
    if (request.filters.empty()) request.filters.emplace_back("*.csv", "*.csv");
    request.default_ext = "csv";
    request.must_exist = import;
    request.path_must_exist = import;
    request.overwrite_prompt = !import;
    if (auto chosen = ui::host().file_dialog(request)) {
      set_text(IDC_PATH, *chosen);
      buttons(true);
    }
  }
};

// The loading page: the file read whole, then its lines a few at a time on the host's clock.
class LoadPage : public ui::PropertyPage {
 public:
  LoadPage() : PropertyPage(Module(), IDD_IMP_LOAD) { set_header(Load(IDS_LOAD_FILE), Load(IDS_LOAD_FILE_TEXT)); }
  ~LoadPage() override { Stop(); }

 protected:
  bool on_set_active() override {
    sheet()->set_wizard_buttons(0);
    set_text(IDC_LOG, "");
    set_text(IDC_LOADED, "0");
    set_text(IDC_ERRORS, "0");
    show(IDC_STATUS, false);
    std::string reason;
    std::optional<std::string> text = ReadBookFile(SheetOf(*this).path, reason);
    loader_ = std::make_unique<BookLoader>(text ? std::move(*text) : std::string{}, UserBookSeparator(), UserBookTexts());
    if (!text) loader_->Fail(reason);
    shown_ = 0;
    log_shown_at_ = INT64_MIN / 2;
    ui::clock().set_timer(*this, kStepTimer, kStepMs);
    return true;
  }
  void on_timer(unsigned id) override {
    if (id != kStepTimer || !loader_) return;
    const bool done = loader_->Step(kLinesPerStep);
    Refresh(done);
    if (done) Finished();
  }
  bool on_kill_active() override {
    if (loader_) SheetOf(*this).entries = loader_->entries();
    return true;
  }
  int on_wizard_back() override {
    Stop();
    return PropertyPage::on_wizard_back();
  }
  bool on_query_cancel() override {
    Stop();
    return true;
  }

 private:
  void Stop() {
    if (is_created()) ui::clock().kill_timer(*this, kStepTimer);
  }
  void Refresh(bool end) {
    set_text(IDC_LOADED, std::to_string(loader_->entries().size()));
    set_text(IDC_ERRORS, std::to_string(loader_->errors()));
    const int64_t now = ui::clock().now_ms();
    if (loader_->log().size() != shown_ && (end || now - log_shown_at_ >= kLogEveryMs)) {
      shown_ = loader_->log().size();
      log_shown_at_ = now;
      set_text(IDC_LOG, loader_->log());
      set_sel(IDC_LOG, 0x7FFFFFFF, 0x7FFFFFFF);
    }
  }
  void Finished() {
    Stop();
    const bool any = !loader_->entries().empty();
    set_text(IDC_STATUS, Load(any ? IDS_LOADED : IDS_NO_ENTRIES));
    show(IDC_STATUS, true);
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | (any ? ui::PSWIZB_NEXT : 0));
  }

  std::unique_ptr<BookLoader> loader_;
  size_t shown_ = 0;
  int64_t log_shown_at_ = 0;
};

// The import page: the entries a step's time allows, each in a session of its own; Cancel is
// refused.
class ImportPage : public ui::PropertyPage {
 public:
  ImportPage() : PropertyPage(Module(), IDD_IMP_IMPORT) { set_header(Load(IDS_IMPORT), Load(IDS_IMPORT_TEXT)); }

 protected:
  bool on_set_active() override {
    sheet()->set_wizard_buttons(0);
    next_ = added_ = errors_ = 0;
    finished_ = false;
    log_.clear();
    log_shown_at_ = INT64_MIN / 2;
    set_text(IDC_LOG, "");
    set_range(IDC_PROGRESS, 0, static_cast<int>(SheetOf(*this).entries.size()));
    set_pos(IDC_PROGRESS, 0);
    // The log's words in the window's language.
    adding_ = Load(259);
    error_ = Load(260);
    finished_text_ = Load(261);
    added_text_ = Load(262);
    rejected_text_ = Load(263);
    ui::clock().set_timer(*this, kStepTimer, kStepMs);
    return true;
  }
  void on_timer(unsigned id) override {
    if (id != kStepTimer || finished_) return;
    // Entries until the step's time is used (at least one).
    const auto until = std::chrono::steady_clock::now() + kImportStep;
    do Step();
    while (!finished_ && std::chrono::steady_clock::now() < until);
    set_pos(IDC_PROGRESS, static_cast<int>(next_));
    const int64_t now = ui::clock().now_ms();
    if (finished_ || now - log_shown_at_ >= kLogEveryMs) {
      log_shown_at_ = now;
      set_text(IDC_LOG, log_);
      set_sel(IDC_LOG, 0x7FFFFFFF, 0x7FFFFFFF);
    }
    if (finished_) {
      ui::clock().kill_timer(*this, kStepTimer);
      if (errors_) SheetOf(*this).failed = true;
      sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    }
  }
  bool on_query_cancel() override { return false; }
  int on_wizard_back() override { return -1; }

 private:
  void Step() {
    const std::vector<vs_tbeinfo_t>& entries = SheetOf(*this).entries;
    if (next_ >= entries.size()) {
      log_ += finished_text_ + "\r\n  " + LogText(added_text_, std::to_string(added_)) + "\r\n  " +
              LogText(rejected_text_, std::to_string(next_ - added_)) + "\r\n";
      finished_ = true;
      return;
    }
    vs_tbeinfo_t entry = entries[next_];
    std::optional<frvtools::TelvoSession> session;
    try {
      session.emplace();
    } catch (const com::ComError& e) {
      // Without a session the import ends here: the rest is not offered.
      log_ += "\r\n" + LogText(error_, WizardProgressStep::ErrorText(e)) + "\r\n";
      ++errors_;
      FrvReportError(0, e);
      finished_ = true;
      return;
    }
    log_ += LogText(adding_, std::string(entry.tbename.tbename, strnlen(entry.tbename.tbename, 17)));
    vs_bool_t* done = nullptr;
    const com::HRESULT hr = session->telvo()->tbeinfo_add(&entry, &done);
    com::CoTaskMemFree(done);
    if (com::SUCCEEDED(hr)) {
      log_ += " \r\n";
      ++added_;
    } else {
      log_ += "\r\n" + LogText(error_, WizardProgressStep::ErrorText(FrvComError::from_thread(hr))) + "\r\n";
      ++errors_;
    }
    ++next_;
  }

  size_t next_ = 0;
  unsigned added_ = 0, errors_ = 0;
  bool finished_ = false;
  std::string log_;
  int64_t log_shown_at_ = 0;
  std::string adding_, error_, finished_text_, added_text_, rejected_text_;
};

}  // namespace

BookSheet::BookSheet(std::string caption, bool is_import) : PropertySheet(std::move(caption), true), import(is_import) {}

void BuildExportWizard(BookSheet& sheet) {
  sheet.set_wizard_pictures(Module(), IDB_EXP_WATERMARK, IDB_EXP_HEADER);
  sheet.add_page(ui::make_page_handle(std::make_unique<EndPage>(IDD_EXP_WELCOME, false, 0), {}));
  sheet.add_page(ui::make_page_handle(
      std::make_unique<PathPage>(IDD_EXP_PATH, IDS_EXP_SELECT_FILE, IDS_EXP_SELECT_FILE_TEXT), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<EndPage>(IDD_EXP_COMPLETION, true, IDS_EXP_INTERRUPTED), {}));
}

void BuildImportWizard(BookSheet& sheet) {
  sheet.set_wizard_pictures(Module(), IDB_IMP_WATERMARK, IDB_IMP_HEADER);
  sheet.add_page(ui::make_page_handle(std::make_unique<EndPage>(IDD_IMP_WELCOME, false, 0), {}));
  sheet.add_page(ui::make_page_handle(
      std::make_unique<PathPage>(IDD_IMP_PATH, IDS_IMP_SELECT_FILE, IDS_IMP_SELECT_FILE_TEXT), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<LoadPage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<ImportPage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<EndPage>(IDD_IMP_COMPLETION, true, IDS_IMP_INTERRUPTED), {}));
}

void RunExportWizard(ui::Handle owner, std::vector<vs_tbeinfo_t> entries) {
  ui::ModuleScope scope(module_resources());
  BookSheet sheet(Load(IDS_EXP_CAPTION), false);
  sheet.entries = std::move(entries);
  BuildExportWizard(sheet);
  sheet.do_modal(owner);
}

void RunImportWizard(ui::Handle owner) {
  ui::ModuleScope scope(module_resources());
  BookSheet sheet(Load(IDS_IMP_CAPTION), true);
  BuildImportWizard(sheet);
  sheet.do_modal(owner);
}

}  // namespace frvdirectory
