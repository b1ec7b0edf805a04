// The sheet of the network-connection dialog and its pages General, DNS, IP, TFTP and
// BOOTP/DHCP. Each page works on its own copy of the common record; the sheet collects the
// changed pages' fields into the common record on OK and Apply and writes the components.
#include "sheet.h"

#include "codec_page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvnodedlg {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }


template <size_t N>
std::string text_of(const char (&field)[N]) {
  return frvtools::record_text(field, N);
}
vs_ipaddr_t address_of(uint32_t value) {
  vs_ipaddr_t out{};
  FrvGetTelvoIPAddress(out, value, false);
  return out;
}

// Shows a warning of this module and fails the exchange on control `id`.
[[noreturn]] void refuse(ui::DataExchange& dx, int id, const std::string& text) {
  dx.prepare(id);
  ui::message_box(dx.window().handle(), text, ui::load_string(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
  dx.window().set_focus(id);
  dx.fail();
}

}  // namespace

namespace {

class GeneralPage final : public NcPage {
 public:
  explicit GeneralPage(CNcSheet& sheet) : NcPage(sheet, IDD_GENERAL) {}

  void Collect(NcCommonInfo& common, bool& restart) override {
    // Components that differ in their monitoring time keep their own unless it was set here.
    if (writes_time()) {
      restart = restart || common.ttl || rec_.info.nc.ttl != common.info.nc.ttl;
      common.info.nc.ttl = rec_.info.nc.ttl;
      common.ttl = 0;
    }
    common.info.nc.name = rec_.info.nc.name;
    common.info.nc.sbg = rec_.info.nc.sbg;
  }

 protected:
  void Prepare() override {
    set_icon(IDC_ICON, own(), IDI_CONNECTION);
    if (rec_.name) {
      show(IDC_NAME, false);
      label_ = ui::load_string(IDS_NAME_VARIOUS);
    } else {
      label_ = ui::load_string(IDS_NAME);
      name_ = text_of(rec_.info.nc.name.ncname);
    }
    minutes_ = rec_.ttl ? std::string() : std::to_string(rec_.info.nc.ttl);
    // The box shows "various" only for times that differ, until it is clicked.
    if (rec_.ttl)
      ctl(IDC_MONITORING).style |= ui::kStyleTriState;
    else
      ctl(IDC_MONITORING).style &= ~ui::kStyleTriState;
    if (owner_.version() < 5) {
      show(IDC_MODULE, false);
      show(IDC_MODULE_LINE, false);
      show(IDC_MODULE_LABEL, false);
    } else if (frvtools::id_value(rec_.info.nc.ncid) != 0) {
      enable(IDC_MODULE, false);  // the linkage is chosen only for a new component
    }
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) check_ = rec_.ttl ? 2 : rec_.info.nc.ttl > 0 ? 1 : 0;
    dx.text(IDC_NAME, name_);
    dx.max_chars(IDC_NAME, name_, sizeof rec_.info.nc.name.ncname);
    dx.text(IDC_NAME_LABEL, label_);
    dx.text(IDC_MINUTES, minutes_);
    dx.check(IDC_MONITORING, check_);
    if (!dx.saving()) {
      if (!list_filled_ && owner_.version() >= 5 && !rec_.sbg) {
        list_filled_ = true;
        for (const auto& [bgid, bg] : owner_.modules()) {
          char type[201] = {};
          FrvGetStringFromBgtyp(type, sizeof type, bg.typ);
          char text[300];
          std::snprintf(text, sizeof text, ui::load_string(IDS_MODULE_AT).c_str(), type, static_cast<int>(bg.r),
                        static_cast<int>(bg.e));
          ctl(IDC_MODULE).insert_string(0, text, frvtools::id_value(bgid));
        }
        int selected = 0;
        const auto& items = ctl(IDC_MODULE).items;
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].data == frvtools::id_value(rec_.info.nc.sbg.bgid)) selected = static_cast<int>(i);
        if (!items.empty()) set_cur_sel(IDC_MODULE, selected);
      }
      const bool on = rec_.info.nc.ttl != 0;
      enable(IDC_MINUTES, on);
      enable(IDC_MINUTES_LABEL, on);
      return;
    }
    if (!rec_.name && name_.empty()) refuse(dx, IDC_NAME, ui::load_string(IDS_NAME_NEEDED));
    if (!rec_.name) {
      const auto check = frvtools::check_record_text(name_, sizeof rec_.info.nc.name.ncname);
      if (!frvtools::record_text_message(check).empty())
        refuse(dx, IDC_NAME, frvtools::record_text_message(check));
    }
    // The system keeps the time in seconds of 32 bits; "12x" counts as its leading digits.
    constexpr long kMaxMinutes = 0xFFFFFFFFL / 60;
    const long minutes = std::strtol(minutes_.c_str(), nullptr, 10);
    if (writes_time() && (minutes < 0 || minutes > kMaxMinutes)) {
      char text[300];
      std::snprintf(text, sizeof text, ui::load_string(IDS_MINUTES_RANGE).c_str(), static_cast<int>(kMaxMinutes));
      refuse(dx, IDC_MINUTES, text);
    }
    // The box turned on with no minutes would be stored as off: the minutes are asked for.
    if (writes_time() && check_ == 1 && minutes == 0) {
      char text[300];
      std::snprintf(text, sizeof text, ui::load_string(IDS_MINUTES_NEEDED).c_str(), static_cast<int>(kMaxMinutes));
      refuse(dx, IDC_MINUTES, text);
    }
    const int sel = cur_sel(IDC_MODULE);
    if (sel >= 0 && owner_.version() >= 5 && !rec_.sbg)
      rec_.info.nc.sbg = owner_.module_of(frvtools::id_of(ctl(IDC_MODULE).items[static_cast<size_t>(sel)].data));
  }

  // The OK step: the name and the minutes go into the page's record.
  bool on_apply() override {
    if (!update_data(true)) return false;
    std::memset(rec_.info.nc.name.ncname, 0, sizeof rec_.info.nc.name.ncname);
    frvtools::put_record_text(rec_.info.nc.name.ncname, name_);
    rec_.info.nc.ttl = static_cast<int>(std::strtol(minutes_.c_str(), nullptr, 10));
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (!loading_ && ((id == IDC_MINUTES && code == ui::EN_CHANGE) || (id == IDC_MONITORING && code == ui::BN_CLICKED)))
      monitoring_set_ = true;
    if ((id == IDC_NAME || id == IDC_MINUTES) && code == ui::EN_CHANGE) mark_changed();
    if (id == IDC_MODULE && code == ui::CBN_SELCHANGE) mark_changed();
    if (id == IDC_MONITORING && code == ui::BN_CLICKED) {
      ctl(IDC_MONITORING).style &= ~ui::kStyleTriState;  // once clicked, on or off for all
      const bool on = check_state(IDC_MONITORING) == 1;
      enable(IDC_MINUTES, on);
      enable(IDC_MINUTES_LABEL, on);
      if (!on) {
        set_text(IDC_MINUTES, "0");
        minutes_ = text(IDC_MINUTES);
        rec_.info.nc.ttl = 0;
      }
      mark_changed();
    }
    return false;
  }

 private:
  std::string name_, label_, minutes_;
  int check_ = 0;
  bool list_filled_ = false;
  bool monitoring_set_ = false;  // the person typed the minutes or clicked the box

  // Whether OK writes the page's monitoring time: the components share one, or it was set here.
  bool writes_time() const { return !rec_.ttl || monitoring_set_; }
};

