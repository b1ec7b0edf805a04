// The browser's test fixture: a desktop junction of a few records and one sub-folder on the
// row-folder kit, with two columns, the item and background menus of its resource table, a
// property sheet and a wizard (demo_sheets.h), and its classes in classes.tsv. The records live in
// the process, so that the host's tests need no system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ferovan/pidl.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"
#include "zltdemo_classes.h"

namespace zltdemo {

using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;

// String and template ids of the module's resources.
inline constexpr int IDS_NAME = 100;
inline constexpr int IDS_NUMBER = 101;
inline constexpr int IDS_FOLDER_NAME = 102;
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
// The menus: the folder background's (202), one folder record's, other records'.
inline constexpr int IDM_FOLDER = 202, IDM_FOLDER_ITEM = 203, IDM_RECORD_ITEM = 204;
inline constexpr unsigned ID_NEW_RECORD = 32768, ID_OPEN = 32768, ID_PROPERTIES = 32769;
inline constexpr int IDD_GENERAL = 300;
inline constexpr int IDC_NAME = 302;
inline constexpr int IDC_NUMBER = 304;
inline constexpr int IDD_WIZARD_NAME = 310;
inline constexpr int IDC_WIZARD_NAME = 312;
inline constexpr int IDD_WIZARD_NUMBER = 320;
inline constexpr int IDC_WIZARD_NUMBER = 322;

// One item: "DMO", version 1, folder flag, reserved, number (u16), name (24 bytes, NUL-padded).
// Other modules' tests build the archive's item from these bytes, so the layout stays as it is
// rather than a tagged item of the number alone.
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
bool is_demo_item(LPCITEMIDLIST item);

const platform::ui::ModuleResources& module_resources();

HRESULT CreateDemoFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
HRESULT CreateArchiveFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace zltdemo
