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
#include <string>
#include <utility>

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

// A page of the sheet: its copy of the common record and whether the user changed it.
class NcPage : public platform::ui::PropertyPage {
 public:
  NcPage(CNcSheet& sheet, int template_id, std::string caption = {})
      : PropertyPage(platform::ui::ResourceRef{&module_resources()}, template_id, std::move(caption)), owner_(sheet) {}

  virtual void Receive(const NcCommonInfo& common) { rec_ = common; }
  bool changed() const { return changed_; }
  void clear_changed() { changed_ = false; }
  // Copies the page's fields into `common`; sets `restart` when the change needs the
  // terminals restarted.
  virtual void Collect(NcCommonInfo& common, bool& restart) = 0;

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    Prepare();
    const bool done = PropertyPage::on_init_dialog();
    loading_ = false;
    return done;
  }
  // Labels and visibility before the first data exchange.
  virtual void Prepare() {}
  void mark_changed() {
    if (loading_) return;
    changed_ = true;
    set_modified();
  }

  CNcSheet& owner_;
  NcCommonInfo rec_{};
  bool loading_ = false;

 private:
  bool changed_ = false;
};

}  // namespace frvnodedlg
