#include "ip_terminal_page.h"

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "controller_pages.h"
#include "frvtools/addresses.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "hardware.h"
#include "network_connections.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_IP_TERMINAL = 346;
constexpr int IDC_MAC = 333, IDC_IP_LABEL = 396, IDC_IP = 366, IDC_CONNECTION = 359;
constexpr int IDS_BAD_MAC = 57345;
constexpr size_t kMacChars = 17;

// The MAC address, IP address and network connection of the selected IP telephones. Fields that
// differ between them start empty (the connection unselected) and are written only when the
// user fills them in.
class CIpegPage : public ui::PropertyPage {
 public:
  explicit CIpegPage(CBgItemSheet& sheet)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_IP_TERMINAL),
        voipinfo_(sheet.terminal.voipinfo),
        mixed_connection_(sheet.ip_terminals > 1 && frvtools::id_is_zero(sheet.terminal.voipinfo.ncid)) {
    const vs_macaddr_t& mac = voipinfo_.mac;
    if (strnlen(mac.oui, sizeof mac.oui) != 0 || strnlen(mac.no, sizeof mac.no) != 0) {
      char buffer[40] = {};
      mac_ = FrvGetStringFromMacAddr(buffer, mac, true);
    }
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    pages::ShowAddress(*this, IDC_IP, voipinfo_.ipaddr);
    limit_text(IDC_MAC, kMacChars);
    enable(IDC_MAC, true);  // the template serves the IP board page too, which only shows it
    const unsigned long version = pages::TelvoVersionOr(1, false);
    vs_ncsearchfilter2_t filter{};
    filter.discr = VS_NCSF2DISCR_NONE;
    if (version >= 5) {
      enable(IDC_IP_LABEL, false);
      enable(IDC_IP, false);
      filter.discr = VS_NCSF2DISCR_EGID;
      filter.id = voipinfo_.refid;
    }
    connections_.clear();
    if (LoadNetworkConnections(filter, connections_)) {
      int position = mixed_connection_ ? -1 : 0, at = 0;
      for (const auto& [index, nc] : connections_) {
        ctl(IDC_CONNECTION).add_string(pages::Bounded(nc.name.ncname, sizeof nc.name.ncname));
        if (!mixed_connection_ && std::memcmp(&nc.ncid, &voipinfo_.ncid, sizeof nc.ncid) == 0) position = at;
        ++at;
      }
      if (!connections_.empty()) set_cur_sel(IDC_CONNECTION, position);
    }
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_MAC, mac_);
    uint32_t address = 0;
    bool blank = true;
    if (!dx.saving()) return;
    if (!mac_.empty()) {
      vs_macaddr_t parsed{};
      if (!FrvParseMacAddress(mac_.c_str(), parsed)) {
        dx.prepare(IDC_MAC);
        ui::message_box(handle(), ui::load_string(IDS_BAD_MAC), ui::load_string(IDS_APP_TITLE),
                        ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
      voipinfo_.mac = parsed;
    }
    const int at = cur_sel(IDC_CONNECTION);
    if (at >= 0 && static_cast<size_t>(at) < connections_.size())
      voipinfo_.ncid = std::next(connections_.begin(), at)->second.ncid;
    // A blank address control (several telephones with different addresses, or none stored)
    // leaves every address as it was.
    dx.ip(IDC_IP, address, blank);
    if (!blank) FrvGetTelvoIPAddress(voipinfo_.ipaddr, address, false);
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if ((id == IDC_MAC && code == ui::EN_CHANGE) || (id == IDC_CONNECTION && code == ui::CBN_SELCHANGE)) {
      set_modified(true);
      return true;
    }
    return false;
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (!loading_ && id == IDC_IP && n.code == ui::IPN_FIELDCHANGED) set_modified(true);
    return 0;
  }

  // The controls go into the working record; the sheet writes it after every page applied.
  bool on_apply() override { return !modified() || update_data(true); }

  bool on_help(int control) override { return pages::ShowHelp(*this, control, kTopic, kHelp); }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    pages::WhatsThis(window, screen, kTopic, kHelp);
  }

 private:
  static constexpr const char* kTopic = "IpegPage.txt";
  inline static const pages::HelpMap kHelp = {{IDC_MAC, 0x811F0105}, {IDC_IP, 0x8107010B}};

  vs_voipinfo_t& voipinfo_;
  const bool mixed_connection_;
  std::string mac_;
  std::map<int, vs_ncinfo2_t> connections_;
  bool loading_ = true;
};

}  // namespace

void AddIpTerminalPage(CBgItemSheet& sheet) {
  sheet.add_page(ui::make_page_handle(std::make_unique<CIpegPage>(sheet), {}));
}

}  // namespace frvhardware
