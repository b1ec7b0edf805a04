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
#include <optional>

#include "ferovan/folder_icons.h"
#include "ferovan/wizard.h"
#include "folders.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/transfer.h"
#include "frvtools/zip_transfer.h"
#include "radio.h"
#include "systems/interfaces.h"
#include "ui/host.h"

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

std::string format(int id, auto... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// Gives the system's file `path` (its record `info`) the name `name`: the call's result.
HRESULT RenameFile(telvo::ITelvo* t, const std::string& path, vs_fsiteminfo_t info, const std::string& name) {
  std::memset(info.name, 0, sizeof info.name);
  std::memcpy(info.name, name.data(), std::min(name.size(), sizeof info.name - 1));
  frvtools::TaskBlock<vs_fsiteminfo_t> answer;
  return t->fsiteminfo_set(path.c_str(), &info, answer.out());
}

struct IniState {
  std::string path;
  bool failed = false, cancelled = false;
  std::string saved_as;  // the name the former file was kept under on the system, if there was one
};

// Next only with a name; the chosen file must exist and be called "dect.ini".
class CPathPage final : public Ferovan::WizardFileStep {
 public:
  explicit CPathPage(IniState& s)
      : WizardFileStep(own(), IDD_INI_PATH, 0, IDS_PATH_TITLE, IDS_PATH_SUBTITLE, IDC_INI_PATH, IDC_INI_BROWSE, s.path),
        s_(s) {}

 protected:
  std::optional<ui::FileDialogRequest> BrowseRequest() override {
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
    return request;
  }
  int on_wizard_next() override {
    const std::string path = FileName();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      ui::message_box(sheet()->handle(), format(IDS_FILE_MISSING, path), sheet()->caption(),
                      ui::MB_OK | ui::MB_ICONERROR);
      set_focus(IDC_INI_PATH);
      return -1;
    }
    if (!IsDectIniPath(path)) {
      ui::message_box(sheet()->handle(), ui::load_string(IDS_BAD_NAME), ui::load_string(IDS_BAD_NAME_CAPTION),
                      ui::MB_OK);
      return -1;
    }
    s_.path = path;
    return WizardFileStep::on_wizard_next();
  }

 private:
  IniState& s_;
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
// A Cancel counts only when the transfer stopped for it: one that came after the last block
// leaves the file installed, and the page says so.
struct Outcome {
  bool failed = false;
  bool declined = false;
  bool stopped = false;
  std::string saved_as;  // the former file's backup name
  uint32_t bytes = 0;    // the file's size, all of it sent when the transfer succeeded
};

// Cancel never closes the wizard here: the transfer stops at its next progress report.
class CProgressPage final : public Ferovan::WizardProgressStep {
 public:
  explicit CProgressPage(IniState& s)
      : WizardProgressStep(own(), IDD_INI_PROGRESS, 0, IDS_UPLOAD_TITLE, IDS_UPLOAD_SUBTITLE,
                           Ferovan::ProgressCancel::StopJob),
        s_(s) {}

 protected:
  bool on_init_dialog() override {
    const bool done = WizardProgressStep::on_init_dialog();
    set_text(IDC_INI_STATUS, format(IDS_WILL_COPY, s_.path));
    set_range(IDC_INI_BAR, 0, 100);
    return done;
  }
  bool Prepare() override {
    local_ = s_.path;
    texts_ = {ui::load_string(IDS_UPLOAD_WIZARD), ui::load_string(IDS_OVERWRITE), ui::load_string(IDS_OVERWRITE_CAPTION),
              ui::load_string(IDS_RENAME_BACK_FAILED), ui::load_string(IDS_NO_BACKUP_NAME)};
    system_ = nullptr;
    FrvGetCurrentSystem(system_.put());
    return true;
  }
  bool Work(Ferovan::WorkerContext& w) override {
    // The job talks to the wizard's system through sessions of its own thread.
    const bool pushed = system_ && com::SUCCEEDED(FrvPushSystem(system_.get()));
    outcome_ = Transfer(w, local_);
    if (pushed) FrvPopSystem();
    return true;
  }
  void ShowProgress() override {
    const Ferovan::WizardProgressSink::Reading now = sink_->Take();
    if (now.total == 0xFFFFFFFF) {
      set_pos(IDC_INI_BAR, 0);
      enable(IDC_INI_BAR, false);
    } else if (now.total != 0) {
      set_pos(IDC_INI_BAR, static_cast<int>(static_cast<double>(now.current) / now.total * 100.0));
      set_text(IDC_INI_STATUS, format(IDS_WILL_COPY, s_.path) + "\n" + Bytes(now.current, now.total));
    }
  }
  void OnStop() override { sink_->Cancel(); }
  unsigned Ended(bool) override {
    Done();
    return ui::PSWIZB_NEXT;
  }

 private:
  static std::string Bytes(uint32_t sent, uint32_t total) {
    return format(IDS_BYTES_SENT, std::to_string(sent), std::to_string(total));
  }
  // Runs on the worker: no window, no host; questions and errors through `w`.
  Outcome Transfer(Ferovan::WorkerContext& w, const std::string& local) {
    Outcome out;
    struct stat st {};
    if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
      out.failed = true;
      return out;
    }
    out.bytes = static_cast<uint32_t>(std::min<long long>(st.st_size, 0xFFFFFFFE));
    sink_->Set(0, out.bytes);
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
        if (com::FAILED(RenameFile(t, "/ide/" + backup, old, file)))
          w.Error(insert(texts_.rename_back, "%1", backup), texts_.caption);
        backup.clear();
      };
      if (t->fsitem_exists(target.c_str()) == S_OK) {
        frvtools::TaskBlock<vs_fsiteminfo_t> info;
        HRESULT hr = t->fsiteminfo_get(target.c_str(), info.out());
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
          frvtools::check_call(RenameFile(t, target, old, free_name));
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
          transfer_error = ErrorText(e);
        }
        if (sent != S_OK) {
          if (t->fsitem_exists(target.c_str()) == S_OK) frvtools::check_call(t->fsitem_remove(target.c_str()));
          if (com::FAILED(sent))
            out.failed = true;
          else
            out.stopped = true;
          if (!transfer_error.empty()) w.Error(transfer_error, texts_.caption);
          restore();
        }
        out.saved_as = backup;
      }
      try {
        session.end();
      } catch (const ComError&) {
      }
    } catch (const ComError& e) {
      w.Error(ErrorText(e), texts_.caption);
      out.failed = true;
      // The old file gets its name back through a session of its own.
      if (!backup.empty()) {
        try {
          frvtools::TelvoSession again;
          const HRESULT hr = RenameFile(again.telvo(), "/ide/" + backup, old, file);
          if (com::FAILED(hr)) throw ComError(hr);
        } catch (const ComError&) {
          w.Error(insert(texts_.rename_back, "%1", backup), texts_.caption);
        }
      }
    }
    return out;
  }

  // On the GUI thread once the job has ended.
  // A transfer that ended whole leaves its bar full and lit with the bytes sent; one that did
  // not, an empty grey bar and the reason.
  void Done() {
    const bool cancelled = outcome_.stopped || outcome_.declined;
    if (outcome_.failed || cancelled) {
      set_text(IDC_INI_STATUS, "");
      set_pos(IDC_INI_BAR, 0);
      enable(IDC_INI_BAR, false);
      set_text(IDC_INI_DONE, ui::load_string(outcome_.failed ? IDS_TRANSFER_FAILED : IDS_TRANSFER_INTERRUPTED));
    } else {
      set_text(IDC_INI_STATUS, format(IDS_WILL_COPY, s_.path) + "\n" + Bytes(outcome_.bytes, outcome_.bytes));
      set_pos(IDC_INI_BAR, 100);
      enable(IDC_INI_BAR, true);
      s_.saved_as = outcome_.saved_as;
    }
    show(IDC_INI_DONE, true);
    if (outcome_.failed) s_.failed = true;
    if (cancelled) s_.cancelled = true;
  }

  IniState& s_;
  com::ComPtr<Ferovan::WizardProgressSink> sink_ = Ferovan::WizardProgressSink::Make();
  ComPtr<systems::ISystem> system_;
  std::string local_;
  Outcome outcome_;
  JobTexts texts_;
};

