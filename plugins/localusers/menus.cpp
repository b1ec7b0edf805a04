// The item menus of the SIP users (open the subscriber dialog, delete, the user dialog) and of
// the SIP user groups (delete, the group dialog). A delete asks once; the records deleted before
// a failure stay deleted and removed.
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "localusers.h"
#include "platform/shell/constants.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvlocalusers {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;

namespace {

ComPtr<Ferovan::IFrvShellChangeNotify> NotifyOf(shell::IShellFolder* folder) {
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (folder) folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  return notify;
}

bool Confirm(HWND invoking, const char* text, int caption) {
  return ui::message_box(invoking, text, ui::load_string(caption), ui::MB_ICONWARNING | ui::MB_YESNO) == ui::IDYES;
}

// Grays Properties when more than one item is selected.
HRESULT InstallItemMenu(ui::Menu& menu, uint32_t index, uint32_t first, int id, size_t selected) {
  const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, id, first,
                                           Ferovan::kMenuCommandBase);
  if (com::SUCCEEDED(hr) && selected > 1) menu.enable(first + ID_PROPERTIES - Ferovan::kMenuCommandBase, false);
  return hr;
}

template <class Menu>
HRESULT MakeMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count, LPCITEMIDLIST* items,
                 REFIID riid, void** ppv) {
  return Ferovan::CreateItemMenu<Menu>(folder, folder_list, count, items, riid, ppv);
}

// ---- users

class CSipUserContextMenu final : public Ferovan::CItemMenu<CSipUserContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"open", ID_OPEN}, {"properties", ID_PROPERTIES}, {"delete", ID_USER_DELETE}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlocalusers::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto call = EnterCall();
    const HRESULT hr = InstallItemMenu(menu, index, first, IDM_USER_ITEM, Items().size());
    if (com::SUCCEEDED(hr)) menu.set_default(first + ID_OPEN - Ferovan::kMenuCommandBase);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      switch (command) {
        case ID_OPEN:
          return Open(invoking);
        case ID_PROPERTIES:
          return Properties(invoking);
        case ID_USER_DELETE:
          return Delete(invoking);
        default:
          return E_INVALIDARG;
      }
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      return com::E_UNEXPECTED;
    }
  }

 private:
  // The subscriber dialog of the selected users (a SIP user is a subscriber of its own).
  HRESULT Open(HWND invoking) {
    std::vector<vs_id_t> ids;
    for (const CPidl& item : Items()) ids.push_back(CurrentUsers().Find(item.list()).id);
    ComPtr<Ferovan::IFrvTlnDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    return dialog->ShowModal(invoking, static_cast<uint32_t>(ids.size()), ids.data(), 0);
  }

  HRESULT Properties(HWND invoking) {
    if (Items().empty()) return E_INVALIDARG;
    const vs_sipuserinfo_t first = CurrentUsers().Find(Items().front().list());
    ComPtr<Ferovan::IFrvSipUserAccountDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvSipUserAccountDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    dialog->Init(frvtools::id_value(first.id));
    if (dialog->DoModal(invoking) != S_OK) return S_FALSE;
    auto notify = NotifyOf(Folder());
    if (!notify) return S_OK;
    for (const CPidl& item : Items()) {
      vs_sipuserinfo_t* changed = nullptr;
      hr = dialog->GetInfo(&changed);
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(changed);
      if (com::FAILED(hr) || !changed) continue;
      CurrentUsers().UpdateItem(*changed);
      notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
    }
    return S_OK;
  }

  HRESULT Delete(HWND invoking) {
    const auto& items = Items();
    if (items.empty()) return E_INVALIDARG;
    char text[600] = {};
    int caption = IDS_DELETE_USERS_CAPTION;
    if (items.size() == 1) {
      Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_USER,
                                    FieldText(CurrentUsers().Find(items[0].list()).username.name));
      caption = IDS_DELETE_USER_CAPTION;
    } else {
      Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_USERS, static_cast<unsigned>(items.size()));
    }
    if (!Confirm(invoking, text, caption)) return S_FALSE;
    frvtools::TelvoSession session;
    ComPtr<telvo::ITelvo11> t11;
    frvtools::check_call(frvtools::TelvoFor(session.telvo(), &t11));
    auto notify = NotifyOf(Folder());
    for (const CPidl& item : items) {
      const vs_sipuserinfo_t u = CurrentUsers().Find(item.list());
      frvtools::check_call(t11->sipuser_delete(u.id));
      CurrentUsers().Remove(item.list());
      if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item.list(), nullptr);
    }
    t11.reset();
    session.end();
    return S_OK;
  }
};

// ---- groups

class CSipUserGroupContextMenu final : public Ferovan::CItemMenu<CSipUserGroupContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"delete", ID_GROUP_DELETE}, {"properties", ID_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlocalusers::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto call = EnterCall();
    return InstallItemMenu(menu, index, first, IDM_GROUP_ITEM, Items().size());
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      switch (command) {
        case ID_PROPERTIES:
          return Properties(invoking);
        case ID_GROUP_DELETE:
          return Delete(invoking);
        default:
          return E_INVALIDARG;
      }
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      return com::E_UNEXPECTED;
    }
  }

 private:
  HRESULT Properties(HWND invoking) {
    if (Items().empty()) return E_INVALIDARG;
    const vs_sipusergroupinfo_t first = CurrentGroups().Find(Items().front().list());
    ComPtr<Ferovan::IFrvSipUserAccountGroupDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvSipUserAccountGroupDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    dialog->Init(first.id);
    if (dialog->DoModal(invoking) != S_OK) return S_FALSE;
    auto notify = NotifyOf(Folder());
    if (!notify) return S_OK;
    for (const CPidl& item : Items()) {
      vs_sipusergroupinfo_t* changed = nullptr;
      hr = dialog->GetInfo(&changed);
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(changed);
      if (com::FAILED(hr) || !changed) continue;
      CurrentGroups().UpdateItem(*changed);
      notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
    }
    return S_OK;
  }

  // Answering No deletes nothing and answers S_OK; a server without ITelvo11 deletes nothing.
  HRESULT Delete(HWND invoking) {
    const auto& items = Items();
    if (items.empty()) return E_INVALIDARG;
    char text[600] = {};
    int caption = IDS_DELETE_GROUPS_CAPTION;
    if (items.size() == 1) {
      Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_GROUP,
                                    FieldText(CurrentGroups().Find(items[0].list()).name.tlnname));
      caption = IDS_DELETE_GROUP_CAPTION;
    } else {
      Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_GROUPS, static_cast<unsigned>(items.size()));
    }
    if (!Confirm(invoking, text, caption)) return S_OK;
    frvtools::TelvoSession session;
    auto t11 = session.as<telvo::ITelvo11>();
    if (t11) {
      auto notify = NotifyOf(Folder());
      for (const CPidl& item : items) {
        const vs_sipusergroupinfo_t g = CurrentGroups().Find(item.list());
        frvtools::check_call(t11->sipusergroup_delete(g.id));
        CurrentGroups().Remove(item.list());
        if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item.list(), nullptr);
      }
    }
    t11.reset();
    session.end();
    return S_OK;
  }
};

}  // namespace

HRESULT CreateSipUserContextMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                                 LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return MakeMenu<CSipUserContextMenu>(folder, folder_list, count, items, riid, ppv);
}
HRESULT CreateSipUserGroupContextMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                                      LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return MakeMenu<CSipUserGroupContextMenu>(folder, folder_list, count, items, riid, ppv);
}

}  // namespace frvlocalusers
