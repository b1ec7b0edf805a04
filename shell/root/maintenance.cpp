// System maintenance commands and the background menu of a system folder.
#include "frvtop/maintenance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "frvtools/closing.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/startup.h"
#include "frvtools/system.h"
#include "frvtop/log_dialogs.h"
#include "frvtop_res.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "platform/shell/view.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_interfaces.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
namespace shell = platform::shell;
using namespace platform::com;

namespace frvtop {
namespace {

constexpr int kIdsConfirmRestart = 108, kIdsRestart = 109, kIdsSaveTitle = 118, kIdsResetTitle = 119,
              kIdsReset = 120, kIdsConfirmReset = 121, kIdsResetLine = 122, kIdsSaveLine = 123;
constexpr int kMenuOffline = 245, kMenuOnline = 244;
constexpr unsigned kProgressFlags = 0x15;  // modal, no time, no bar
constexpr int kPollMs = 2000;
constexpr int kCancelStepMs = 100;  // how soon a Cancel ends a wait
constexpr char kMobilityConfig[] = "/ide/etc/vdl/vdl_conf.txt";

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }
std::string text(int id) { return ui::load_string(root_module(), id); }

void check_call(HRESULT hr) {
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

// Waits `ms` on the host's clock in short steps, so that a Cancel pressed meanwhile ends the
// wait at once instead of after it; false when the user cancelled.
bool pause_unless_cancelled(ui::Clock& clock, ui::Progress& progress, int ms) {
  const int64_t end = clock.now_ms() + ms;
  for (;;) {
    if (progress.cancelled()) return false;
    const int64_t left = end - clock.now_ms();
    if (left <= 0) return true;
    clock.sleep(static_cast<int>(std::min<int64_t>(left, kCancelStepMs)));
  }
}

// Polls the system's progress every 2 s until it reports completion; false when the user
// cancelled first (a Cancel during a wait ends it without another poll).
bool wait_for_system(telvo::ITelvo2* server, ui::Progress& progress) {
  ui::Clock& clock = ui::host().clock();
  for (;;) {
    if (!pause_unless_cancelled(clock, progress, kPollMs)) return false;
    vs_progressinfo_t* info = nullptr;
    check_call(server->backup_get_progressinfo(&info));
    if (!info) return true;  // nothing to wait for
    uint32_t done = info->completed, total = info->total;
    CoTaskMemFree(info);
    progress.set_progress(done, total);
    if (done >= total) return true;
  }
}

// Runs `request` on the current system's server under a progress window and waits for the
// system; `after` runs when the wait was not cancelled. E_FAIL without a progress window.
template <class Request, class After>
HRESULT run_with_progress(int title, int line, Request&& request, After&& after) {
  std::unique_ptr<ui::Progress> progress = ui::host().progress(text(title), kProgressFlags);
  if (!progress) return E_FAIL;
  progress->set_line(1, text(line));
  frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
  ComPtr<telvo::ITelvo2> server = session.as<telvo::ITelvo2>();
  check_call(request(server.get()));
  bool finished = wait_for_system(server.get(), *progress);
  if (finished) after(server.get());
  return S_OK;
}

}  // namespace

HRESULT InitializeSystemData(ui::Handle window) {
  if (ui::message_box(window, text(kIdsReset), text(kIdsConfirmReset),
                      ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2) != ui::IDYES)
    return S_FALSE;
  return run_with_progress(
      kIdsResetTitle, kIdsResetLine, [](telvo::ITelvo2* s) { return s->systemdata_clear(); },
      [](telvo::ITelvo2* s) {
        // The mobility manager keeps a configuration that no longer fits the reset data.
        if (s->fsitem_exists(kMobilityConfig) == S_OK) check_call(s->fsitem_remove(kMobilityConfig));
      });
}

HRESULT SaveSystemData() {
  return run_with_progress(
      kIdsSaveTitle, kIdsSaveLine, [](telvo::ITelvo2* s) { return s->systemdata_save(); }, [](telvo::ITelvo2*) {});
}

HRESULT RestartSystem(ui::Handle window) {
  if (ui::message_box(window, text(kIdsRestart), text(kIdsConfirmRestart),
                      ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2) != ui::IDYES)
    return S_FALSE;
  try {
    GUID id{};
    HRESULT hr = FrvGetCurrentSystemId(id);
    if (FAILED(hr)) throw ComError(hr);
    int choice = 2;
    hr = FrvDisconnectDialog(window, true, true, choice);
    if (hr != S_OK) return hr;
    FrvDisconnectSystem(id, true, false, true, choice != 0);
  } catch (const ComError& e) {
    // A restart that did not happen is no success: the user learns why, and the caller keeps
    // the folder open.
    return FrvReportError(window, e);
  }
  return S_OK;
}

HRESULT ExportOfflineData(ui::Handle window) {
  ComPtr<Ferovan::IFrvBackupWizard> wizard;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvBackupWizard, &wizard);
  if (FAILED(hr)) return hr;
  // S_OK after Finish, S_FALSE after Cancel, a failure when it could not run: the caller decides
  return wizard->DoModal(window);
}

