// The root folder class as every list view's application object (program-wide menus, their help
// texts and commands) and as the service API server's call hook (a trace of every call).
#include <atomic>
#include <string>

#include "ferovan/folder_interfaces.h"
#include "frvtools/menu.h"
#include "frvtop/about_dialog.h"
#include "frvtop/log_dialogs.h"
#include "frvtop/root_commands.h"
#include "frvtop/root_folder.h"
#include "frvtop_res.h"
#include "platform/shell/constants.h"
#include "ui/resources.h"

namespace frvtop {
namespace {

namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::E_FAIL;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::FAILED;
using platform::com::S_OK;

constexpr unsigned kMenuBase = 0x8000;

std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }

std::atomic<HookClock> g_clock{&SteadyNow};

// Start of the last traced call, shared by every session of the process: when calls of two
// sessions interleave, the later start wins. Until the first call it is the module's start.
std::atomic<std::chrono::steady_clock::rep> g_call_start{SteadyNow().time_since_epoch().count()};

}  // namespace

void SetHookClock(HookClock now) { g_clock.store(now ? now : &SteadyNow); }

// ---- IFrvAppUI

HRESULT CSystemGroupFolder::InstallAppMenus(shell::HMENU menu, uint32_t, uint32_t first, uint32_t* offset) {
  ui::ModuleScope scope(frvtop_resources());
  if (offset) *offset = kMenuBase;
  if (!menu) return E_POINTER;
  const ui::ResourceRef module{&frvtop_resources()};
  ui::Menu* help = FrvGetSubMenuFromID(*menu, shell::FCIDM_MENU_HELP);
  HRESULT hr = help ? FrvLoadAndInstallMenu(*help, 0xFFFF, true, module, IDR_HELP_MENU, first, kMenuBase) : E_FAIL;
  if (FAILED(hr)) {
    platform::trace(TopTrace(), 1, "InstallAppMenus() fails");
    return hr;
  }
  ui::Menu* tools = FrvGetSubMenuFromID(*menu, shell::FCIDM_MENU_TOOLS);
  hr = tools ? FrvLoadAndInstallMenu(*tools, 0xFFFF, true, module, IDR_TOOLS_MENU, first, kMenuBase) : E_FAIL;
  if (FAILED(hr)) platform::trace(TopTrace(), 1, "InstallAppMenus() fails");
  return hr;
}

HRESULT CSystemGroupFolder::GetAppString(uint32_t id, char* buffer, int size) {
  if (!buffer || size <= 0) return E_POINTER;
  const std::string text = ui::load_string(ui::ResourceRef{&frvtop_resources()}, static_cast<int>(id));
  if (text.empty()) {
    platform::trace(TopTrace(), 1, "GetAppString() fails");
    return E_FAIL;
  }
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  text.copy(buffer, n);
  buffer[n] = '\0';
  return S_OK;
}

HRESULT CSystemGroupFolder::OnAppCommand(HWND view, uint32_t command, LPARAM, bool*) {
  ui::ModuleScope scope(frvtop_resources());
  try {
    switch (command & 0xFFFF) {
      case ID_APP_ABOUT: {
        ComPtr<platform::com::IUnknown> object;
        HRESULT hr = platform::com::CoCreateInstance(CLSID_FrvAboutDialog, nullptr, platform::com::CLSCTX_ALL,
                                                     platform::com::IUnknown::iid, object.put_void());
        auto dialog = object.as<Ferovan::IFrvDialog>();
        if (FAILED(hr) || !dialog) {
          platform::trace(TopTrace(), 1, "OnAppCommand() fails");
          return E_FAIL;
        }
        dialog->DoModal(view);
        return S_OK;
      }
      case ID_APP_OPTIONS:
        if (ShowOptionsSheet(view) == E_NOTIMPL) platform::trace(TopTrace(), 1, "OnAppCommand(): no options sheet");
        return S_OK;
      default:
        // The menus install only the export command; every other id opens the export too.
        if (ShowLogExportDialog(0) == E_NOTIMPL) platform::trace(TopTrace(), 1, "OnAppCommand(): no export dialog");
        return S_OK;
    }
  } catch (const platform::com::ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::GetAppToolbarButtons(shell::TBBUTTON**, uint32_t*, int, int, uint32_t, uint32_t*) {
  return E_NOTIMPL;
}

// ---- ITelvoHook

HRESULT CSystemGroupFolder::OnTelvoEvent(telvo::TELVOEVENT* event) {
  if (!event || !platform::trace_enabled(TelvoTrace(), 3)) return S_OK;
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  switch (event->eventtype) {
    case telvo::TELVOEVENT_OPENSESSION:
      platform::trace(TelvoTrace(), 3, "[%p-%u", static_cast<void*>(event->punkTelvo),
                      static_cast<unsigned>(event->dwSessionID));
      break;
    case telvo::TELVOEVENT_CLOSESESSION:
      platform::trace(TelvoTrace(), 3, "]");
      break;
    case telvo::TELVOEVENT_PRECALL: {
      size_t n = 0;
      while (n < std::size(event->szFuncName) && event->szFuncName[n] != 0) ++n;
      const std::string name = platform::com::utf16_to_utf8(std::u16string_view(event->szFuncName, n));
      platform::trace(TelvoTrace(), 3, "(%p-%u %s", static_cast<void*>(event->punkTelvo),
                      static_cast<unsigned>(event->dwSessionID), name.c_str());
      g_call_start.store(g_clock.load()().time_since_epoch().count());
      break;
    }
    case telvo::TELVOEVENT_POSTCALL: {
      // Wall time on the steady clock: a call waits on the telephone system, not on this CPU.
      const std::chrono::steady_clock::time_point start{std::chrono::steady_clock::duration{g_call_start.load()}};
      const auto elapsed = duration_cast<milliseconds>(g_clock.load()() - start).count();
      platform::trace(TelvoTrace(), 3, " %u)", static_cast<unsigned>(elapsed < 0 ? 0 : elapsed));
      break;
    }
    default:
      break;
  }
  return S_OK;
}

// The options sheet until the module's dialog code provides it, and the export of the event log.
__attribute__((weak)) HRESULT ShowOptionsSheet(HWND) { return E_NOTIMPL; }
__attribute__((weak)) HRESULT ShowLogExportDialog(HWND owner) {
  CLogExportDialog dialog;
  dialog.do_modal(owner);
  return S_OK;
}

}  // namespace frvtop
