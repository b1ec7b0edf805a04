// The DECT initialisation-file wizard: welcome, the local "dect.ini", the transfer into the
// folder "/ide/" of the telephone system with a numbered backup of the old file, completion.
// The transfer runs on the worker runner; its question and errors (the transfer's own too) go
// through the GUI thread.
// A transfer that does not complete gives the old file its name back, so the system is never
// left without its "dect.ini".
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/wizard.h"
#include "ferovan/worker.h"
#include "folders.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/transfer.h"
#include "frvtools/zip_transfer.h"
#include "radio.h"
#include "systems/interfaces.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvradio {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_OK;

bool IsDectIniPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
  return last == "dect.ini";
}

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
constexpr unsigned kTimer = 314;

std::string format(int id, auto... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// The text a failed service call shows: the server's description, else the system's text.
std::string error_text(const ComError& e) {
  if (auto* f = dynamic_cast<const FrvComError*>(&e)) {
    const std::string d = f->Description();
    if (!d.empty()) return d;
  }
  return FrvErrorMessage(e.error());
}

// The progress sink: bytes sent so far and the cancel request, under its own lock.
class CProgress final : public com::ComObject<CProgress, IFrvProgressNotify> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv);
  }
  HRESULT OnProgress(uint32_t current, uint32_t) override {
    std::lock_guard hold(lock_);
    if (current) current_ = current;
    return cancel_ ? 1 : 0;
  }
  void Start(uint32_t total) {
    std::lock_guard hold(lock_);
    total_ = total;
    current_ = 0;
  }
  void Cancel() {
    std::lock_guard hold(lock_);
    cancel_ = true;
  }
  bool Cancelled() const {
    std::lock_guard hold(lock_);
    return cancel_;
  }
  std::pair<uint32_t, uint32_t> Position() const {
    std::lock_guard hold(lock_);
    return {current_, total_};
  }

 private:
  mutable std::mutex lock_;
  uint32_t total_ = 0, current_ = 0;
  bool cancel_ = false;
};

class CInstDECTiniSheet : public ui::PropertySheet {
 public:
  CInstDECTiniSheet(std::string caption, com::IUnknown* starter) : PropertySheet(std::move(caption), true) {
    if (starter) starter->AddRef();
    starter_ = ComPtr<com::IUnknown>::attach(starter);
    set_wizard_pictures(own(), IDB_INI_WATERMARK, IDB_INI_HEADER);
  }
  std::string path;
  bool failed = false, cancelled = false;

 private:
  ComPtr<com::IUnknown> starter_;
};

CInstDECTiniSheet& wizard_of(ui::PropertyPage& page) { return static_cast<CInstDECTiniSheet&>(*page.sheet()); }

class CWelcomePage : public Ferovan::WizardTitlePage {
 public:
  CWelcomePage() : WizardTitlePage(own(), IDD_INI_WELCOME, IDC_INI_TITLE, ui::PSWIZB_NEXT) {}
};

class CPathPage : public ui::PropertyPage {
 public:
  CPathPage() : PropertyPage(own(), IDD_INI_PATH) {
    set_header(ui::load_string(own(), IDS_PATH_TITLE), ui::load_string(own(), IDS_PATH_SUBTITLE));
  }

