#include "wizards.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "book_import.h"
#include "book_store.h"
#include "directory.h"
#include "ferovan/wizard.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/validators.h"
#include "platform/error_words.h"
#include "service.h"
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
      // A file the export would replace is confirmed first, unless the save dialog just asked.
      FRV_DDV_Path(&dx, path, sheet.import, !sheet.import && path != confirmed_, false);
    } catch (const ui::ExchangeFailed&) {
      return -1;
    }
    sheet.path = path;
    if (!sheet.import) {
      // The book as the system holds it now (an import in the same window included).
      if (sheet.read) {
        try {
          sheet.entries = sheet.read();
        } catch (const com::ComError& e) {
          FrvReportError(handle(), e);
          sheet.failed = true;
          return PropertyPage::on_wizard_next();
        }
      }
      // The old file stays whole unless the new one was written completely; a file that was
      // there keeps its permissions, a new one is the user's alone.
      struct stat st;
      const mode_t mode = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0600;
      const platform::AtomicWriteStatus status =
          WriteBookFile(path, sheet.entries, UserBookSeparator(), UserBookTexts(), mode);
      if (!status.ok()) {
        // Why, in words; nothing was written (a file that was there is as it was).
        platform::trace(trace_channel(), 1, "export: %s", status.message.c_str());
        const std::string reason = platform::error_reason(
            status.error ? status.error : EIO, static_cast<platform::Language>(ui::language()), platform::FileUse::Write);
        ui::message_box(handle(), LogText(Load(IDS_EXP_WRITE_FAILED), path, reason), sheet.caption(),
                        ui::MB_OK | ui::MB_ICONERROR);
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
      std::error_code ec;
      confirmed_ = !import && std::filesystem::exists(*chosen, ec) ? *chosen : std::string();
      set_text(IDC_PATH, *chosen);
      buttons(true);
    }
  }

  std::string confirmed_;  // the existing file whose replacement the save dialog confirmed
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
    set_text(IDC_LINES_WORD, Load(IDS_LINES));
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
    set_text(IDC_LINES_WORD, Load(loader_->entries().size() == 1 ? IDS_LINE : IDS_LINES));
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

// The import page: the entries a step's time allows, in one session, their writes kept by a
// commit a second; Cancel is refused.
class ImportPage : public ui::PropertyPage {
 public:
  ImportPage() : PropertyPage(Module(), IDD_IMP_IMPORT) { set_header(Load(IDS_IMPORT), Load(IDS_IMPORT_TEXT)); }

 protected:
  bool on_set_active() override {
    sheet()->set_wizard_buttons(0);
    finished_ = false;
    log_.clear();
    log_shown_at_ = INT64_MIN / 2;
    set_text(IDC_LOG, "");
    set_range(IDC_PROGRESS, 0, static_cast<int>(SheetOf(*this).entries.size()));
    set_pos(IDC_PROGRESS, 0);
    Start();
    ui::clock().set_timer(*this, kStepTimer, kStepMs);
    return true;
  }
  void on_timer(unsigned id) override {
    if (id != kStepTimer || finished_) return;
    if (import_) {
      // Entries until the step's time is used (at least one).
      finished_ = import_->Step(std::chrono::steady_clock::now() + kImportStep);
      set_pos(IDC_PROGRESS, static_cast<int>(import_->done()));
      log_ = import_->log();
    } else {
      finished_ = true;
    }
    const int64_t now = ui::clock().now_ms();
    if (finished_ || now - log_shown_at_ >= kLogEveryMs) {
      log_shown_at_ = now;
      set_text(IDC_LOG, log_);
      set_sel(IDC_LOG, 0x7FFFFFFF, 0x7FFFFFFF);
    }
    if (finished_) {
      ui::clock().kill_timer(*this, kStepTimer);
      SheetOf(*this).added = import_ ? import_->added() : 0;
      if (!import_ || import_->errors()) SheetOf(*this).failed = true;
      import_.reset();
      session_.reset();
      sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    }
  }
  bool on_query_cancel() override { return false; }
  int on_wizard_back() override { return -1; }

 private:
  // One session for the whole import; without it the import ends at once, in words.
  void Start() {
    import_.reset();
    session_.reset();
    try {
      session_.emplace();
    } catch (const com::ComError& e) {
      log_ = "\r\n" + LogText(Load(260), WizardProgressStep::ErrorText(e)) + "\r\n";
      FrvReportError(0, e);
      session_.reset();
      return;
    }
    group_ = session_->as<telvo::ITelvoWriteGroup>();
    // The log's words in the window's language.
    BookImport::Words words;
    const std::pair<std::string*, int> texts[] = {
        {&words.added_line, 259}, {&words.error, 260}, {&words.finished, 261}, {&words.added, 262}, {&words.rejected, 263}, {&words.not_saved, 264}, {&words.already_line, 265}, {&words.changed_line, 266}, {&words.refused_line, 267}, {&words.already, 268}, {&words.changed, 269}, {&words.added_one, 276}, {&words.rejected_one, 277}, {&words.not_saved_one, 278}, {&words.already_one, 279}, {&words.changed_one, 280}, {&words.needs_type, 283}, {&words.needs_speed_dial, 284}, {&words.needs_access_code, 285}};
    for (const auto& [text, id] : texts) *text = Load(id);
    import_ = std::make_unique<BookImport>(
        session_->telvo(), group_.get(), SheetOf(*this).entries,
        [](com::HRESULT hr) { return WizardProgressStep::ErrorText(FrvComError::from_thread(hr)); }, std::move(words));
    import_->read_book = [](telvo::ITelvo* telvo, const std::function<void(std::span<const vs_tbeinfo_t>)>& take) {
      ReadBookBatches(telvo, take);
    };
  }

  std::optional<frvtools::TelvoSession> session_;
  com::ComPtr<telvo::ITelvoWriteGroup> group_;
  std::unique_ptr<BookImport> import_;
  bool finished_ = false;
  std::string log_;
  int64_t log_shown_at_ = 0;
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

void RunExportWizard(ui::Handle owner, std::function<std::vector<vs_tbeinfo_t>()> read) {
  ui::ModuleScope scope(module_resources());
  BookSheet sheet(Load(IDS_EXP_CAPTION), false);
  sheet.read = read ? std::move(read) : [] {
    std::vector<vs_tbeinfo_t> entries;
    ReadBookBatches([&](std::span<const vs_tbeinfo_t> batch) { entries.insert(entries.end(), batch.begin(), batch.end()); });
    return entries;
  };
  BuildExportWizard(sheet);
  sheet.do_modal(owner);
}

unsigned RunImportWizard(ui::Handle owner) {
  ui::ModuleScope scope(module_resources());
  BookSheet sheet(Load(IDS_IMP_CAPTION), true);
  BuildImportWizard(sheet);
  sheet.do_modal(owner);
  return sheet.added;
}

}  // namespace frvdirectory
