// What the tests of the subscriber-grouping folders do to a folder as the shell would: bind it
// below a parent list, list its items (kept until the lister goes), read a cell, run a menu
// command on items or on the folder's background.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"

namespace groupings_test {

namespace fc_com = platform::com;
namespace fc_shell = platform::shell;

inline constexpr uint32_t kListAll = fc_shell::SHCONTF_FOLDERS | fc_shell::SHCONTF_NONFOLDERS;

// A folder made by `create`, initialised with a one-item parent list.
template <class Create>
fc_com::ComPtr<fc_shell::IShellFolder> bound_folder(Create create) {
  fc_com::ComPtr<fc_shell::IShellFolder> f;
  EXPECT_EQ(create(nullptr, fc_shell::IShellFolder::iid, f.put_void()), fc_com::S_OK);
  fc_com::ComPtr<fc_shell::IPersistFolder> persist;
  f->QueryInterface(fc_shell::IPersistFolder::iid, persist.put_void());
  Ferovan::CPidl root;
  const uint8_t payload[] = {'G', 'r', 'p', 1, 0, 0};
  root.Create(payload, sizeof payload);
  fc_shell::LPITEMIDLIST made = root.Detach();
  EXPECT_EQ(persist->Initialize(made), fc_com::S_OK);
  fc_shell::free_list(made);
  return f;
}

// The text of one cell.
inline std::string cell_of(fc_shell::IShellFolder* f, fc_shell::LPCITEMIDLIST item, int column,
                           fc_com::HRESULT expected = fc_com::S_OK) {
  fc_com::ComPtr<Ferovan::IFrvShellFolder> frv;
  f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
  char text[256] = {};
  Ferovan::LVITEMA lv{};
  lv.mask = Ferovan::LVIF_TEXT;
  lv.iSubItem = column;
  lv.pszText = text;
  lv.cchTextMax = sizeof text;
  EXPECT_EQ(frv->GetListViewItem(item, &lv, 0), expected);
  return text;
}

// Runs `command` of the items' menu, or of the background menu when there are no items.
inline fc_com::HRESULT invoke_on(fc_shell::IShellFolder* f, std::vector<fc_shell::LPCITEMIDLIST> items,
                                 unsigned command) {
  fc_com::ComPtr<fc_shell::IContextMenu> menu;
  fc_com::HRESULT hr = items.empty() ? f->CreateViewObject(0, fc_shell::IContextMenu::iid, menu.put_void())
                                     : f->GetUIObjectOf(0, static_cast<fc_com::ULONG>(items.size()), items.data(),
                                                        fc_shell::IContextMenu::iid, nullptr, menu.put_void());
  if (fc_com::FAILED(hr)) return hr;
  fc_shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = fc_shell::make_intresource(static_cast<uint16_t>(command - 0x8000));
  return menu->InvokeCommand(&info);
}

// Lists folders and keeps every item it handed out until it goes.
class Lister {
 public:
  Lister() = default;
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;
  ~Lister() { clear(); }
  std::vector<fc_shell::LPCITEMIDLIST> operator()(fc_shell::IShellFolder* f, uint32_t flags = kListAll,
                                                  fc_com::HRESULT expected = fc_com::S_OK) {
    fc_com::ComPtr<fc_shell::IEnumIDList> items;
    EXPECT_EQ(f->EnumObjects(0, flags, items.put()), expected);
    std::vector<fc_shell::LPCITEMIDLIST> out;
    fc_shell::LPITEMIDLIST item = nullptr;
    fc_com::ULONG fetched = 0;
    while (items && items->Next(1, &item, &fetched) == fc_com::S_OK && fetched == 1) {
      owned_.push_back(item);
      out.push_back(item);
    }
    return out;
  }
  void clear() {
    for (fc_shell::LPITEMIDLIST item : owned_) fc_shell::free_list(item);
    owned_.clear();
  }

 private:
  std::vector<fc_shell::LPITEMIDLIST> owned_;
};

}  // namespace groupings_test