class IpPage final : public NcPage {
 public:
  explicit IpPage(CNcSheet& sheet) : NcPage(sheet, IDD_IP) {}

  void Collect(NcCommonInfo& common, bool& restart) override {
    common.info.nc.netmask = rec_.info.nc.netmask;
    common.info.nc.defgw = rec_.info.nc.defgw;
    restart = true;
  }

 protected:
  void Prepare() override {
    ui::host().wait_cursor(true);
    set_text(IDC_NETMASK_LABEL, ui::load_string(rec_.netmask ? IDS_NETMASK_VARIOUS : IDS_NETMASK));
    set_text(IDC_GATEWAY_LABEL, ui::load_string(rec_.defgw ? IDS_GATEWAY_VARIOUS : IDS_GATEWAY));
    show(IDC_NETMASK, !rec_.netmask);
    show(IDC_GATEWAY, !rec_.defgw);
    mask_ = rec_.netmask ? 0 : FrvParseIPAddress(rec_.info.nc.netmask);
    gateway_ = rec_.defgw ? 0 : FrvParseIPAddress(rec_.info.nc.defgw);
    ui::host().wait_cursor(false);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    bool blank = false;
    dx.ip(IDC_NETMASK, mask_, blank);
    dx.ip(IDC_GATEWAY, gateway_, blank);
  }
  bool on_apply() override {
    if (!update_data(true)) return false;
    rec_.info.nc.netmask = address_of(mask_);
    rec_.info.nc.defgw = address_of(gateway_);
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if ((id == IDC_NETMASK || id == IDC_GATEWAY) && n.code == ui::IPN_FIELDCHANGED) mark_changed();
    return 0;
  }

