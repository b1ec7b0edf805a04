// The item menus of the SIP users (open the subscriber dialog, delete, the user dialog) and of
// the SIP user groups (delete, the group dialog). A delete asks once; the records deleted before
// a failure stay deleted and removed.
#include <string>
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

// Answers an empty pointer when there is no folder or it lacks the interface. Callers test for
// that: a delete then still runs, only without telling the shell.
ComPtr<Ferovan::IFrvShellChangeNotify> NotifyOf(shell::IShellFolder* folder) {
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (folder) folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  return notify;
}

// Any answer other than Yes counts as No, a closed box included.
bool Confirm(HWND invoking, const char* text, int caption) {
  return ui::message_box(invoking, text, ui::load_string(caption), ui::MB_ICONWARNING | ui::MB_YESNO) == ui::IDYES;
}

// Asks before `items` are deleted: for one item the text `one` with its `name` under the caption
// `one_caption`, for more the text `many` with their number under `many_caption`; true on Yes.
bool ConfirmDelete(HWND invoking, size_t items, const std::string& name, int one, int one_caption, int many,
                   int many_caption) {
  // The two texts take different arguments, a name or a number: three items give the `many` text
  // with 3, and `name` is then ignored. The count is cast because size_t may be wider than the
  // unsigned number the format takes.
  char text[600] = {};
  if (items == 1)
    Ferovan::FormatResourceString(text, sizeof text, one, name);
  else
    Ferovan::FormatResourceString(text, sizeof text, many, static_cast<unsigned>(items));
  return Confirm(invoking, text, items == 1 ? one_caption : many_caption);
}

// Runs a menu command: a service failure is shown over `invoking` and answered, an item the
// folder no longer holds answers E_UNEXPECTED.
template <class Body>
HRESULT RunCommand(HWND invoking, Body&& body) {
  try {
    // `body` may throw from any depth: a failed check_call ends the command as a ComError, and
    // looking up a row that has gone ends it as e_unknown_pidl. Other exceptions pass through.
    return body();
  } catch (const com::ComError& e) {
    FrvReportError(invoking, e);
    return e.error();
  } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
    // Answered without a message box, unlike a service failure.
    return com::E_UNEXPECTED;
  }
}

// The dialog `clsid` (interface `Dialog`) over the record `key`; once it wrote (S_OK), the row of
// each of `items` takes the record the dialog answers and the folder is told. S_FALSE when it
// wrote nothing.
template <class Dialog, class Key, class Record>
HRESULT ShowProperties(HWND invoking, const com::CLSID& clsid, const Key& key, CRecordContainer<Record>& cache,
                       const std::vector<CPidl>& items, shell::IShellFolder* folder) {
  ComPtr<Dialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(clsid, &dialog);
  if (com::FAILED(hr)) return hr;
  dialog->Init(key);
  if (dialog->DoModal(invoking) != S_OK) return S_FALSE;
  auto notify = NotifyOf(folder);
  if (!notify) return S_OK;
  for (const CPidl& item : items) {
    Record* changed = nullptr;
    // The dialog is asked again for each item, and each answer is a block of its own that the
    // guard frees at the end of the pass, also when the pass is cut short by `continue`.
    hr = dialog->GetInfo(&changed);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(changed);
    // A failure here only skips the row. The record is already written, so the command still
    // answers S_OK.
    if (com::FAILED(hr) || !changed) continue;
    // The row is replaced before the folder is told, so that whoever reacts to the notice by
    // reading the row finds the new record.
    cache.UpdateItem(*changed);
    notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
  }
  return S_OK;
}