 protected:
  bool on_init_dialog() override {
    const bool done = PropertyPage::on_init_dialog();
    path_ = wizard_of(*this).path;
    if (!path_.empty()) set_text(IDC_INI_PATH, path_);
    return done;
  }
  bool on_set_active() override {
    Buttons(!path_.empty());
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_INI_PATH && code == ui::EN_CHANGE && sheet()) Buttons(!text(IDC_INI_PATH).empty());
    if (id == IDC_INI_BROWSE && code == ui::BN_CLICKED) Browse();
    return false;
  }
  // The chosen file must exist and be called "dect.ini".
  int on_wizard_next() override {
    path_ = text(IDC_INI_PATH);
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
      ui::message_box(sheet()->handle(), format(IDS_FILE_MISSING, path_), sheet()->caption(),
                      ui::MB_OK | ui::MB_ICONERROR);
      set_focus(IDC_INI_PATH);
      return -1;
    }
    if (!IsDectIniPath(path_)) {
      ui::message_box(sheet()->handle(), ui::load_string(IDS_BAD_NAME), ui::load_string(IDS_BAD_NAME_CAPTION),
                      ui::MB_OK);
      return -1;
    }
    wizard_of(*this).path = path_;
    return PropertyPage::on_wizard_next();
  }

 private:
  void Buttons(bool next) { sheet()->set_wizard_buttons(ui::PSWIZB_BACK | (next ? ui::PSWIZB_NEXT : 0u)); }
  void Browse() {
    ui::FileDialogRequest request;
    request.owner = sheet()->handle();
    request.default_ext = "ini";
    request.must_exist = true;
    request.path_must_exist = true;
    char filter[201] = {};
    if (com::SUCCEEDED(FrvGetIniFilter(filter, sizeof filter)) && filter[0]) {
      for (const char* p = filter; *p;) {
        std::string description = p;
        p += description.size() + 1;
        if (!*p) break;
        std::string pattern = p;
        p += pattern.size() + 1;
        request.filters.emplace_back(std::move(description), std::move(pattern));
      }
    }
    if (request.filters.empty()) request.filters.emplace_back("*.ini", "*.ini");
    if (auto chosen = ui::host().file_dialog(request)) {
      path_ = *chosen;
      set_text(IDC_INI_PATH, path_);
      Buttons(true);
    }
  }

  std::string path_;
};

// The texts the job shows, loaded on the GUI thread (the job reads no resources).
struct JobTexts {
  std::string caption, overwrite, overwrite_caption, rename_back, no_backup_name;
};

// `pattern` with its first insert `marker` replaced by `value`.
std::string insert(std::string pattern, const std::string& marker, const std::string& value) {
  const size_t at = pattern.find(marker);
  if (at != std::string::npos) pattern.replace(at, marker.size(), value);
  return pattern;
}

// What the transfer job reports to the page once it has ended.
struct Outcome {
  bool failed = false;
  bool declined = false;
};

class CProgressPage : public ui::PropertyPage {
 public:
  CProgressPage() : PropertyPage(own(), IDD_INI_PROGRESS), worker_(*this, kTimer) {
    set_header(ui::load_string(own(), IDS_UPLOAD_TITLE), ui::load_string(own(), IDS_UPLOAD_SUBTITLE));
    IFrvProgressNotify* made = nullptr;
    CProgress::create_instance(nullptr, IFrvProgressNotify::iid, reinterpret_cast<void**>(&made));
    sink_ = ComPtr<CProgress>::attach(static_cast<CProgress*>(made));
  }

 protected:
  bool on_init_dialog() override {
    const bool done = PropertyPage::on_init_dialog();
    set_text(IDC_INI_STATUS, format(IDS_WILL_COPY, wizard_of(*this).path));
    set_range(IDC_INI_BAR, 0, 100);
    return done;
  }
  bool on_set_active() override {
    sheet()->set_wizard_buttons(0);
    if (!started_) {
      started_ = true;
      const std::string local = wizard_of(*this).path;
      texts_ = {ui::load_string(IDS_UPLOAD_WIZARD), ui::load_string(IDS_OVERWRITE), ui::load_string(IDS_OVERWRITE_CAPTION),
                ui::load_string(IDS_RENAME_BACK_FAILED), ui::load_string(IDS_NO_BACKUP_NAME)};
      ComPtr<systems::ISystem> system;
      FrvGetCurrentSystem(system.put());
      worker_.Start(
          [this, local, system](Ferovan::WorkerContext& w) {
            // The job talks to the wizard's system through sessions of its own thread.
            const bool pushed = system && com::SUCCEEDED(FrvPushSystem(system.get()));
            outcome_ = Transfer(w, local);
            if (pushed) FrvPopSystem();
          },
          [this] { Done(); });
    }
    return true;
  }
  void on_timer(unsigned id) override {
    if (id != kTimer) return;
    if (!done_) {
      const auto [current, total] = sink_->Position();
      if (total == 0xFFFFFFFF) {
        set_pos(IDC_INI_BAR, 0);
        enable(IDC_INI_BAR, false);
      } else if (total != 0) {
        set_pos(IDC_INI_BAR, static_cast<int>(static_cast<double>(current) / total * 100.0));
      }
    }
    worker_.OnTimer(id);
  }
  // Cancel never closes the wizard here: the transfer stops at its next progress report.
  bool on_query_cancel() override {
    sink_->Cancel();
    worker_.RequestCancel();
    return false;
  }