 private:
  uint32_t mask_ = 0, gateway_ = 0;
};

class DnsPage final : public NcPage {
 public:
  explicit DnsPage(CNcSheet& sheet) : NcPage(sheet, IDD_DNS) {}

  void Collect(NcCommonInfo& common, bool& restart) override {
    common.info.nc.dns1 = rec_.info.nc.dns1;
    common.info.nc.dns2 = rec_.info.nc.dns2;
    common.info.nc.dname = rec_.info.nc.dname;
    restart = true;
  }

 protected:
  void Prepare() override {
    set_text(IDC_DNS1_LABEL, ui::load_string(rec_.dns1 ? IDS_DNS1_VARIOUS : IDS_DNS1));
    set_text(IDC_DNS2_LABEL, ui::load_string(rec_.dns2 ? IDS_DNS2_VARIOUS : IDS_DNS2));
    set_text(IDC_DOMAIN_LABEL, ui::load_string(rec_.dname ? IDS_DOMAIN_VARIOUS : IDS_DOMAIN));
    show(IDC_DNS1, !rec_.dns1);
    show(IDC_DNS2, !rec_.dns2);
    show(IDC_DOMAIN, !rec_.dname);
    dns1_ = rec_.dns1 ? 0 : FrvParseIPAddress(rec_.info.nc.dns1);
    dns2_ = rec_.dns2 ? 0 : FrvParseIPAddress(rec_.info.nc.dns2);
    domain_ = rec_.dname ? std::string() : text_of(rec_.info.nc.dname.domainname);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    bool blank = false;
    dx.ip(IDC_DNS1, dns1_, blank);
    dx.ip(IDC_DNS2, dns2_, blank);
    dx.text(IDC_DOMAIN, domain_);
    dx.max_chars(IDC_DOMAIN, domain_, sizeof rec_.info.nc.dname.domainname);
    if (dx.saving()) {
      const auto check = frvtools::check_record_text(domain_, sizeof rec_.info.nc.dname.domainname);
      if (!frvtools::record_text_message(check).empty())
        refuse(dx, IDC_DOMAIN, frvtools::record_text_message(check));
    }
  }
  bool on_apply() override {
    if (!update_data(true)) return false;
    std::memset(rec_.info.nc.dname.domainname, 0, sizeof rec_.info.nc.dname.domainname);
    frvtools::put_record_text(rec_.info.nc.dname.domainname, domain_);
    rec_.info.nc.dns1 = address_of(dns1_);
    rec_.info.nc.dns2 = address_of(dns2_);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_DOMAIN && code == ui::EN_CHANGE) mark_changed();
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if ((id == IDC_DNS1 || id == IDC_DNS2) && n.code == ui::IPN_FIELDCHANGED) mark_changed();
    return 0;
  }

 private:
  uint32_t dns1_ = 0, dns2_ = 0;
  std::string domain_;
};

class TftpPage final : public NcPage {
 public:
  explicit TftpPage(CNcSheet& sheet) : NcPage(sheet, IDD_TFTP) {}

  void Collect(NcCommonInfo& common, bool& restart) override {
    common.info.nc.tftpid = rec_.info.nc.tftpid;
    common.info.nc.tftpipadr = rec_.info.nc.tftpipadr;
    restart = true;
  }