// Grays Properties when more than one item is selected.
HRESULT InstallItemMenu(ui::Menu& menu, uint32_t index, uint32_t first, int id, size_t selected) {
  // The resource's ids start at kMenuCommandBase and are moved to the range the shell assigned
  // from `first`: an id two above the base becomes 102 when `first` is 100.
  const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, id, first,
                                           Ferovan::kMenuCommandBase);
  // Needs the shifted number, since that is what the installed item carries. The dialog edits a
  // single record, hence the limit to one selected item.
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
  // The table is static because the span only points to it and is used after the function has
  // returned. Its ids are those OnCommand switches on.
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"open", ID_OPEN}, {"properties", ID_PROPERTIES}, {"delete", ID_USER_DELETE}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlocalusers::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The shell asks for the default item alone; nothing is added, and S_OK carries the count
    // zero.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto call = EnterCall();
    const HRESULT hr = InstallItemMenu(menu, index, first, IDM_USER_ITEM, Items().size());
    // Set only once the items are installed, and by the shifted number, as for Properties.
    if (com::SUCCEEDED(hr)) menu.set_default(first + ID_OPEN - Ferovan::kMenuCommandBase);
    return hr;
  }

  // `command` is compared with the resource's own ids, not with the shifted numbers of the
  // installed menu. The handlers may throw, because RunCommand turns their service errors and
  // missing rows into results.
  HRESULT OnCommand(HWND invoking, unsigned command) {
    return RunCommand(invoking, [&] {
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
    });
  }

 private:
  // The subscriber dialog of the selected users (a SIP user is a subscriber of its own).
  HRESULT Open(HWND invoking) {
    // All ids are collected before the dialog is created, so a row that has gone ends the command
    // before any window opens. The array has to live until ShowModal returns, since the dialog
    // receives only a pointer to it.
    std::vector<vs_id_t> ids;
    for (const CPidl& item : Items()) ids.push_back(CurrentUsers().Find(item.list()).id);
    ComPtr<Ferovan::IFrvTlnDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    return dialog->ShowModal(invoking, static_cast<uint32_t>(ids.size()), ids.data(), 0);
  }

  HRESULT Properties(HWND invoking) {
    // Checked first because front() on an empty selection is undefined.
    if (Items().empty()) return E_INVALIDARG;
    // A copy, so the key does not depend on the cached row, which ShowProperties replaces after a
    // write.
    const vs_sipuserinfo_t first = CurrentUsers().Find(Items().front().list());
    return ShowProperties<Ferovan::IFrvSipUserAccountDialog>(invoking, Ferovan::CLSID_FrvSipUserAccountDialog,
                                                             frvtools::id_value(first.id), CurrentUsers(), Items(),
                                                             Folder());
  }

  HRESULT Delete(HWND invoking) {
    const auto& items = Items();
    if (items.empty()) return E_INVALIDARG;
    // Only the text for one item needs a name, so with several selected no row is looked up before
    // the question.
    const std::string name = items.size() == 1 ? FieldText(CurrentUsers().Find(items[0].list()).username.name) : "";
    if (!ConfirmDelete(invoking, items.size(), name, IDS_DELETE_USER, IDS_DELETE_USER_CAPTION, IDS_DELETE_USERS,
                       IDS_DELETE_USERS_CAPTION))
      return S_FALSE;
    // The session is opened only after Yes, so a refused question costs no call to the server.
    frvtools::TelvoSession session;
    ComPtr<telvo::ITelvo11> t11;
    // A failure to get the interface is thrown and shown over the window; the group menu instead
    // skips its loop when the interface is missing.
    frvtools::check_call(frvtools::TelvoFor(session.telvo(), &t11));
    auto notify = NotifyOf(Folder());
    for (const CPidl& item : items) {
      const vs_sipuserinfo_t u = CurrentUsers().Find(item.list());
      // The server comes first, then the row, then the notice, so a row disappears only when its
      // user is really gone. If the second of three deletes fails, the first stays removed and the
      // other two keep their rows.
      frvtools::check_call(t11->sipuser_delete(u.id));
      CurrentUsers().Remove(item.list());
      if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item.list(), nullptr);
    }
    // The interface is released before the session it came from is ended.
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
    // Unlike the user menu, this one marks no default item.
    return InstallItemMenu(menu, index, first, IDM_GROUP_ITEM, Items().size());
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    return RunCommand(invoking, [&] {
      switch (command) {
        case ID_PROPERTIES:
          return Properties(invoking);
        case ID_GROUP_DELETE:
          return Delete(invoking);
        default:
          return E_INVALIDARG;
      }
    });
  }

 private:
  HRESULT Properties(HWND invoking) {
    if (Items().empty()) return E_INVALIDARG;
    // The first selected group supplies the key. Its id is passed as the vs_id_t it is, while the
    // user dialog takes the converted value.
    const vs_sipusergroupinfo_t first = CurrentGroups().Find(Items().front().list());
    return ShowProperties<Ferovan::IFrvSipUserAccountGroupDialog>(invoking, Ferovan::CLSID_FrvSipUserAccountGroupDialog,
                                                                  first.id, CurrentGroups(), Items(), Folder());
  }

  // Answering No deletes nothing and answers S_OK; a server without ITelvo11 deletes nothing.
  HRESULT Delete(HWND invoking) {
    const auto& items = Items();
    if (items.empty()) return E_INVALIDARG;
    // A single group that has left the cache ends the command here, before the question is asked.
    const std::string name = items.size() == 1 ? FieldText(CurrentGroups().Find(items[0].list()).name.tlnname) : "";
    if (!ConfirmDelete(invoking, items.size(), name, IDS_DELETE_GROUP, IDS_DELETE_GROUP_CAPTION, IDS_DELETE_GROUPS,
                       IDS_DELETE_GROUPS_CAPTION))
      return S_OK;
    frvtools::TelvoSession session;
    auto t11 = session.as<telvo::ITelvo11>();
    // Tested because the interface may be missing; the loop is then skipped and the call still
    // ends its session and answers S_OK.
    if (t11) {
      auto notify = NotifyOf(Folder());
      for (const CPidl& item : items) {
        const vs_sipusergroupinfo_t g = CurrentGroups().Find(item.list());
        // Throws on failure and so leaves the loop before Remove, which keeps the row of a group
        // the server refused to delete.
        frvtools::check_call(t11->sipusergroup_delete(g.id));
        CurrentGroups().Remove(item.list());
        // SHCNE_RMDIR is the shell's notice for a removed folder, where the user menu sends
        // SHCNE_DELETE for a plain item.
        if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item.list(), nullptr);
      }
    }
    t11.reset();
    session.end();
    return S_OK;
  }
};

}  // namespace

// The menu classes lie in an unnamed namespace, so other code creates them through this function
// and the next, and picks users or groups by the one it calls.
HRESULT CreateSipUserContextMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                                 LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return MakeMenu<CSipUserContextMenu>(folder, folder_list, count, items, riid, ppv);
}
HRESULT CreateSipUserGroupContextMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                                      LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return MakeMenu<CSipUserGroupContextMenu>(folder, folder_list, count, items, riid, ppv);
}

}  // namespace frvlocalusers
