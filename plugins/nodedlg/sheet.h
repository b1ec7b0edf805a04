// The sheet of the network-connection dialog: loads the components, the DHCP and TFTP servers
// and the modules of the system, merges the components into the common record, and on OK or
// Apply collects the pages' values, writes every component and keeps itself open when a write
// fails.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "nodedlg.h"
#include "ui/property_sheet.h"

namespace frvnodedlg {

class NcPage;

class CNcSheet : public platform::ui::PropertySheet {
 public:
  // Reads the interface version and adds the pages.
  CNcSheet();
  ~CNcSheet() override;

  // Reads servers, modules and the components `ids` (none: a new component) in one session,
  // merges them and hands every page its copy of the common record. A failure is shown and
  // ends the loading where it happened.
  void Load(const std::vector<vs_id_t>& ids);

  unsigned version() const { return version_; }
  const NcCommonInfo& common() const { return common_; }
  const std::map<vs_id_t, vs_dhcpinfo_t, IdBytesLess>& dhcp_servers() const { return dhcp_; }
  const std::map<vs_id_t, vs_tftpinfo_t, IdBytesLess>& tftp_servers() const { return tftp_; }
  const std::map<vs_id_t, vs_bg_t, IdBytesLess>& modules() const { return modules_; }
  // The module of `bgid`, all zero when the map has none.
  vs_bg_t module_of(const vs_id_t& bgid) const;

  // The records the system holds for the components, in the components' order: what was read
  // or, after a write, what the server answered. A new component that was never created is
  // left out.
  std::vector<NcInfoX> StoredRecords() const;
  // Whether a write succeeded while the sheet was shown.
  bool wrote() const { return wrote_; }

 protected:
  bool on_applied() override;

 private:
  unsigned version_ = 0;
  NcCommonInfo common_{};
  std::map<vs_id_t, std::unique_ptr<NcBinding>, IdBytesLess> components_;
  std::map<vs_id_t, vs_dhcpinfo_t, IdBytesLess> dhcp_;
  std::map<vs_id_t, vs_tftpinfo_t, IdBytesLess> tftp_;
  std::map<vs_id_t, vs_bg_t, IdBytesLess> modules_;
  std::vector<std::shared_ptr<NcPage>> pages_;
  bool wrote_ = false;
};

}  // namespace frvnodedlg
