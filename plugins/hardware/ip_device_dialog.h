// "New IP Terminal" (dialog 339): before an IP system telephone is created on a port, the user
// picks its call number, IP hardware type, MAC address, network connection and, on some
// interface versions, its IP address. The dialog starts from the service's default record.
#pragma once

#include <map>
#include <string>

#include <telvoidl/telvo.h>

#include "frvtools/call_number_edit.h"
#include "ui/dialog.h"

namespace frvhardware {

class CNewIpDeviceDialog : public platform::ui::Dialog {
 public:
  CNewIpDeviceDialog();

  // Set by the caller before do_modal; after IDOK they hold what the user chose.
  std::string call_number;
  vs_egtyphw_t egtyphw{};
  vs_voipinfo_t voipinfo{};
  vs_id_t module{};  // the module of the port: its network connections are offered
  // After IDOK: the call number in record form (its first four characters).
  vs_tlnrnr_t rnr{};

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  CACEdit number_edit_;
  std::string mac_;
  int hwtyp_position_ = -1;
  std::map<int, vs_ncinfo2_t> connections_;
  unsigned long version_ = 1;  // the interface version read at set-up
  bool initialised_ = false;
};

}  // namespace frvhardware