 protected:
  void Prepare() override {
    set_text(IDC_TFTP_LABEL, ui::load_string(rec_.tftp ? IDS_TFTP_VARIOUS : IDS_TFTP));
    set_text(IDC_TFTP_IP_LABEL, ui::load_string(rec_.tftp ? IDS_TFTP_IP_VARIOUS : IDS_TFTP_IP));
    show(IDC_TFTP, !rec_.tftp);
    show(IDC_TFTP_IP, !rec_.tftp);
    if (!rec_.tftp) address_ = FrvParseIPAddress(rec_.info.nc.tftpipadr);
    external_ = !rec_.tftp && frvtools::id_is_zero(rec_.info.nc.tftpid) ? address_ : 0;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    bool blank = false;
    dx.ip(IDC_TFTP_IP, address_, blank);
    if (dx.saving()) {
      const int sel = cur_sel(IDC_TFTP);
      if (sel >= 0) selected_ = ctl(IDC_TFTP).items[static_cast<size_t>(sel)].data;
      return;
    }
    if (list_filled_) return;
    list_filled_ = true;
    for (const auto& [id, server] : owner_.tftp_servers())
      ctl(IDC_TFTP).insert_string(0, text_of(server.name.tftpname), frvtools::id_value(id));
    // The component's server is found by its id: names are the user's and may repeat or begin
    // alike ("Extern" and "Externer TFTP"). One not offered (various) leaves the first entry.
    const auto& items = ctl(IDC_TFTP).items;
    int index = 0;
    for (size_t i = 0; !rec_.tftp && i < items.size(); ++i)
      if (items[i].data == frvtools::id_value(rec_.info.nc.tftpid)) index = static_cast<int>(i);
    if (!items.empty()) set_cur_sel(IDC_TFTP, index);
    ServerSelected(false);
  }
  bool on_apply() override {
    if (!update_data(true)) return false;
    rec_.info.nc.tftpid = frvtools::id_of(selected_);
    rec_.info.nc.tftpipadr = address_of(address_);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_TFTP && code == ui::CBN_SELCHANGE) ServerSelected(true);
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id == IDC_TFTP_IP && n.code == ui::IPN_FIELDCHANGED) mark_changed();
    return 0;
  }

 private:
  // A server of the system shows its own address, fixed; "External" lets the user type one.
  // A server the person chose marks the page changed; the one shown as the list is filled on
  // first showing does not, so that a sheet left as it opened writes nothing.
  // "External" chosen shows the external server's address (the one the component had, or one
  // typed before a server of the system was chosen), not the system server's: the component
  // keeps only the address, and a server of the system is known again by it.
  void ServerSelected(bool chosen) {
    const int sel = cur_sel(IDC_TFTP);
    const uintptr_t id = sel >= 0 ? ctl(IDC_TFTP).items[static_cast<size_t>(sel)].data : 0;
    if (chosen && selected_ == 0 && id != 0) external_ = ctl(IDC_TFTP_IP).address();
    selected_ = id;
    auto show_address = [this](uint32_t a) {
      address_ = a;
      set_address(IDC_TFTP_IP, {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
                                static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)});
    };
    if (id != 0) {
      auto it = owner_.tftp_servers().find(frvtools::id_of(id));
      if (it != owner_.tftp_servers().end()) show_address(FrvParseIPAddress(it->second.ipaddr));
    } else if (chosen) {
      show_address(external_);
    }
    enable(IDC_TFTP_IP, id == 0);
    enable(IDC_TFTP_IP_LABEL, id == 0);
    if (chosen) mark_changed();
  }

  uint32_t address_ = 0;
  uint32_t external_ = 0;  // the external server's address while a server of the system is chosen
  uintptr_t selected_ = 0;
  bool list_filled_ = false;
};

class DhcpPage final : public NcPage {
 public:
  explicit DhcpPage(CNcSheet& sheet) : NcPage(sheet, IDD_DHCP) {}

  void Collect(NcCommonInfo& common, bool& restart) override {
    common.info.nc.dhcpid = rec_.info.nc.dhcpid;
    restart = true;
  }

 protected:
  void Prepare() override {
    set_text(IDC_DHCP_LABEL, ui::load_string(rec_.dhcp ? IDS_DHCP_VARIOUS : IDS_DHCP));
    show(IDC_DHCP, !rec_.dhcp);
    selected_ = frvtools::id_value(rec_.info.nc.dhcpid);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving()) {
      const int sel = cur_sel(IDC_DHCP);
      if (sel >= 0) selected_ = ctl(IDC_DHCP).items[static_cast<size_t>(sel)].data;
      return;
    }
    if (owner_.version() >= 5) {
      if (!rec_.dhcp) FillFromModule();
      return;
    }
    if (list_filled_) return;
    list_filled_ = true;
    for (const auto& [id, server] : owner_.dhcp_servers())
      ctl(IDC_DHCP).insert_string(0, text_of(server.name.dhcpname), frvtools::id_value(id));
    // The component's server is found by its id: names are the user's and may repeat or begin
    // alike ("Server 1" and "Server 10"). One not offered (various) leaves the first entry.
    const auto& items = ctl(IDC_DHCP).items;
    int index = 0;
    for (size_t i = 0; !rec_.dhcp && i < items.size(); ++i)
      if (items[i].data == frvtools::id_value(rec_.info.nc.dhcpid)) index = static_cast<int>(i);
    if (!items.empty()) set_cur_sel(IDC_DHCP, index);
  }
  bool on_apply() override {
    if (!update_data(true)) return false;
    rec_.info.nc.dhcpid = frvtools::id_of(selected_);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_DHCP && code == ui::CBN_SELCHANGE) mark_changed();
    return false;
  }

 private:
  // "External" and the DHCP server of the component's module, which is selected when the
  // component uses a server of the system.
  void FillFromModule() {
    ctl(IDC_DHCP).reset_content();
    ctl(IDC_DHCP).insert_string(0, ui::load_string(IDS_EXTERNAL), 0);
    try {
      // A component linked to no module has no module server to offer.
      if (frvtools::id_value(rec_.info.nc.sbg.bgid) != 0) {
        frvtools::TelvoSession session(0, telvo::ITelvo5::iid);
        auto t5 = session.as<telvo::ITelvo5>();
        vs_id_t* server = nullptr;
        check_call(t5->dhcpid_get(rec_.info.nc.sbg.bgid, &server));
        const vs_id_t id = server ? *server : vs_id_t{};
        com::CoTaskMemFree(server);
        vs_dhcpinfo_t* info = nullptr;
        check_call(t5->dhcpinfo_get(id, &info));
        if (info) ctl(IDC_DHCP).insert_string(0, text_of(info->name.dhcpname), frvtools::id_value(info->dhcpid));
        com::CoTaskMemFree(info);
        session.end();
      }
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    const bool own_server = frvtools::id_value(rec_.info.nc.dhcpid) != 0 && ctl(IDC_DHCP).items.size() > 1;
    set_cur_sel(IDC_DHCP, own_server ? 0 : static_cast<int>(ctl(IDC_DHCP).items.size()) - 1);
  }

  uintptr_t selected_ = 0;
  bool list_filled_ = false;
};

}  // namespace

// ---- sheet

CNcSheet::CNcSheet() : PropertySheet([] {
                          ui::ModuleScope scope(module_resources());
                          return ui::load_string(IDS_CAPTION);
                        }()) {
  version_ = frvtools::telvo_version();
  pages_ = {std::make_shared<GeneralPage>(*this), std::make_shared<DnsPage>(*this), std::make_shared<IpPage>(*this)};
  if (version_ >= 8) {
    pages_.push_back(std::make_shared<CodecPage>(*this, 0));
    pages_.push_back(std::make_shared<CodecPage>(*this, 1));
  }
  pages_.push_back(std::make_shared<TftpPage>(*this));
  pages_.push_back(std::make_shared<DhcpPage>(*this));
  for (const auto& page : pages_) add_page(page);
}

CNcSheet::~CNcSheet() = default;

vs_bg_t CNcSheet::module_of(const vs_id_t& bgid) const {
  auto it = modules_.find(bgid);
  return it == modules_.end() ? vs_bg_t{} : it->second;
}

