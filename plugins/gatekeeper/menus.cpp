// The item menus of the H.323 folders: domains (explore, open, delete after barring, the domain
// dialog) and subscribers (delete, the subscriber dialog). Every command answers its own result.
//
// A domain is deleted only once the system has barred it: lock_begin, then lock_next once a
// second while objects still wait, at most kMaxLockPolls times; lock_end follows on every way
// out once lock_begin has answered. A domain still in use after the last poll is left as it is.
#include <cstring>
#include <mutex>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/search.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "gatekeeper.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvgatekeeper {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;

namespace {

// Sends a change through the folder's IFrvShellChangeNotify (nothing when it has none).
void notify_folder(shell::IShellFolder* folder, uint32_t event, LPCITEMIDLIST item) {
  // Both gaps are silent: a null folder returns here, and a folder that does not answer the
  // interface leaves notify empty. A command's result therefore never tells whether a view heard
  // of the change.
  if (!folder) return;
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  if (notify) notify->OnChange(static_cast<int32_t>(event), item, nullptr);
}

// Asks the question of a delete; true for Yes.
bool confirm(HWND invoking, const char* text, int caption) {
  // Only Yes counts. Whatever else the box answers makes both Delete methods return S_FALSE before
  // a session is opened.
  return ui::message_box(invoking, text, ui::load_string(caption), ui::MB_ICONWARNING | ui::MB_YESNO) == ui::IDYES;
}

// ---- domains

class CH323ContextMenu final : public Ferovan::CItemMenu<CH323ContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    // ID_PROPERTIES has no verb here, although OnCommand serves it: the command is reached by its
    // id, and invoking "properties" by name answers E_INVALIDARG.
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE_DOMAINS}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvgatekeeper::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The test is "fewer than two", so an empty selection also gets the single-domain menu.
    const int id = Items().size() < 2 ? IDM_DOMAIN : IDM_DOMAINS;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, id, first,
                                       Ferovan::kMenuCommandBase);
    // Only the single-domain menu gets a default item, Explore or Open depending on CMF_EXPLORE. A
    // command's place in the menu is first + id - kMenuCommandBase, the same shift the load above
    // is given, so the two must stay in step.
    if (com::SUCCEEDED(hr) && id == IDM_DOMAIN)
      menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN) - Ferovan::kMenuCommandBase);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    switch (command) {
      case ID_EXPLORE:
      case ID_OPEN:
        OpenItems(invoking, command == ID_EXPLORE);  // the shell's answer is not looked at
        return S_OK;
      case ID_PROPERTIES:
        return Properties(invoking);
      case ID_DELETE_DOMAINS:
        return Delete(invoking);
      default:
        return E_INVALIDARG;
    }
  }

 private:
  HRESULT Properties(HWND invoking);
  HRESULT Delete(HWND invoking);
};

// Runs the dialog on copies of the cached records. The cache and the view are touched only after
// DoModal has answered S_OK and GetData has succeeded, so each earlier return leaves both as they
// were.
HRESULT CH323ContextMenu::Properties(HWND invoking) {
  ComPtr<Ferovan::IFrvH323DomDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_H323DomDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  const auto& items = Items();
  std::vector<vs_h323dominfo_t> records(items.size());
  // Runs parallel to records: entry i of both describes item i. The pointers are borrowed from
  // Items() and must stay valid until the dialog has closed.
  std::vector<LPCITEMIDLIST> lists;
  for (size_t i = 0; i < items.size(); ++i) {
    CH323PidlContainer::FindDomInfo(items[i].list(), records[i]);  // an unknown item keeps a zero record
    lists.push_back(items[i].list());
  }
  hr = dialog->SetData(records.data(), lists.data(), static_cast<uint32_t>(lists.size()));
  if (com::FAILED(hr)) return hr;
  hr = dialog->DoModal(invoking);
  // Compared with S_OK instead of tested with FAILED, because S_FALSE is a success code: a
  // cancelled dialog must end here, with its S_FALSE handed to the caller and nothing stored.
  if (hr != S_OK) return hr;
  vs_h323dominfo_t* out = nullptr;
  uint32_t count = 0;
  hr = dialog->GetData(&out, &count);
  // Takes over the array before hr is looked at, so it is also freed when GetData fails after
  // allocating. A null pointer does no harm, since CoTaskMemFree ignores it.
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(out);
  if (com::FAILED(hr)) return hr;
  for (uint32_t i = 0; out && i < count; ++i) CurrentDomains().SetDomInfo(out[i]);
  if (count == 1) {
    notify_folder(Folder(), shell::SHCNE_UPDATEITEM, items.empty() ? nullptr : items[0].list());
  } else {
    for (const CPidl& item : items) notify_folder(Folder(), shell::SHCNE_UPDATEITEM, item.list());
  }
  return S_OK;
}

// Works through the selection in order and stops at the first failure, without undoing anything.
// With three domains and the second delete refused, the first is gone from server, cache and view,
// the second stays, and the third is not even barred.
HRESULT CH323ContextMenu::Delete(HWND invoking) {
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  char text[1024] = {};
  int caption = IDS_DELETE_DOMAINS_CAPTION;
  if (items.size() == 1) {
    vs_h323dominfo_t d{};
    // The result is not checked because only the wording of the question depends on it; the loop
    // below looks each item up again and stops on an unknown one.
    CH323PidlContainer::FindDomInfo(items[0].list(), d);
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_DOMAIN, DomainName(d));
    caption = IDS_DELETE_DOMAIN_CAPTION;
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_DOMAINS, static_cast<unsigned>(items.size()));
  }
  if (!confirm(invoking, text, caption)) return S_FALSE;
  try {
    // An optional, so that the busy branch can end the wait cursor before its box opens. When
    // something throws, leaving the try block ends it before the catch shows the error.
    std::optional<ui::WaitCursor> wait;
    wait.emplace();
    frvtools::TelvoSession session;
    // Declared after session, so that unwinding releases this pointer before the session is
    // destroyed. A server without ITelvo6 fails in the next statement, before any domain is
    // barred.
    ComPtr<telvo::ITelvo6> t6;
    frvtools::check_call(frvtools::TelvoFor<telvo::ITelvo6>(session.telvo(), &t6));
    for (const CPidl& item : items) {
      vs_h323dominfo_t d{};
      if (com::FAILED(CH323PidlContainer::FindDomInfo(item.list(), d))) throw com::ComError(E_FAIL);
      vs_lockinfo_t lock{};
      lock.obj = VS_LOCKOBJ_H323DOM;
      lock.id = d.h323domid;
      lock.type = VS_LOCKTYPE_USUAL;
      vs_lock_begin_arg_t arg{};
      arg.btzus = VS_BTZUS_GESPERRT;
      // One object per request: each domain is barred, waited for and reported by itself. The list
      // points at the local lock, which outlives the PollLock call.
      arg.lockinfolist.vs_lockinfolist_t_len = 1;
      arg.lockinfolist.vs_lockinfolist_t_val = &lock;
      // The first poll comes at once and the pauses lie between polls: an object that waits for
      // three polls costs four lock_next calls and 3000 ms, and a timeout costs kMaxLockPolls - 1
      // pauses.
      const HRESULT barred = Ferovan::PollLock(t6.get(), arg, 1000, kMaxLockPolls);
      // Has to come before check_call, so that a timeout gets the message that names the domain
      // and cannot run on into the delete.
      if (barred == Ferovan::kLockPollTimeout) {
        // Still in use: nothing of it is deleted, and the items after it are left as well.
        wait.reset();
        char busy[512] = {};
        Ferovan::FormatResourceString(busy, sizeof busy, IDS_DOMAIN_IN_USE, DomainName(d));
        ui::message_box(invoking, busy, ui::load_string(IDS_DELETE_DOMAIN_CAPTION), ui::MB_ICONWARNING | ui::MB_OK);
        return barred;
      }
      frvtools::check_call(barred);
      // The server goes first: if it refuses, check_call throws before the cache and the view are
      // changed, and both still show the domain that still exists.
      frvtools::check_call(t6->h323dom_delete(d.h323domid));
      CurrentDomains().Remove(item.list());
      notify_folder(Folder(), shell::SHCNE_RMDIR, item.list());
    }
    // The interface is given back before the session it came from is closed.
    t6.reset();
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return e.error();
  }
}

// ---- subscribers

class CH323DomContextMenu final : public Ferovan::CItemMenu<CH323DomContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"delete", ID_DELETE_SUBSCRIBERS},
                                              {"properties", ID_SUBSCRIBER_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvgatekeeper::module_resources(); }
  explicit CH323DomContextMenu(uint32_t h323domid) : h323domid_(h323domid) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // A caller that asks for the default item alone gets an empty menu and S_OK, because no
    // subscriber command is a default.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_SUBSCRIBER, first,
                                 Ferovan::kMenuCommandBase);
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_DELETE_SUBSCRIBERS) return Delete(invoking);
    if (command == ID_SUBSCRIBER_PROPERTIES) return Properties(invoking);
    return E_INVALIDARG;
  }

 private:
  HRESULT Properties(HWND invoking);
  HRESULT Delete(HWND invoking);

  // The domain whose subscribers the menu works on. The items identify a subscriber only, so each
  // container call is given this id as well.
  uint32_t h323domid_;
};

HRESULT CH323DomContextMenu::Properties(HWND invoking) {
  ComPtr<Ferovan::IFrvH323TlnDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_H323TlnDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  const auto& items = Items();
  std::vector<vs_h323tlninfo_t> records(items.size());
  std::vector<LPCITEMIDLIST> lists;
  for (size_t i = 0; i < items.size(); ++i) {
    CH323DomPidlContainer::FindTlnInfo(records[i], items[i].list(), h323domid_);  // unknown: a zero record
    lists.push_back(items[i].list());
  }
  hr = dialog->SetData(records.data(), lists.data(), static_cast<uint32_t>(lists.size()));
  if (com::FAILED(hr)) return hr;
  hr = dialog->DoModal(invoking);
  if (hr != S_OK) return hr;
  vs_h323tlninfo_t* out = nullptr;
  uint32_t count = 0;
  hr = dialog->GetData(&out, &count);
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(out);
  if (com::FAILED(hr)) return hr;
  // Stored under the menu's own domain. As with domains, a cancelled or failed dialog does not get
  // this far.
  for (uint32_t i = 0; out && i < count; ++i) CH323DomPidlContainer::UpdateTln(h323domid_, out[i]);
  if (count == 1) {
    notify_folder(Folder(), shell::SHCNE_UPDATEITEM, items.empty() ? nullptr : items[0].list());
  } else {
    for (const CPidl& item : items) notify_folder(Folder(), shell::SHCNE_UPDATEITEM, item.list());
  }
  return S_OK;
}

// Unlike domains, subscribers are deleted without being barred first, so there is no polling and
// no timeout. The first failure ends the loop, and the subscribers deleted before it stay deleted.
HRESULT CH323DomContextMenu::Delete(HWND invoking) {
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  char text[1024] = {};
  int caption = IDS_DELETE_SUBSCRIBERS_CAPTION;
  if (items.size() == 1) {
    vs_h323tlninfo_t t{};
    CH323DomPidlContainer::FindTlnInfo(t, items[0].list(), h323domid_);
    // The number is shown with its domain's prefix, such as 81-23 for prefix "81" and number "23".
    // FieldText gets the field's size because a full field has no terminator.
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_SUBSCRIBER, DomainPrefix(t.h323dominfo),
                                  FieldText(t.tlnrnr.tlnrnr, sizeof t.tlnrnr.tlnrnr));
    caption = IDS_DELETE_SUBSCRIBER_CAPTION;
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_SUBSCRIBERS, static_cast<unsigned>(items.size()));
  }
  if (!confirm(invoking, text, caption)) return S_FALSE;
  try {
    frvtools::TelvoSession session;
    ComPtr<telvo::ITelvo6> t6;
    frvtools::check_call(frvtools::TelvoFor<telvo::ITelvo6>(session.telvo(), &t6));
    for (const CPidl& item : items) {
      vs_h323tlninfo_t t{};
      if (com::FAILED(CH323DomPidlContainer::FindTlnInfo(t, item.list(), h323domid_))) throw com::ComError(E_FAIL);
      frvtools::check_call(t6->h323tln_delete(t.h323tlnid));
      // Reached only when the server has deleted the subscriber; cache and view then follow one
      // item at a time, so they are right even if the next item fails.
      CH323DomPidlContainer::RemoveTln(h323domid_, item.list());
      notify_folder(Folder(), shell::SHCNE_DELETE, item.list());
    }
    t6.reset();
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return e.error();
  }
}

}  // namespace

HRESULT CreateH323ContextMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                              const LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return Ferovan::CreateItemMenu<CH323ContextMenu>(folder, folder_list, count, items, riid, ppv);
}

HRESULT CreateH323DomContextMenu(shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t h323domid,
                                 uint32_t count, const LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  // The trailing h323domid is the constructor argument of CH323DomContextMenu; the domain menu
  // above needs none.
  return Ferovan::CreateItemMenu<CH323DomContextMenu>(folder, folder_list, count, items, riid, ppv, h323domid);
}

}  // namespace frvgatekeeper