HRESULT EditSystemProperties(systems::ISystem* system) {
  if (!system) throw ComError(E_POINTER);
  systems::SYSTEMINFO info{};
  check_call(system->GetSystemInfo(&info));
  ComPtr<systems::ISystemStore> store;
  HRESULT hr = CoCreateInstance(systems::CLSID_SystemStore, nullptr, CLSCTX_ALL, systems::ISystemStore::iid,
                                store.put_void());
  if (FAILED(hr)) {
    FrvReportCIErrorEvent(systems::CLSID_SystemStore, systems::ISystemStore::iid, hr);
    throw FrvComError::from_thread(hr);
  }
  hr = store->EditSystem(&info.id);
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  if (hr == S_OK) check_call(store->Save());
  return S_OK;
}

// The one collapse of the tools library: the current view browses to the parent and the shell
// hears that the folder went and its parent changed.
HRESULT CollapseFolder(shell::LPCITEMIDLIST folder, ui::Handle window) { return FrvCollapseFolder(folder, window); }

namespace {

template <class T>
ComPtr<T> retain(T* p) {
  if (p) p->AddRef();
  return ComPtr<T>::attach(p);
}

// Pushes a system as the current system for one scope.
class PushedSystem {
 public:
  explicit PushedSystem(systems::ISystem* system) {
    if (!system) throw ComError(E_POINTER);
    HRESULT hr = FrvPushSystem(system, &token_);
    if (FAILED(hr)) throw ComError(hr);
  }
  ~PushedSystem() { FrvPopSystem(token_); }
  PushedSystem(const PushedSystem&) = delete;
  PushedSystem& operator=(const PushedSystem&) = delete;

 private:
  FrvSystemToken token_ = 0;
};

class SystemFolderMenu : public ComObject<SystemFolderMenu, shell::IContextMenu> {
 public:
  SystemFolderMenu(systems::ISystem* system, shell::LPCITEMIDLIST folder,
                   std::function<HRESULT(systems::ISystem**)> find)
      : system_(retain(system)), find_(std::move(find)) {
    if (folder) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(folder);
      folder_.assign(bytes, bytes + shell::idlist_size(folder));
    }
  }
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<shell::IContextMenu>(this)}, riid, ppv); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    try {
      PushedSystem pushed(system_.get());
      bool offline = system_->IsOfflineSystem() == S_OK;
      HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, root_module(), offline ? kMenuOffline : kMenuOnline, first,
                                         kFrvMenuIdBase);
      if (FAILED(hr) || offline) return hr;
      auto grey = [&](unsigned command) { menu.enable(command - kFrvMenuIdBase + first, false); };
      if (system_->IsConnected(1, 0) != S_OK || frvtools::telvo_version() < 10)
        grey(kCmdMaintenanceLog);
      if (FrvIsAuthorized(kFeatureRestart) != S_OK) grey(kCmdRestart);
      if (FrvIsAuthorized(kFeatureInitialize) != S_OK) grey(kCmdInitializeData);
      if (FrvIsAuthorized(kFeatureSave) != S_OK) grey(kCmdSaveData);
      return hr;
    } catch (const ComError& e) {
      return e.error();
    }
  }

  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    if (!shell::is_intresource(info->lpVerb)) return E_INVALIDARG;
    ui::Handle window = info->hwnd;
    try {
      if (!system_ && find_) {
        ComPtr<systems::ISystem> found;
        HRESULT hr = find_(found.put());
        if (FAILED(hr)) throw ComError(hr);
        system_ = found;
      }
      PushedSystem pushed(system_.get());
      switch (shell::intresource_value(info->lpVerb) + kFrvMenuIdBase) {
        case kCmdExportOffline:
          return ExportOfflineData(window);
        case kCmdSaveData:
          return SaveSystemData();
        case kCmdInitializeData:
          return InitializeSystemData(window);
        case kCmdRestart: {
          HRESULT hr = RestartSystem(window);
          if (hr == S_OK) CollapseFolder(folder(), window);
          return hr;
        }
        case kCmdMaintenanceLog:
          ShowMaintenanceLog(window);
          return S_OK;
        case kCmdSystemProperties:
          return EditSystemProperties(system_.get());
        default:
          return E_INVALIDARG;
      }
    } catch (const ComError& e) {
      return FrvReportError(window, e);
    } catch (int hr) {
      return FrvReportError(window, ComError(static_cast<HRESULT>(hr)));
    }
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    switch (type) {
      case shell::GCS_VERBA:
        return E_FAIL;
      case shell::GCS_HELPTEXTA: {
        int id = static_cast<int>(offset + kFrvMenuIdBase);
        if (!ui::resolve(root_module()).find_string(id)) return E_INVALIDARG;
        if (name && size) {
          std::string help = text(id);
          size_t n = std::min<size_t>(help.size(), size - 1);
          std::memcpy(name, help.data(), n);
          name[n] = 0;
        }
        return S_OK;
      }
      case shell::GCS_VALIDATEA:
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }

 private:
  shell::LPCITEMIDLIST folder() const {
    return folder_.empty() ? nullptr : reinterpret_cast<shell::LPCITEMIDLIST>(folder_.data());
  }

  ComPtr<systems::ISystem> system_;
  std::function<HRESULT(systems::ISystem**)> find_;
  std::vector<uint8_t> folder_;
};

}  // namespace

HRESULT CreateSystemFolderMenu(systems::ISystem* system, shell::LPCITEMIDLIST folder,
                               std::function<HRESULT(systems::ISystem**)> find, const IID& riid, void** out) {
  return SystemFolderMenu::create_instance(nullptr, riid, out, system, folder, std::move(find));
}

}  // namespace frvtop
