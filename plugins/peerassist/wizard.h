// The Q.SIG-over-IP wizard frvpeerassist: the class FrvQsigipWizard, its sheet with the welcome,
// General, codec, bandwidth, trunk-group, occupancy-code and completion pages (or only the
// fatal-error page), and the creation of the connection at Finish. The codec, bandwidth and
// trunk-group pages are the wizard's twins of the dialog's pages (qsigip_pages).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/wizard.h"
#include "frvpeerdlg/records.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvpeerassist {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_CAPTION = 240;
inline constexpr int IDS_CONFIG = 120, IDS_CONFIG_TEXT = 121;
inline constexpr int IDS_BNDL = 124, IDS_BNDL_TEXT = 125;
inline constexpr int IDS_BELKZ = 251, IDS_BELKZ_TEXT = 252;
inline constexpr int IDS_PORT_CONFIRM = 247, IDS_PORT_CAPTION = 248;
inline constexpr int IDS_INIT_CONFIRM = 249, IDS_INIT_CAPTION = 250;
inline constexpr int IDS_NO_VOIP_CAPTION = 256, IDS_NO_VOIP = 257;
inline constexpr int IDS_IPONLY_CAPTION = 262, IDS_IPONLY = 263;
inline constexpr int IDS_BAD_CODE = 253, IDS_INPUT_ERROR = 255, IDS_INTERNAL = 259;
// Pictures and templates.
inline constexpr int IDI_WIZARD = 100, IDB_WATERMARK = 235, IDB_HEADER = 236;
inline constexpr int IDD_WELCOME = 243, IDD_COMPLETION = 244, IDD_FATAL = 203, IDD_GENERAL = 245, IDD_CODEC = 246,
                     IDD_BW = 247, IDD_BW_REL5 = 248, IDD_BNDL = 213, IDD_BELKZ = 204;
inline constexpr int IDC_TITLE = 238;
// General page.
inline constexpr int IDC_NAME = 206, IDC_PARTNER_IP = 213, IDC_MODULE = 201, IDC_MODULE_IP = 205,
                     IDC_MODULE_IP_LABEL = 208, IDC_PORT = 228, IDC_PARTNER_PORT = 229, IDC_INIT = 246;
// Occupancy-code page.
inline constexpr int IDC_CODE = 213, IDC_KIND = 214, IDC_RCODE = 215, IDC_FIRM1 = 232, IDC_FIRM2 = 235,
                     IDC_FIRM3 = 237, IDC_FIRM4 = 241;
inline constexpr int kMaskBoxes[7] = {220, 221, 222, 223, 224, 225, 226};

const platform::ui::ModuleResources& module_resources();

// The wizard's sheet: the working entry every page edits in place, the trunk group's switch
// text, and what Finish created.
class CQsigipWizSheet : public Ferovan::WizardSheet {
 public:
  // Reads the interface version and the default record and adds the pages of that version; when
  // that fails (no connection, a version below 5, a service error or a missing interface) the
  // error is shown and the sheet holds only the fatal-error page.
  CQsigipWizSheet();

  frvpeerdlg::QsigipEntry& Entry() { return entry_; }
  vs_swschalter3_t& Switch() { return switch_; }
  unsigned long InterfaceVersion() const { return version_; }
  // Whether Finish created the connection (the entry then holds the stored record).
  bool Created() const { return made_; }

 protected:
  // Finish: creates the connection once and writes the switch text. True when the connection
  // exists afterwards (a failed switch write is shown and does not undo it). A missing
  // interface shows the fatal-error page; another failure ends the wizard.
  bool Create() override;

 private:
  void ReadDefaults();
  void AddPages();

  unsigned long version_ = 0;
  frvpeerdlg::QsigipEntry entry_{};
  vs_swschalter3_t switch_{};
  bool made_ = false;
  bool switch_written_ = false;
};

// The General page (template 245): name, linked system's address, VoIP module and ports.
class CQsigipWizAllgPage : public platform::ui::PropertyPage {
 public:
  explicit CQsigipWizAllgPage(frvpeerdlg::QsigipEntry* entry);

 protected:
  bool on_set_active() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  struct VoipModule {
    vs_bg_t bg;
    vs_ipaddr_t ip;
  };
  bool CollectModules();
  void FillPorts(int id, unsigned kontext, const vs_id_t& bgid);
  void SelectFirstPort();

  frvpeerdlg::QsigipEntry* entry_;
  std::string name_;
  unsigned ref_port_ = 0, ref_partner_port_ = 0;
  bool port_confirmed_ = false;
  bool initialised_ = false;
  std::vector<VoipModule> modules_;
  bool loading_ = false;
};

// The occupancy-code page (template 204): the connection's own access code and backward seizure.
class CQsigipWizBelkzPage : public platform::ui::PropertyPage {
 public:
  explicit CQsigipWizBelkzPage(frvpeerdlg::QsigipEntry* entry);
  const std::vector<std::string>& Candidates() const { return candidates_; }

 protected:
  bool on_set_active() override;
  bool on_kill_active() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  void Fill();
  bool ValidCode(const std::string& code);

  frvpeerdlg::QsigipEntry* entry_;
  int boxes_[7] = {};
  std::vector<std::string> candidates_;
  bool filled_ = false;
};

HRESULT CreateQsigipWizard(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvpeerassist
