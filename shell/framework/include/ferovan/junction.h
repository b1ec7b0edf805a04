// The shell methods every junction answers alike: a folder whose items open other folders (the
// root's groups and systems, a system's feature folders, a registered folder's classes). Each
// junction hands these bodies what only it knows: which items are its own (`is_own`), the order
// of two items by one column, an item's name and its own objects; the argument checks and the
// shapes of the answers are the same for all:
// - a null out pointer (in_out, ppv, the name) is E_POINTER, *ppv cleared first;
// - an item list that is null while the count is not, a null item or an item that is not the
//   junction's is E_INVALIDARG, checked before any work;
// - GetUIObjectOf: IContextMenu and IDataObject need at least one item, IExtractIconA and
//   IDropTarget exactly one (E_INVALIDARG, traced); what the junction does not make is
//   E_NOINTERFACE (the body's answer);
// - CompareIDs: a column (the low 16 bits) outside the junction's is E_INVALIDARG; the order is
//   clamped to -1/0/1, and items equal by the column are ordered by depth: a list that ends
//   before one that goes on, two that go on by the sub-folder of the first item;
// - GetDisplayNameOf: the item's name alone with SHGDN_INFOLDER, else behind the name the
//   junction's parent gives the junction and a backslash; a parent that cannot be bound or does
//   not answer fails the call. A failed call leaves an empty text.
#pragma once

#include <string>
#include <string_view>

#include "ferovan/display_name.h"
#include "ferovan/pidl.h"
#include "frvtools/notify.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"
#include "platform/trace.h"

