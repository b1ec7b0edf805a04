// The numbering-plan wizards of frvnumplandlgs: FrvRnpDelDialog deletes one call number with
// everything that depends on it, FrvRnpChangeDialog gives numbering-plan entries new numbers.
// Both classes are created only while the session may use the hardware folder (the module's
// DllGetClassObject refuses them otherwise); they work on the system current at each call.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvnumplandlgs {

const platform::ui::ModuleResources& module_resources();

// Page templates.
inline constexpr int IDD_DEL_INTRO = 200, IDD_DEL_LIST = 201, IDD_DEL_AMTKW = 202, IDD_DEL_AMT = 203,
                     IDD_DEL_CHARGES = 204, IDD_DEL_CALLVAR = 205, IDD_DEL_FINISH = 206;
inline constexpr int IDD_CHA_INTRO = 210, IDD_CHA_NUMBER = 211, IDD_CHA_CHECK = 212;
// Controls.
inline constexpr int IDC_INTRO_TITLE = 1000, IDC_INTRO_CHECK = 1003;
inline constexpr int IDC_DEL_TOP = 1010, IDC_DEL_LIST = 1011, IDC_AMT_TEXT = 1030, IDC_CHARGES_TEXT = 1040,
                     IDC_CALLVAR_LIST = 1052;
inline constexpr int IDC_CHA_EXISTING = 1071, IDC_CHA_FIRST = 1073, IDC_CHA_NEW = 1075, IDC_CHA_TAKEN = 1081,
                     IDC_CHA_STATUS = 1082;

// The permission the classes are given under: the hardware folder's.
inline constexpr platform::com::CLSID kHardwareFeature =
    platform::com::make_guid("A3071332-06BD-11D3-AD86-00E02935D8C8");
// The key of the welcome pages' memory below HKEY_CURRENT_USER.
inline constexpr const char* kIntroKey = "Software\\Halbrick\\Ostiva Configure\\CurrentVersion\\RnpDialoge";
inline constexpr const char* kDelIntroValue = "rnpdelwiznointro";
inline constexpr const char* kChaIntroValue = "rnpchawiznointro";

// E_ACCESSDENIED unless the current session may use the hardware folder.
platform::com::HRESULT CheckPermission();

// One multiple-line key group affected by a deletion, with its own copy of the member keys.
struct MultiKeyGroup {
  vs_mfsinfo_t info{};  // `mehrfachtalist` is left empty; the keys are below
  std::vector<vs_mfsta_t> keys;
};

// What the delete wizard reads before it opens: the number of the entry, its dependencies and
// the multiple-line key groups that the deletion touches.
struct DeleteData {
  vs_rnpdependencies_arg_t key{};
  std::string number;  // the entry's call number, at most 4 characters
  std::vector<vs_rnpdependenciesinfo_t> dependencies;
  std::map<unsigned, MultiKeyGroup> multi_keys;

  // Reads everything; false (shown) when the entry's number cannot be read. A failed read of
  // the dependencies or of the key groups is shown and leaves what was read.
  bool Load();
  // Removes the member keys of the groups and then the number; false (shown) at the first
  // failure, which leaves the steps before it done.
  bool DeleteNumberAndKeys() const;
};

class CRnpDelDialog final : public platform::com::ComObject<CRnpDelDialog, Ferovan::IFrvRnpDelDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // A wizard without an entry; S_OK when it ended with Finish, S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // S_OK exactly when the wizard ended with Finish and the deletion succeeded; E_FAIL otherwise.
  platform::com::HRESULT DeleteNumber(Ferovan::HWND owner, vs_rnpidtyp_t kind, const vs_id_t* id) override;
  platform::com::HRESULT AllocInfo(void** block) override;
};

class CRnpChangeDialog final : public platform::com::ComObject<CRnpChangeDialog, Ferovan::IFrvRnpChangeDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // E_INVALIDARG before SetReady with a non-zero value; else S_OK when the wizard ended with
  // Finish, S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // Renumbers the numbering-plan entries `ids` (record ids of the numbering plan): S_OK when
  // Finish wrote the new numbers, S_FALSE when nothing was written.
  platform::com::HRESULT ChangeNumbers(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids) override;
  platform::com::HRESULT SetReady(uint32_t ready) override;
  platform::com::HRESULT AllocInfo(void** block) override;

 private:
  uint32_t ready_ = 0;
};

// The new numbers of `count` entries from the first new number: first, first + 1, ... with the
// width of `first` (leading zeros kept). Empty when `first` is empty, holds no digit only, or a
// number would need more than 4 digits.
std::vector<std::string> DeriveNumbers(const std::string& first, size_t count);

}  // namespace frvnumplandlgs
