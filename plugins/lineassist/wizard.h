// The line wizard frvlineassist: the class XltgWizard, its sheet with the wizard data every page
// shares, the order of the pages by mode, and the writing of that data at Finish.
#pragma once

#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/wizard.h"
#include "frvbundledlg/bindings.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvlineassist {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_SETUP_TITLE = 101, IDS_ASSIGN_TITLE = 108;
inline constexpr int IDS_DONE_SETUP = 127, IDS_DONE_ASSIGN = 128;
inline constexpr int IDS_INTRO_ASSIGN = 123, IDS_WELCOME_ASSIGN = 124, IDS_INTRO_SETUP = 125, IDS_WELCOME_SETUP = 126;
// The wizard's pictures.
inline constexpr int IDB_WATERMARK = 235, IDB_HEADER = 236;
// Templates.
inline constexpr int IDD_INTRO = 116, IDD_LINES = 117, IDD_BNDL_SELECT = 206, IDD_BNDL_INFO = 207,
                     IDD_MSN_TABLE = 107, IDD_MSN_ENTRY = 204, IDD_COMPLETION = 119;
inline constexpr int IDC_TITLE = 107, IDC_TEXT = 230, IDC_LIST = 234, IDC_EXISTING = 203, IDC_NEW = 202,
                     IDC_NEW_ANTYP = 205;
inline constexpr int IDS_LINES_TITLE = 102, IDS_LINES_TEXT = 103, IDS_BNDL_TITLE = 104, IDS_BNDL_TEXT = 105,
                     IDS_FSA = 109, IDS_LINE_NO = 110, IDS_MODULE_TYPE = 111, IDS_NO = 112, IDS_LINE_TYPE = 113,
                     IDS_ACCESS_NO = 114, IDS_ACCESS_CODE = 115, IDS_NO_LINES = 120, IDS_WIZARD_ERROR = 121,
                     IDS_INFO_TITLE = 106, IDS_INFO_TEXT = 107, IDS_FATAL = 118, IDS_NO_LINE_TYPE = 119,
                     IDS_NONE = 122, IDS_ACCESS_CALL_NO = 116, IDS_TIE_LINE_NAME = 117, IDS_INTERNAL = 139,
                     IDS_SEIZURE_CAPTION = 142, IDS_SEIZURE_INVALID = 143, IDS_INPUT_ERROR = 242,
                     IDS_CODE_IN_USE = 243, IDS_RBELKZ_INVALID = 244, IDS_RBELKZ_UNKNOWN = 245,
                     IDS_MSN_TITLE = 129, IDS_MSN_TEXT = 130, IDS_MSN_COLUMN = 131, IDS_MSN_INTERNAL = 132,
                     IDS_INFORMATION = 133, IDS_MSN_FULL = 134, IDS_NO_DEST = 135, IDS_NO_MSN = 136,
                     IDS_INVALID_DEST = 137, IDS_MSN_DUPLICATE = 140, IDS_MSN_OTHER_TABLE = 141;
// Controls of the MSN table page and the MSN entry dialog.
inline constexpr int IDC_MSN_LIST = 204, IDC_MSN_ADD = 215, IDC_MSN_EDIT = 217, IDC_MSN_REMOVE = 218,
                     IDC_ENTRY_MSN = 237, IDC_ENTRY_INTERNAL = 239, IDC_ENTRY_DEFAULT = 219;
// Controls of the trunk-group properties page.
inline constexpr int IDC_INFO_ANTYP = 206, IDC_INFO_NUMBER = 227, IDC_INFO_LABEL = 214, IDC_LKZ = 207,
                     IDC_ONKZ = 208, IDC_RNR = 209, IDC_LKZ_LABEL = 216, IDC_ONKZ_LABEL = 217,
                     IDC_RNR_LABEL = 218, IDC_TIE_LABEL = 219, IDC_TIE_NAME = 211, IDC_VKR = 212,
                     IDC_LAYER_LABEL = 239, IDC_LAYER = 242, IDC_DDI = 252, IDC_NONIP = 253, IDC_RR_CF = 254,
                     IDC_RR_HO = 255, IDC_CRC4 = 237, IDC_BELKZ = 213, IDC_WAHL_FIRST = 220, IDC_RBELKZ = 215,
                     IDC_FIRM1 = 232;

const platform::ui::ModuleResources& module_resources();

// What the pages collect and Finish writes.
struct WizardData {
  bool setup = true;                   // Line Setup Wizard; false: Line Assignment Wizard
  vs_id_t bgid{};                      // module of the ports (AddPort, the last call wins)
  std::vector<unsigned> ports;         // ports in call order, duplicates kept
  vs_bgtyp_t line_bgtyp{};             // module type of the first selected line
  vs_antyp_t new_antyp = VS_ANTYP_NONE;  // access type of a new trunk group; NONE: an existing one
  std::vector<vs_xltginfo_t> lines;    // selected or given lines; after Finish the written ones
  vs_bndlinfoX_t bndl{};               // chosen or new trunk group
  vs_belkzinfo_t belkz{};              // access code of a new trunk group
  vs_rbelkzinfo_t rbelkz{};            // backward-seizure code of a new trunk group
  std::vector<vs_msnziel_t> msn_table;  // MSN table of a new S0-MSN trunk group
  bool written = false;                 // Finish has written something to the system
};

// The line types the system offers for a module type and, when not NONE, an access type; a
// failure is shown and the list answered as far as it was read.
std::vector<vs_xltgtyp_t> XltgTypCandidates(vs_bgtyp_t module, vs_antyp_t antyp);

// The line type of a new trunk group of access type `antyp` for lines of type `line` (used when
// the module type of the lines is not known).
vs_xltgtyp_t NewBundleLineType(vs_xltgtyp_t line, vs_antyp_t antyp);

// The MSN table of a new S0-MSN trunk group, at most one entry the default MSN: an entry added
// or put in place as the default takes the mark from all others; SetDefaultMsn marks the entry
// at `index` alone, or unmarks it.
void AppendMsnEntry(std::vector<vs_msnziel_t>& table, const vs_msnziel_t& entry);
void ReplaceMsnEntry(std::vector<vs_msnziel_t>& table, const vs_msnziel_t& entry, size_t index);
void SetDefaultMsn(std::vector<vs_msnziel_t>& table, size_t index, bool checked);

// The index of the sheet's page of this template; -1 for none.
int PageIndex(platform::ui::PropertySheet& sheet, int template_id);

// The templates of the pages a wizard of this mode and access type passes through, in order.
// The MSN table page is passed only for a new S0-MSN trunk group and the properties page only
// for a new trunk group.
std::vector<int> PageOrder(bool setup, vs_antyp_t new_antyp);

// The line type a line created on a new tie-line trunk group gets from its default type.
vs_xltgtyp_t TieLineType(vs_xltgtyp_t default_type, vs_antyp_t new_antyp, vs_bgtyp_t module, vs_fvlayer_t layer);

// Finish: writes the new trunk group, the lines (created or reassigned), the codes and the MSN
// table in one session. A failing call is thrown as a ComError; what was written before it
// stays written and `data.lines` then holds exactly the lines written so far, so that the
// caller still learns of them.
void WriteWizardData(WizardData& data);

// The line selection page (template 117): the unused lines of the wizard's ports, one row per
// S0 port; the lines picked (on modules of one type) become the wizard's lines when the page
// is left.
class CXltgWizXltgSelectPage : public platform::ui::PropertyPage {
 public:
  CXltgWizXltgSelectPage();
  const std::vector<vs_xltginfo_t>& FreeLines() const { return free_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;

 private:
  void Load();
  void Fill();
  void UpdateButtons();
  std::vector<int> Selected() const;

  unsigned sort_key_ = 0;  // 0: by line number, 3: by port address
  bool descending_ = false;
  std::vector<vs_xltginfo_t> free_;
  std::vector<vs_bgtyp_t> types_;
};

// The trunk-group selection page (template 206): the existing trunk groups that fit the lines.
class CXltgWizBndlSelectPage : public platform::ui::PropertyPage {
 public:
  CXltgWizBndlSelectPage();
  const std::vector<vs_bndlinfoX_t>& Candidates() const { return candidates_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  int on_wizard_next() override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;
  bool on_command(int id, unsigned code) override;

 private:
  void Load();
  void FillAccessTypes();
  void Fill();
  void UpdateButtons();

  unsigned sort_key_ = 0;
  bool descending_ = false;
  std::vector<vs_bndlinfoX_t> candidates_;
};

// The trunk-group properties page (template 207): the default records of a new trunk group of
// the chosen access type, edited and handed to the wizard data when the page is left. The
// defaults are loaded again only when the access type or the lines' type changed since.
class CXltgWizBndlInfoPage : public platform::ui::PropertyPage {
 public:
  CXltgWizBndlInfoPage();

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  int on_wizard_back() override;
  int on_wizard_next() override;
  bool on_command(int id, unsigned code) override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  vs_xltgtyp_t LineType() const;
  void LoadDefaults(vs_xltgtyp_t type);
  void FillControls();
  void ShowValues();
  bool CheckSeizureCode(const std::string& direction, const std::string& code);
  bool CheckAccessCodes();
  void ReadBack();
  void DdiClicked();
  void TrafficDirectionChanged();
  void FillBackwardCodes();
  bool TieLayerRow() const;

  int ddi_ = 0, nonip_ = 0, rr_cf_ = 0, rr_ho_ = 0, crc4_ = 0;
  std::string belkz_text_, vkr_text_;
  vs_bndlinfoX_t bndl_{};
  vs_belkzinfo_t belkz_{};
  vs_rbelkzinfo_t rbelkz_{};
  std::vector<std::string> belkz_list_, rbelkz_list_;
  // What the defaults were loaded for; NONE: not yet loaded.
  vs_antyp_t loaded_antyp_ = VS_ANTYP_NONE;
  vs_xltgtyp_t loaded_type_ = VS_XLTGTYP_NONE;
  bool filling_ = false;
};

// The MSN table page (template 107): the table of a new S0-MSN trunk group, kept in the wizard
// data until Finish; entries added and edited in the MSN entry dialog (template 204).
class CXltgWizMsnTab : public platform::ui::PropertyPage {
 public:
  CXltgWizMsnTab();

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  int on_wizard_back() override;
  int on_wizard_next() override;
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;

 private:
  std::vector<vs_msnziel_t>& Table();
  void Add();
  void Edit();
  void Remove();
  void Fill();
  void SetButtons();

  bool filling_ = true;
};

// The sheet: the wizard data and the pages of its mode.
class CXltgWizSheet : public Ferovan::WizardSheet {
 public:
  explicit CXltgWizSheet(bool setup);
  WizardData& Data() { return data_; }
  // Reads the records of `ids` in one session and appends them to the lines; the first
  // failure is thrown (the lines read before it stay).
  void AddLinesById(uint32_t count, const vs_id_t* ids);

 protected:
  // Finish: true when everything was written. A failure is thrown, shown once and ends the
  // wizard; the data's `written` then says whether anything reached the system.
  bool Create() override;

 private:
  WizardData data_;
};

HRESULT CreateXltgWizard(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvlineassist
