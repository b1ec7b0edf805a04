// A row folder and a folder on FolderBase alone, compiled by hook_declarations_test.py in the
// forms of HOOK_FORM: their hooks as declared (0); the row folder with a hook misspelled in the
// folder (1), in its kHooks (2), a hook not declared (3), no kHooks (4); the folder on FolderBase
// with a hook misspelled in the folder (5), in its kHooks (6), a hook not declared (7), no kHooks
// (8), a row folder's kHooks (9).
#include "ferovan/row_folder.h"

namespace hook_probe {

using namespace Ferovan;

const platform::ui::StringRes kStrings[] = {{100, {"Name", "Name", "Nom"}}};
const platform::ui::ModuleResources kModule{"hookprobe", {}, {}, {}, kStrings, {}, {}};
const platform::ui::ModuleResources& module() { return kModule; }
inline constexpr char kChannel[] = "hookprobe";
const FolderColumn kColumns[] = {{100, 0, 100}};

struct NoRows : CPidlContainer {
  HRESULT GetPidls(HWND, DWORD, std::vector<LPITEMIDLIST>&) override { return platform::com::S_OK; }
};

class Probe final : public RowFolder<Probe, CPidl, NoRows, OwnMenuRowTraits<&module, kChannel>> {
 public:
#if HOOK_FORM == 2
  static constexpr RowHooks kHooks{"is_itme kPlainNames"};
#elif HOOK_FORM == 3
  static constexpr RowHooks kHooks{"is_item"};
#elif HOOK_FORM == 4
#else
  static constexpr RowHooks kHooks{"is_item kPlainNames"};
#endif
  static constexpr platform::com::CLSID kClsid{};
  static constexpr bool kPlainNames = true;
  static const char* class_name() { return "Probe"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const MenuVerb> item_verbs() { return {}; }
  std::string column_text(const CPidl&, int) { return {}; }
  int image_index(const CPidl&) { return 0; }
  std::string name_of(LPCITEMIDLIST) { return {}; }
  ULONG attributes(LPCITEMIDLIST, ULONG requested) { return requested; }
  RowMenuChoice menu_of(const std::vector<CPidl>&, bool) { return std::nullopt; }
  HRESULT OnMenuCommand(HWND, unsigned, const std::vector<CPidl>&, bool) { return platform::com::E_NOTIMPL; }
  int compare(LPARAM, const CPidl&, const CPidl&) { return 0; }
#if HOOK_FORM == 1
  bool is_itme(LPCITEMIDLIST) const { return true; }
#else
  bool is_item(LPCITEMIDLIST) const { return true; }
#endif
#if HOOK_FORM == 3
  bool is_heading(LPCITEMIDLIST) const { return false; }
#endif
};

HRESULT make(void** ppv) { return Probe::create_instance(nullptr, IFrvShellFolder2::iid, ppv); }

const int kIcons[] = {1};

class BaseProbe final : public FolderBase<BaseProbe, CPidl, NoRows> {
 public:
#if HOOK_FORM == 6
  static constexpr FolderHooks kHooks{"icnos kListViewStyle"};
#elif HOOK_FORM == 7
  static constexpr FolderHooks kHooks{"icons kListViewStyle"};
#elif HOOK_FORM == 8
#elif HOOK_FORM == 9
  static constexpr RowHooks kHooks{"icons kListViewStyle"};
#else
  static constexpr FolderHooks kHooks{"icons kListViewStyle"};
#endif
  static constexpr platform::com::CLSID kClsid{};
  static constexpr ListViewStyle kListViewStyle{0, 4};
  static const char* class_name() { return "BaseProbe"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  std::string column_text(const CPidl&, int) { return {}; }
  int compare(LPARAM, const CPidl&, const CPidl&) { return 0; }
#if HOOK_FORM == 5
  static std::span<const int> icnos() { return kIcons; }
#else
  static std::span<const int> icons() { return kIcons; }
#endif
#if HOOK_FORM == 7
  int image_index(const CPidl&) { return 0; }
#endif
};

HRESULT make_base(void** ppv) { return BaseProbe::create_instance(nullptr, IFrvShellFolder::iid, ppv); }

}  // namespace hook_probe
