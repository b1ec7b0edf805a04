// The demo plug-in: a folder of a few records and one sub-folder, with two columns, a context
// menu, a property sheet and a wizard (demo_sheets.h). It shows what a plug-in needs and gives
// the host's tests a folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ferovan/folder_base.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/view.h"

namespace zltdemo {

using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;

inline constexpr platform::com::CLSID CLSID_DemoFolder = platform::com::make_guid("5A1D0001-7E57-4D00-8A00-0000000000D1");
inline constexpr platform::com::CLSID CLSID_DemoArchiveFolder =
    platform::com::make_guid("5A1D0002-7E57-4D00-8A00-0000000000D2");

// String and template ids of the module's resources.
inline constexpr int IDS_NAME = 100;
inline constexpr int IDS_NUMBER = 101;
inline constexpr int IDS_FOLDER_NAME = 102;
inline constexpr int IDS_OPEN = 104;
inline constexpr int IDS_PROPERTIES = 105;
inline constexpr int IDS_WRITE_FAILED = 106;
inline constexpr int IDS_READ_FAILED = 107;
inline constexpr int IDS_WIZARD_CAPTION = 108;
inline constexpr int IDS_NAME_NEEDED = 109;
inline constexpr int IDS_NUMBER_NEEDED = 110;
inline constexpr int IDS_CREATE_FAILED = 111;
inline constexpr int IDS_WIZARD_NAME_TITLE = 112;
inline constexpr int IDS_WIZARD_NAME_SUBTITLE = 113;
inline constexpr int IDS_WIZARD_NUMBER_TITLE = 114;
inline constexpr int IDS_WIZARD_NUMBER_SUBTITLE = 115;
inline constexpr int IDD_GENERAL = 300;
inline constexpr int IDC_NAME = 302;
inline constexpr int IDC_NUMBER = 304;
inline constexpr int IDD_WIZARD_NAME = 310;
inline constexpr int IDC_WIZARD_NAME = 312;
inline constexpr int IDD_WIZARD_NUMBER = 320;
inline constexpr int IDC_WIZARD_NUMBER = 322;

// One record: "DMO", version 1, folder flag, reserved, number (u16), name (24 bytes, NUL-padded).
struct DemoPayload {
  char tag[3];
  uint8_t version;
  uint8_t folder;
  uint8_t reserved;
  uint16_t number;
  char name[24];
};
static_assert(sizeof(DemoPayload) == 32);
static_assert(offsetof(DemoPayload, number) == 6 && offsetof(DemoPayload, name) == 8);

class DemoItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // The record of the first item; throws e_unknown_pidl for any other item.
  const DemoPayload& payload() const;
  std::string name() const;
  bool is_folder() const { return payload().folder != 0; }
};

// A new one-item list for a record (the caller frees it).
platform::shell::LPITEMIDLIST make_item(const std::string& name, uint16_t number, bool folder);

const platform::ui::ModuleResources& module_resources();

// Creates the context menu of `items` (relative to the folder `list`).
HRESULT create_context_menu(LPCITEMIDLIST list, uint32_t count, LPCITEMIDLIST* items, platform::com::REFIID riid,
                            void** ppv);

}  // namespace zltdemo