 private:
  // Runs on the worker: no window, no host; questions and errors through `w`.
  Outcome Transfer(Ferovan::WorkerContext& w, const std::string& local) {
    Outcome out;
    struct stat st {};
    if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
      out.failed = true;
      return out;
    }
    sink_->Start(static_cast<uint32_t>(std::min<long long>(st.st_size, 0xFFFFFFFE)));
    // Only a "dect.ini" (in any case) passes the path page: the system's file is "/ide/dect.ini",
    // its backups "dect<n>.bak", whatever the case of the local name.
    const std::string file = "dect.ini";
    const std::string name = "dect";
    const std::string target = "/ide/" + file;
    std::string backup;  // the old file's name on the system while the new one is sent
    vs_fsiteminfo_t old{};
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      auto restore = [&] {
        if (backup.empty()) return;
        vs_fsiteminfo_t back = old;
        std::memset(back.name, 0, sizeof back.name);
        std::memcpy(back.name, file.data(), std::min(file.size(), sizeof back.name - 1));
        vs_fsiteminfo_t* answer = nullptr;
        const HRESULT hr = t->fsiteminfo_set(("/ide/" + backup).c_str(), &back, &answer);
        com::CoTaskMemFree(answer);
        if (com::FAILED(hr)) w.Error(insert(texts_.rename_back, "%1", backup), texts_.caption);
        backup.clear();
      };
      if (t->fsitem_exists(target.c_str()) == S_OK) {
        vs_fsiteminfo_t* info = nullptr;
        HRESULT hr = t->fsiteminfo_get(target.c_str(), &info);
        Ferovan::CAutoDestroy<vs_fsiteminfo_t*, Ferovan::CCoTaskMemFree> guard(info);
        frvtools::check_call(hr);
        if (info) old = *info;
        std::string free_name;
        for (unsigned n = 1; n <= kMaxBackupNumber && free_name.empty(); ++n) {
          const std::string candidate = name + std::to_string(n) + ".bak";
          hr = t->fsitem_exists(("/ide/" + candidate).c_str());
          if (com::FAILED(hr)) frvtools::check_call(hr);
          if (hr != S_OK) free_name = candidate;
        }
        if (free_name.empty()) {
          w.Error(texts_.no_backup_name, texts_.caption);
          out.failed = true;
        } else if (w.Ask(insert(texts_.overwrite, "%1!s!", free_name), texts_.overwrite_caption,
                         ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) {
          out.declined = true;
        } else {
          vs_fsiteminfo_t renamed = old;
          std::memset(renamed.name, 0, sizeof renamed.name);
          std::memcpy(renamed.name, free_name.data(), std::min(free_name.size(), sizeof renamed.name - 1));
          vs_fsiteminfo_t* answer = nullptr;
          hr = t->fsiteminfo_set(target.c_str(), &renamed, &answer);
          com::CoTaskMemFree(answer);
          frvtools::check_call(hr);
          backup = free_name;
        }
      }
      if (!out.failed && !out.declined) {
        vs_path_t path{};
        std::memcpy(path.path, target.data(), std::min(target.size(), sizeof path.path - 1));
        // The transfer's own failure is shown through the GUI thread, after the clean-up.
        HRESULT sent = S_OK;
        std::string transfer_error;
        try {
          sent = FrvUploadUnshown(local.c_str(), &path, t, sink_.get());
        } catch (const ComError& e) {
          sent = e.error();
          transfer_error = error_text(e);
        }
        if (sent != S_OK) {
          if (t->fsitem_exists(target.c_str()) == S_OK) frvtools::check_call(t->fsitem_remove(target.c_str()));
          if (com::FAILED(sent)) out.failed = true;
          if (!transfer_error.empty()) w.Error(transfer_error, texts_.caption);
          restore();
        }
      }
      try {
        session.end();
      } catch (const ComError&) {
      }
    } catch (const ComError& e) {
      w.Error(error_text(e), texts_.caption);
      out.failed = true;
      // The old file gets its name back through a session of its own.
      if (!backup.empty()) {
        try {
          frvtools::TelvoSession again;
          vs_fsiteminfo_t back = old;
          std::memset(back.name, 0, sizeof back.name);
          std::memcpy(back.name, file.data(), std::min(file.size(), sizeof back.name - 1));
          vs_fsiteminfo_t* answer = nullptr;
          const HRESULT hr = again.telvo()->fsiteminfo_set(("/ide/" + backup).c_str(), &back, &answer);
          com::CoTaskMemFree(answer);
          if (com::FAILED(hr)) throw ComError(hr);
        } catch (const ComError&) {
          w.Error(insert(texts_.rename_back, "%1", backup), texts_.caption);
        }
      }
    }
    return out;
  }

  // On the GUI thread once the job has ended.
  void Done() {
    done_ = true;
    set_text(IDC_INI_STATUS, "");
    set_pos(IDC_INI_BAR, 100);
    enable(IDC_INI_BAR, false);
    const bool cancelled = sink_->Cancelled() || outcome_.declined;
    if (outcome_.failed || cancelled) {
      set_pos(IDC_INI_BAR, 0);
      set_text(IDC_INI_DONE, ui::load_string(outcome_.failed ? IDS_TRANSFER_FAILED : IDS_TRANSFER_INTERRUPTED));
    }
    show(IDC_INI_DONE, true);
    if (outcome_.failed) wizard_of(*this).failed = true;
    if (cancelled) wizard_of(*this).cancelled = true;
    sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
  }

  Ferovan::Worker worker_;
  ComPtr<CProgress> sink_;
  Outcome outcome_;
  JobTexts texts_;
  bool started_ = false, done_ = false;
};