class CInstDECTiniSheet;

// After the transfer, which cannot be gone back over: Finish alone.
class CCompletionPage final : public Ferovan::WizardFinishPage<CInstDECTiniSheet> {
 public:
  CCompletionPage(CInstDECTiniSheet& sheet, IniState& s)
      : WizardFinishPage(sheet, own(), IDD_INI_COMPLETION, IDC_INI_TITLE, {}, ui::PSWIZB_FINISH), s_(s) {}

 protected:
  // The page names the backup the system made of the former file, or none when there was none.
  bool on_set_active() override {
    if (s_.failed || s_.cancelled)
      set_text(IDC_INI_RESULT, ui::load_string(IDS_INSTALL_FAILED));
    else if (!s_.saved_as.empty())
      set_text(IDC_INI_RESULT, format(IDS_INSTALLED_SAVED, s_.saved_as));
    else
      set_text(IDC_INI_RESULT, ui::load_string(IDS_INSTALLED_OFFLINE));
    return WizardFinishPage::on_set_active();
  }

 private:
  IniState& s_;
};

// The wizard: the transfer is its one write, done on its page; Finish writes nothing.
class CInstDECTiniSheet final : public Ferovan::WizardSheet {
 public:
  CInstDECTiniSheet(com::IUnknown* starter) : WizardSheet(ui::load_string(IDS_UPLOAD_WIZARD)) {
    Hold(starter);
    set_wizard_pictures(own(), IDB_INI_WATERMARK, IDB_INI_HEADER);
    add_page(std::make_shared<Ferovan::WizardTitlePage>(own(), IDD_INI_WELCOME, IDC_INI_TITLE, ui::PSWIZB_NEXT));
    add_page(std::make_shared<CPathPage>(state_));
    add_page(std::make_shared<CProgressPage>(state_));
    add_page(std::make_shared<CCompletionPage>(*this, state_));
  }

 protected:
  bool Create() override { return true; }

 private:
  IniState state_;
};

}  // namespace

HRESULT RunIniWizard(ui::Handle owner, com::IUnknown* starter, LPCITEMIDLIST) {
  ui::ModuleScope scope(module_resources());
  // An offline configuration has no file system of its own to take the file: the box says
  // where it is installed instead of a transfer that cannot succeed.
  bool offline = false;
  try {
    offline = FrvIsOffline();
  } catch (...) {
  }
  if (offline) {
    ui::message_box(owner, ui::load_string(IDS_INI_ONLINE_ONLY), ui::load_string(IDS_UPLOAD_WIZARD),
                    ui::MB_OK | ui::MB_ICONINFORMATION);
    return S_OK;
  }
  CInstDECTiniSheet sheet(starter);
  sheet.Run(owner);
  return S_OK;
}

}  // namespace frvradio