void CNcSheet::Load(const std::vector<vs_id_t>& ids) {
  ui::ModuleScope scope(module_resources());
  try {
    version_ = frvtools::telvo_version();
    frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
    auto t3 = session.as<telvo::ITelvo3>();
    vs_dhcpinfo_t external_dhcp{};
    vs_tftpinfo_t external_tftp{};
    std::snprintf(external_dhcp.name.dhcpname, sizeof external_dhcp.name.dhcpname, "%s",
                  ui::load_string(IDS_EXTERNAL).c_str());
    std::memcpy(external_tftp.name.tftpname, external_dhcp.name.dhcpname, sizeof external_tftp.name.tftpname);
    if (version_ < 5) {
      vs_dhcpidlist_t* list = nullptr;
      check_call(t3->dhcpidlist_get(&list));
      for (u_int i = 0; list && i < list->vs_dhcpidlist_t_len; ++i) {
        vs_dhcpinfo_t* info = nullptr;
        check_call(t3->dhcpinfo_get(list->vs_dhcpidlist_t_val[i], &info));
        if (info) dhcp_[info->dhcpid] = *info;
        com::CoTaskMemFree(info);
      }
      if (list) com::CoTaskMemFree(list->vs_dhcpidlist_t_val);
      com::CoTaskMemFree(list);
      dhcp_[vs_id_t{}] = external_dhcp;
    }
    {
      vs_tftpidlist_t* list = nullptr;
      check_call(t3->tftpidlist_get(&list));
      for (u_int i = 0; list && i < list->vs_tftpidlist_t_len; ++i) {
        vs_tftpinfo_t* info = nullptr;
        check_call(t3->tftpinfo_get(list->vs_tftpidlist_t_val[i], &info));
        if (info) tftp_[info->tftpid] = *info;
        com::CoTaskMemFree(info);
      }
      if (list) com::CoTaskMemFree(list->vs_tftpidlist_t_val);
      com::CoTaskMemFree(list);
      tftp_[vs_id_t{}] = external_tftp;
    }
    if (version_ >= 5) {
      vs_bglist_t* list = nullptr;
      if (version_ == 5) {
        check_call(session.as<telvo::ITelvo5>()->bglist_get(0x202003, &list));
      } else if (auto t6 = session.as<telvo::ITelvo6>()) {
        vs_bgmask2_t mask{0x202003, 3};
        check_call(t6->bglist_get2(mask, &list));
      }
      for (u_int i = 0; list && i < list->vs_bglist_t_len; ++i)
        modules_[list->vs_bglist_t_val[i].bgid] = list->vs_bglist_t_val[i];
      if (list) com::CoTaskMemFree(list->vs_bglist_t_val);
      com::CoTaskMemFree(list);
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return;
  }
  const std::vector<vs_id_t> keys = ids.empty() ? std::vector<vs_id_t>{vs_id_t{}} : ids;
  for (const vs_id_t& id : keys) {
    auto binding = std::make_unique<NcBinding>();
    if (binding->Init(id, true)) components_[id] = std::move(binding);
  }
  if (components_.empty()) return;
  std::vector<NcInfoX> records;
  for (const auto& [id, binding] : components_) records.push_back(*binding->Get(true));
  common_ = Merge(records);
  for (const auto& page : pages_) page->Receive(common_);
}

std::vector<NcInfoX> CNcSheet::StoredRecords() const {
  std::vector<NcInfoX> out;
  for (const auto& [id, binding] : components_) {
    const NcInfoX& stored = *binding->Get(false);
    if (frvtools::id_value(stored.nc.ncid) != 0) out.push_back(stored);
  }
  return out;
}

// Runs after every shown page stored its values: collects the changed pages, warns of the
// terminals' restart and writes every component. A failed write keeps the sheet open with its
// pages still changed, so that the next OK or Apply offers the same change again.
bool CNcSheet::on_applied() {
  ui::ModuleScope scope(module_resources());
  bool changed = false, restart = false;
  // General, BOOTP/DHCP, DNS, IP, the codec tables, TFTP: the order in which the fields are
  // collected. A codec table whose page could not be filled is left as the system holds it.
  bool fresh = false;
  for (const auto& entry : components_)
    if (frvtools::id_is_zero(entry.second->Get(false)->nc.ncid)) fresh = true;
  const size_t n = pages_.size();
  std::vector<size_t> order = {0, n - 1, 1, 2};
  if (n == 7) order.insert(order.end(), {3, 4});
  order.push_back(n - 2);
  for (size_t index : order) {
    NcPage& page = *pages_[index];
    if (auto* codecs = dynamic_cast<CodecPage*>(&page); codecs && codecs->init_failed()) {
      (codecs->table() == 0 ? common_.leave_intern : common_.leave_extern) = 1;
      continue;
    }
    // A new component takes what its General page proposes (its name and the module it is on),
    // changed or not.
    if (!page.changed() && !(index == 0 && fresh)) continue;
    page.Collect(common_, restart);
    changed = true;
  }
  if (!changed) return true;
  if (restart && !FrvIsOffline())
    ui::message_box(modal_owner(), ui::load_string(IDS_RESTART), ui::load_string(IDS_RESTART_CAPTION),
                    ui::MB_OK | ui::MB_ICONWARNING);
  if (NothingWritable(common_)) {
    for (const auto& page : pages_) page->clear_changed();
    return true;
  }
  bool failed = false;
  for (auto& [id, binding] : components_) {
    const NcInfoX before = *binding->Get(false);
    binding->Set(Distribute(*binding->Get(true), common_));
    if (!binding->Apply()) {
      failed = true;  // its error was shown; the others are still written
      continue;
    }
    wrote_ = wrote_ || Ferovan::differs(before, *binding->Get(false));
  }
  if (failed) return false;
  for (const auto& page : pages_) page->clear_changed();
  return true;
}

}  // namespace frvnodedlg