class CCompletionPage : public ui::PropertyPage {
 public:
  CCompletionPage() : PropertyPage(own(), IDD_INI_COMPLETION) { set_hide_header(); }

 protected:
  bool on_set_active() override {
    set_font(IDC_INI_TITLE, ui::FontHint::Title);
    auto& w = wizard_of(*this);
    if (w.failed || w.cancelled) {
      set_text(IDC_INI_RESULT, ui::load_string(IDS_INSTALL_FAILED));
    } else {
      bool offline = false;
      try {
        offline = FrvIsOffline();
      } catch (...) {
      }
      if (offline) set_text(IDC_INI_RESULT, ui::load_string(IDS_INSTALLED_OFFLINE));
    }
    sheet()->set_wizard_buttons(ui::PSWIZB_FINISH);
    return true;
  }
};

}  // namespace

HRESULT RunIniWizard(ui::Handle owner, com::IUnknown* starter, LPCITEMIDLIST) {
  ui::ModuleScope scope(module_resources());
  CInstDECTiniSheet sheet(ui::load_string(IDS_UPLOAD_WIZARD), starter);
  sheet.add_page(ui::make_page_handle(std::make_unique<CWelcomePage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CPathPage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CProgressPage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CCompletionPage>(), {}));
  sheet.do_modal(owner);
  return S_OK;
}

}  // namespace frvradio