namespace Ferovan {

// `text` cut to at most `limit` bytes without splitting a UTF-8 character.
inline std::string CutUtf8(const std::string& text, size_t limit = 255) {
  if (text.size() <= limit) return text;
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// E_INVALIDARG unless each of the `count` items is there and the junction's own.
template <class IsOwn>
platform::com::HRESULT CheckJunctionItems(platform::com::ULONG count, platform::shell::LPCITEMIDLIST* items,
                                          IsOwn&& is_own) {
  if (count && !items) return platform::com::E_INVALIDARG;
  for (platform::com::ULONG i = 0; i < count; ++i)
    if (!items[i] || platform::shell::item_cb(items[i]) == 0 || !is_own(items[i])) return platform::com::E_INVALIDARG;
  return platform::com::S_OK;
}

// The count GetUIObjectOf needs for `riid`: E_INVALIDARG (traced on `channel`) where it is not.
inline platform::com::HRESULT CheckJunctionObjectCount(platform::com::REFIID riid, platform::com::ULONG count,
                                                       platform::TraceChannel channel) {
  namespace shell = platform::shell;
  if ((riid == shell::IContextMenu::iid || riid == shell::IDataObject::iid) && count == 0) {
    platform::trace(channel, 1, "  cidl must be greater than 0");
    return platform::com::E_INVALIDARG;
  }
  if ((riid == shell::IExtractIconA::iid || riid == shell::IDropTarget::iid) && count != 1) {
    platform::trace(channel, 1, "  cidl must be 1");
    return platform::com::E_INVALIDARG;
  }
  return platform::com::S_OK;
}

// GetAttributesOf: body() sets *in_out once the arguments are sound.
template <class IsOwn, class Body>
platform::com::HRESULT JunctionAttributesOf(platform::com::ULONG count, platform::shell::LPCITEMIDLIST* items,
                                            platform::com::ULONG* in_out, IsOwn&& is_own, Body&& body) {
  if (!in_out) return platform::com::E_POINTER;
  if (platform::com::HRESULT hr = CheckJunctionItems(count, items, is_own); platform::com::FAILED(hr)) return hr;
  return body();
}

// GetUIObjectOf: body() makes the object into *ppv once the arguments and the count are sound.
template <class IsOwn, class Body>
platform::com::HRESULT JunctionUIObjectOf(platform::com::ULONG count, platform::shell::LPCITEMIDLIST* items,
                                          platform::com::REFIID riid, void** ppv, platform::TraceChannel channel,
                                          IsOwn&& is_own, Body&& body) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  if (platform::com::HRESULT hr = CheckJunctionItems(count, items, is_own); platform::com::FAILED(hr)) return hr;
  if (platform::com::HRESULT hr = CheckJunctionObjectCount(riid, count, channel); platform::com::FAILED(hr))
    return hr;
  return body();
}

// The name the parent of the folder at the absolute list `folder` gives it (flags as for
// GetDisplayNameOf), or the parent's failure.
inline platform::com::HRESULT JunctionParentName(platform::shell::LPCITEMIDLIST folder, platform::com::DWORD flags,
                                                 std::string& out) {
  namespace shell = platform::shell;
  platform::com::ComPtr<shell::IShellFolder> parent;
  shell::LPCITEMIDLIST last = nullptr;
  platform::com::HRESULT hr = FrvSHBindToParent(folder, shell::IShellFolder::iid, parent.put_void(), &last);
  if (platform::com::FAILED(hr)) return hr;
  if (!parent) return platform::com::E_FAIL;
  shell::STRRET name{};
  if (platform::com::FAILED(hr = parent->GetDisplayNameOf(last, flags, &name))) return hr;
  char buffer[shell::MAX_PATH] = {};
  if (platform::com::FAILED(hr = shell::StrRetToBufA(&name, last, buffer, sizeof buffer))) return hr;
  out = buffer;
  return platform::com::S_OK;
}

// How a junction's display name is composed: where a parent names the junction by its class id
// ("::{...}", the desktop's parsing name) `class_id_name()` stands for it (where given), and
// the whole text is cut at `limit` bytes on a character boundary.
struct JunctionNaming {
  std::string (*class_id_name)() = nullptr;
  size_t limit = std::string::npos;
};

// GetDisplayNameOf of the junction at the absolute list `folder`: name(pidl) is the item's own
// name (throwing as the junction's calls throw).
template <class IsOwn, class Name>
platform::com::HRESULT JunctionDisplayNameOf(platform::shell::LPCITEMIDLIST folder, platform::shell::LPCITEMIDLIST pidl,
                                             platform::com::DWORD flags, platform::shell::STRRET* out, IsOwn&& is_own,
                                             Name&& name, JunctionNaming naming = {}) {
  namespace shell = platform::shell;
  if (!out) return platform::com::E_POINTER;
  out->uType = shell::STRRET_CSTR;
  out->cStr[0] = '\0';
  if (!pidl || shell::item_cb(pidl) == 0 || !is_own(pidl)) return platform::com::E_INVALIDARG;
  std::string text = name(pidl);
  if (!(flags & shell::SHGDN_INFOLDER)) {
    std::string parent;
    if (platform::com::HRESULT hr = JunctionParentName(folder, flags, parent); platform::com::FAILED(hr)) return hr;
    if (naming.class_id_name && parent.rfind("::{", 0) == 0) parent = naming.class_id_name();
    text = parent + "\\" + text;
  }
  return WideStrRet(CutUtf8(text, naming.limit), out);
}

// CompareIDs of the junction `self` with `columns` columns: order(column, a, b) orders two of
// its items by their first items (<0, 0, >0); equal ones go by depth, two longer lists by the
// sub-folder that `self` binds for the first item.
template <class IsOwn, class Order>
platform::com::HRESULT JunctionCompareIDs(platform::shell::IShellFolder* self, platform::shell::LPARAM parameter,
                                          platform::shell::LPCITEMIDLIST a, platform::shell::LPCITEMIDLIST b,
                                          size_t columns, platform::TraceChannel channel, IsOwn&& is_own,
                                          Order&& order) {
  namespace shell = platform::shell;
  if (!a || !b || shell::item_cb(a) == 0 || shell::item_cb(b) == 0 || !is_own(a) || !is_own(b)) {
    platform::trace(channel, 1, "invalid pidls");
    return platform::com::E_INVALIDARG;
  }
  const size_t column = static_cast<size_t>(parameter) & 0xFFFF;
  if (column >= columns) {
    platform::trace(channel, 1, "invalid lParam");
    return platform::com::E_INVALIDARG;
  }
  int result = order(static_cast<int>(column), a, b);
  if (result == 0) {
    const shell::LPCITEMIDLIST rest_a = shell::next_item(a), rest_b = shell::next_item(b);
    if (rest_a && rest_b) {
      CPidl first;
      first.Assign(nullptr);
      first.AppendItem(&a->mkid);
      if (first.empty()) return platform::com::E_OUTOFMEMORY;
      platform::com::ComPtr<shell::IShellFolder> child;
      platform::com::HRESULT hr = self->BindToObject(first.list(), nullptr, shell::IShellFolder::iid, child.put_void());
      if (platform::com::FAILED(hr)) return hr;
      if (!child) return platform::com::E_FAIL;
      return child->CompareIDs(parameter, rest_a, rest_b);
    }
    result = rest_a ? 1 : rest_b ? -1
                                 : 0;
  }
  return shell::make_compare_result(result < 0 ? -1 : result > 0 ? 1
                                                                 : 0);
}

}  // namespace Ferovan
