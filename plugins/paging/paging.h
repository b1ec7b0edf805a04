// The paging plug-in frvpaging: the terminals of a system that take part in paging, with their
// paging mode and number, and the system's general paging settings.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvpaging_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"

namespace platform::ui {
class PropertyPage;
}

namespace frvpaging {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr int IDS_COL_NAME = 102;
inline constexpr int IDS_NAME = 103;
inline constexpr int IDS_DESCRIPTION = 104;
inline constexpr int IDS_COL_MODE = 105;
inline constexpr int IDS_COL_ABILITY = 106;
inline constexpr int IDS_COL_STATUS = 117;
inline constexpr int IDS_COL_NUMBER = 119;
inline constexpr int IDS_DELETE_ONE_CAPTION = 129;
inline constexpr int IDS_DELETE_ONE = 130;   // %1!s! the number
inline constexpr int IDS_DELETE_MANY = 131;  // %1!u! the count
inline constexpr int IDS_DELETE_MANY_CAPTION = 132;
inline constexpr int IDS_GENERAL_TITLE = 133;
inline constexpr int IDS_TERMINAL_TITLE = 134;
inline constexpr int IDS_GENERAL_NOT_TAKEN = 135;

inline constexpr int IDI_FOLDER = 101;
inline constexpr int IDI_FOLDER_OPEN = 105;
inline constexpr int IDI_HANDSET = 106;
inline constexpr int IDI_DESK = 107;

inline constexpr int IDM_ITEM = 155;
inline constexpr int IDM_FOLDER = 164;
inline constexpr unsigned ID_OPEN = 32769;
inline constexpr unsigned ID_PROPERTIES = 32770;
inline constexpr unsigned ID_DELETE = 32771;
inline constexpr unsigned ID_MODE_TEXT = 32772;
inline constexpr unsigned ID_MODE_TEXT_SPEECH = 32773;

inline constexpr int IDD_GENERAL = 207;
inline constexpr int IDD_TERMINAL = 208;
inline constexpr int IDC_APP_NUMBER = 1011;
inline constexpr int IDC_NAME_OR_NUMBER = 1012;  // the application name (207), the paging number (208)

inline constexpr unsigned kText = 1, kSpeech = 2;

const platform::ui::ModuleResources& module_resources();

// The paging terminals of one system by terminal id, in the order of the ids' bytes.
class CPgPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record of an item; throws e_unknown_pidl for an item the container does not hold.
  vs_pgeginfo_t GetInfo(LPCITEMIDLIST item) const;
  // Replaces the record of its terminal; false when the container does not hold it.
  bool SetInfo(const vs_pgeginfo_t& record);

 private:
  std::map<uint32_t, vs_pgeginfo_t> records_;
};

// The item of a terminal: length 10, "pag", version 1, the terminal id.
LPITEMIDLIST CreatePgItem(const vs_id_t& egid);
bool IsPgItem(LPCITEMIDLIST pidl);

// The page of one terminal's paging number on `record` (written to the system on OK: the
// system's answer replaces the record; a refused write keeps the sheet open).
std::shared_ptr<platform::ui::PropertyPage> MakeTerminalPage(vs_pgeginfo_t& record);
// The general paging sheet: read, shown, written after OK or Apply when it changed. Nothing is
// shown or written when the read failed.
HRESULT EditGeneralSettings(HWND owner);

// Whether terminals of type `type` are cordless handsets that page (the candidates the system
// names, read once per process).
bool IsCandidateTerminalType(vs_egtyp_t type);
void ResetCandidateTerminalTypes();

HRESULT CreatePgFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvpaging
