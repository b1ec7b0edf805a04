// The System-information and Time dialog classes.
#include "frvtop/system_info_dialog.h"

#include <iterator>

#include "ferovan/manage_system.h"
#include "frvtop/system_sheet.h"
#include "platform/shell/folder.h"

namespace ui = platform::ui;
namespace shell = platform::shell;
using namespace platform::com;

namespace {

// Shows the system's property pages in two ways. As a shell extension, AddPages hands pages one by
// one to a sheet the shell owns; as a dialog, DoModal builds its own COzkPropSheet and reports how
// it ended. A second class shows the clock page alone and insists on a login first. Both ask
// CheckOffline before choosing pages, and S_OK from it means offline. The table at the end ties
// each class id to its factory function.
class CFrvSystemInfoDialog
    : public ComObject<CFrvSystemInfoDialog, IFrvSystemInfoDialog, shell::IShellExtInit, shell::IShellPropSheetExt>,
      public CFrvLoginLogoutMultiSystemNsx,
      public CFrvManageSystem {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IFrvSystemInfoDialog>(this), qi_entry<Ferovan::IFrvDialog>(this),
                      qi_entry<shell::IShellExtInit>(this), qi_entry<shell::IShellPropSheetExt>(this)},
                     riid, ppv);
  }

  HRESULT Initialize(shell::LPCITEMIDLIST, shell::IDataObject*, shell::HKEY) override {
    CallScope scope(*this);
    CheckConnected();
    return S_OK;
  }

  HRESULT AddPages(const shell::AddPropSheetPageProc& add_page, shell::LPARAM) override {
    CallScope scope(*this);
    using Factory = HRESULT (*)(const FrvAddPageProc&, ui::PropertyPage**, IUnknown*);
    // S_OK is the only answer that means offline; an error counts as online, the same rule as in
    // the COzkPropSheet constructor.
    const bool online = CheckOffline() != S_OK;
    // The order matters: the loop keeps the first two entries when offline, so a page that needs a
    // connection must come after them.
    const Factory factories[] = {FrvAddGeneralPage, FrvAddCustomerPage, FrvAddPnPPage,
                                 FrvAddRegionPage,  FrvAddTcpIpPage,    FrvAddClockPage};
    // The pages keep this object (through its controlling unknown) alive until the shell lets go.
    IUnknown* self = static_cast<IFrvSystemInfoDialog*>(this);
    for (size_t i = 0; i < std::size(factories); ++i) {
      // Offline, i = 0 and 1 are added and i = 2 ends the loop, which still returns S_OK.
      if (i >= 2 && !online) break;
      HRESULT hr = factories[i](add_page, &pages_[i], self);
      // Pages added before the failure stay with the shell; nothing here takes them back.
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return E_NOTIMPL; }

  HRESULT DoModal(Ferovan::HWND parent) override {
    CallScope scope(*this);
    const bool online = CheckOffline() != S_OK;
    COzkPropSheet::Pages pages;
    pages.general = pages.customer = true;
    pages.clock = pages.tcpip = pages.pnp = pages.region = online;
    // Building or running the sheet can throw, and an exception must not leave a COM method, so it
    // becomes E_FAIL.
    try {
      COzkPropSheet sheet(parent, pages, start_);
      // Apply followed by Cancel gives S_OK, Cancel alone gives S_FALSE, and -1 gives E_FAIL even
      // if something was applied.
      const int end = sheet.DoModal();
      // Changes applied before a Cancel are written: the caller shows them as after OK.
      return end != -1 && sheet.applied() ? S_OK : FrvSheetResult(end);
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }

  HRESULT Reserved() override { return S_OK; }

 private:
  // The pages handed to a shell sheet (owned by the shell's handles).
  ui::PropertyPage* pages_[6] = {};
  // COzkPropSheet maps 0 to 3 to particular pages; -1 matches none of them and opens the first
  // page.
  int start_ = -1;
};

class CFrvTimeDialog : public ComObject<CFrvTimeDialog, Ferovan::IFrvDialog>,
                       public CFrvLoginLogoutMultiSystemNsx,
                       public CFrvManageSystem {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<Ferovan::IFrvDialog>(this)}, riid, ppv); }

  HRESULT DoModal(Ferovan::HWND parent) override {
    CallScope scope(*this);
    // The offline test comes first, so no login is tried while offline.
    if (CheckOffline() == S_OK || !LoginSystem()) return E_UNEXPECTED;
    COzkPropSheet::Pages pages;
    // With general left false, the sheet also takes the time caption instead of the system one.
    pages.clock = true;
    try {
      COzkPropSheet sheet(parent, pages, -1);
      return FrvSheetResult(sheet.DoModal());
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }
};

HRESULT create_system_info_dialog(IUnknown* outer, REFIID riid, void** ppv) {
  return CFrvSystemInfoDialog::create_instance(outer, riid, ppv);
}

HRESULT create_time_dialog(IUnknown* outer, REFIID riid, void** ppv) {
  // The out pointer is cleared before the aggregation check, so a refused caller also gets null.
  if (ppv) *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return CFrvTimeDialog::create_instance(nullptr, riid, ppv);
}

const ClassInfo kClasses[] = {
    {CLSID_FrvSystemInfoDialog, "FrvSystemInfoDialog.1", "FrvSystemInfoDialog", "FrvSystemInfoDialog Class",
     "Apartment", &create_system_info_dialog, nullptr},
    {CLSID_FrvTimeDialog, "FrvTimeDialog.1", "FrvTimeDialog", "FrvTimeDialog Class", "Apartment", &create_time_dialog,
     nullptr},
};

}  // namespace

namespace frvtop {
// The table has static storage, so the span stays valid for callers.
std::span<const ClassInfo> system_dialog_classes() { return kClasses; }
}  // namespace frvtop

// The factories the module's class table names.
HRESULT CreateSystemInfoDialog(IUnknown* outer, REFIID riid, void** ppv) {
  return create_system_info_dialog(outer, riid, ppv);
}
HRESULT CreateTimeDialog(IUnknown* outer, REFIID riid, void** ppv) { return create_time_dialog(outer, riid, ppv); }
