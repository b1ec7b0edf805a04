// The controller's IP page, its IP application page and the IP board page of the module sheet.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller_pages.h"
#include "frvtools/addresses.h"
#include "frvtools/codecs.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "ferovan/guards.h"
#include "hardware.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;
using namespace telvo;
using pages::Bounded;
using pages::ExchangeAddress;

namespace {

constexpr int IDS_BAD_MAC = 57345, IDS_PRECEDENCE_FIRST = 57353, IDS_VIA_LAN = 57363, IDS_VIA_LAN_WAN = 57364,
              IDS_RTP_EVEN = 22, IDS_RTP_63 = 21;

// Controls of the IP page (325).
constexpr int IDC_MAC = 333, IDC_IP = 366, IDC_MASK = 198, IDC_GATEWAY = 202, IDC_CODEC = 351, IDC_CODEC_LABEL = 410,
              IDC_QUALITY = 363, IDC_QUALITY_LABEL = 415, IDC_PACKET = 371, IDC_PACKET_LABEL = 413, IDC_VAD = 380,
              IDC_LIMIT = 376, IDC_LIMIT_LABEL = 404, IDC_LAN = 341, IDC_LAN_LABEL = 398, IDC_WAN = 348,
              IDC_WAN_LABEL = 401, IDC_PRECEDENCE = 374, IDC_DELAY = 277, IDC_THROUGHPUT = 382, IDC_RELIABILITY = 385,
              IDC_COST = 388, IDC_DIFFSERV = 422, IDC_RTP_FIRST = 427, IDC_RTP_LABEL = 433, IDC_RTP_DASH = 434,
              IDC_RTP_LAST = 432;

// The common part of the pages: OK/Apply hands the write to the sheet; F1 and "What's This?"
// show a control's topic of the page's help file.
class SheetPage : public ui::PropertyPage {
 public:
  SheetPage(ControllerSheet& sheet, int template_id, const char* topic, pages::HelpMap map)
      : PropertyPage(ui::ResourceRef{&module_resources()}, template_id), sheet_(sheet), topic_(topic), map_(std::move(map)) {}

 protected:
  bool on_help(int control) override { return pages::ShowHelp(*this, control, topic_, map_); }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    pages::WhatsThis(window, screen, topic_, map_);
  }
  bool on_apply() override {
    if (!modified()) return true;
    try {
      if (sheet_.ApplyChanges()) set_modified(false);
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }
  std::string mac_text(const vs_macaddr_t& mac) {
    if (strnlen(mac.oui, sizeof mac.oui) == 0 && strnlen(mac.no, sizeof mac.no) == 0) return {};
    char buffer[40] = {};
    return FrvGetStringFromMacAddr(buffer, mac, true);
  }
  // Takes a MAC text into `mac`; an unreadable one is refused.
  void exchange_mac(ui::DataExchange& dx, std::string& text, vs_macaddr_t& mac) {
    dx.text(IDC_MAC, text);
    if (!dx.saving() || text.empty()) return;
    vs_macaddr_t parsed{};
    if (!FrvParseMacAddress(text.c_str(), parsed)) {
      dx.prepare(IDC_MAC);
      ui::message_box(handle(), ui::load_string(IDS_BAD_MAC), ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    mac = parsed;
  }

  ControllerSheet& sheet_;
  bool loading_ = true;
  const char* topic_;
  pages::HelpMap map_;
};

class CIpPage : public SheetPage {
 public:
  CIpPage(ControllerSheet& sheet, vs_sbgipinfo3_t& record)
      : SheetPage(sheet, 325, "IpPage.txt",
                  {{333, 0x811F0105}, {366, 0x8107010B}, {198, 0x810300DC}, {202, 0x810300DD}, {363, 0x8103010A},
                   {371, 0x8103010C}, {380, 0x81030114}, {374, 0x8103010D}, {277, 0x81030115}, {382, 0x81030116},
                   {385, 0x81030117}, {388, 0x81030118}, {351, 0x81030108}}),
        record_(record) {
    if (record_.bgid.id[0] == 0 && record_.bgid.id[1] == 0 && record_.bgid.id[2] == 0 && record_.bgid.id[3] == 0) {
      try {
        record_ = ReadIpDefaults();
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        values_ = false;
      }
    }
    if (values_) mac_ = mac_text(record_.voipinfo.mac);
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    version_ = pages::TelvoVersionOr(1, true);
    try {
      frvtools::TelvoSession session;
      if (auto t3 = session.as<ITelvo3>()) {
        if (version_ > 7) {
          for (int id : {IDC_CODEC_LABEL, IDC_CODEC, IDC_PACKET_LABEL, IDC_PACKET, IDC_VAD}) show(id, false);
        } else {
          vs_voipcodeclist_get_cand_arg_t arg{1};
          vs_voipcodeclist_t* codecs = nullptr;
          check_call(t3->voipcodeclist_get_cand(&arg, &codecs));
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_voipcodeclist_t> guard(codecs);
          for (u_int i = 0; codecs && i < codecs->vs_voipcodeclist_t_len; ++i) {
            char text[201] = {};
            ctl(IDC_CODEC).add_string(FrvGetStringFromVoipcodec(text, sizeof text, codecs->vs_voipcodeclist_t_val[i]));
          }
          FillPacketSizes(t3.get(), record_.codec);
        }
        vs_netqualitylist_t* qualities = nullptr;
        check_call(t3->netqualitylist_get_cand(&qualities));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_netqualitylist_t> guard(qualities);
        for (u_int i = 0; qualities && i < qualities->vs_netqualitylist_t_len; ++i) {
          char text[201] = {};
          ctl(IDC_QUALITY).add_string(FrvGetStringFromNetquality(text, sizeof text, qualities->vs_netqualitylist_t_val[i]));
        }
        auto t5 = session.as<ITelvo5>();
        if (version_ > 4 && t5) {
          vs_verblimitvoiplist_t* limits = nullptr;
          const com::HRESULT hr = t5->verblimitvoiplist_get_cand(&limits);
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_verblimitvoiplist_t> limits_guard(limits);
          std::vector<vs_verblimitvoip_t> values;
          try {
            check_call(hr);
            for (u_int i = 0; limits && i < limits->vs_verblimitvoiplist_t_len; ++i)
              values.push_back(limits->vs_verblimitvoiplist_t_val[i]);
          } catch (const com::ComError& e) {
            FrvReportError(0, e);
            for (int v = 1; v <= 5; ++v) values.push_back(static_cast<vs_verblimitvoip_t>(v));
          }
          for (vs_verblimitvoip_t v : values) {
            char text[201] = {};
            ctl(IDC_LIMIT).add_string(FrvGetStringFromVerblimitvoip(text, sizeof text, v));
          }
        }
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      values_ = false;
      loading_ = false;
      return true;
    }
    for (int i = 0; i < 8; ++i) ctl(IDC_PRECEDENCE).add_string(ui::load_string(IDS_PRECEDENCE_FIRST + i));
    enable(IDC_MAC, false);
    if (version_ < 5 || version_ > 12)
      for (int id : {IDC_LAN, IDC_LAN_LABEL, IDC_WAN, IDC_WAN_LABEL, IDC_LIMIT, IDC_LIMIT_LABEL}) show(id, false);
    if (version_ > 9)
      for (int id : {IDC_QUALITY, IDC_QUALITY_LABEL}) show(id, false);
    if (version_ < 12 || !(record_.ipcaps & 0x400))
      for (int id : {IDC_RTP_LABEL, IDC_RTP_FIRST, IDC_RTP_DASH, IDC_RTP_LAST}) show(id, false);
    PropertyPage::on_init_dialog();
    UpdateDiffServFromTos();
    loading_ = false;
    return true;
  }

  bool on_set_active() override {
    const bool on = sheet_.VoipState() == 1;
    for (int id : {IDC_IP, IDC_MASK, IDC_GATEWAY, IDC_CODEC, IDC_QUALITY, IDC_PACKET, IDC_PRECEDENCE, IDC_DELAY,
                   IDC_THROUGHPUT, IDC_VAD, IDC_RELIABILITY, IDC_COST})
      enable(id, on);
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!values_) return;  // the page could not be filled: it shows nothing and takes nothing
    const bool save = dx.saving();
    exchange_mac(dx, mac_, record_.voipinfo.mac);
    if (!save) {
      const unsigned codec = static_cast<unsigned>(record_.codec);
      set_cur_sel(IDC_CODEC, codec >= 1 && codec <= 10 ? static_cast<int>(codec) - 1 : -1);
      const unsigned quality = static_cast<unsigned>(record_.netquality);
      set_cur_sel(IDC_QUALITY, quality >= 1 && quality <= 3 ? static_cast<int>(quality) - 1 : -1);
      set_cur_sel(IDC_PACKET, ctl(IDC_PACKET).find_string(std::to_string(record_.packetsize)));
      set_check(IDC_VAD, record_.vad == VS_TRISTATE_ON ? 1 : record_.vad == VS_TRISTATE_OFF ? 0 : 2);
      const unsigned limit = static_cast<unsigned>(record_.verblimitvoip);
      set_cur_sel(IDC_LIMIT, limit >= 1 && limit <= 5 ? static_cast<int>(limit) - 1 : -1);
      set_text(IDC_LAN, std::to_string(record_.intverbmax));
      set_text(IDC_WAN, std::to_string(record_.extverbmax));
      const unsigned tos = record_.tos & 0xFF;
      set_cur_sel(IDC_PRECEDENCE, static_cast<int>(tos >> 5));
      set_check(IDC_DELAY, (tos >> 4) & 1);
      set_check(IDC_THROUGHPUT, (tos >> 3) & 1);
      set_check(IDC_RELIABILITY, (tos >> 2) & 1);
      set_check(IDC_COST, (tos >> 1) & 1);
      set_text(IDC_RTP_FIRST, std::to_string(record_.rtpportmin));
      set_text(IDC_RTP_LAST, std::to_string(record_.rtpportmax));
    }
    ExchangeAddress(*this, dx, IDC_IP, record_.voipinfo.ipaddr);
    ExchangeAddress(*this, dx, IDC_MASK, record_.voipinfo.netmask, true);
    ExchangeAddress(*this, dx, IDC_GATEWAY, record_.voipinfo.defgw);
    if (version_ < 13) ShowVoipLimitFields();
    if (!save) return;
    if (int at = cur_sel(IDC_QUALITY); at >= 0)
      record_.netquality = FrvGetNetqualityFromString(ctl(IDC_QUALITY).items[static_cast<size_t>(at)].text.c_str());
    if (int at = cur_sel(IDC_PACKET); at >= 0)
      record_.packetsize = std::atoi(ctl(IDC_PACKET).items[static_cast<size_t>(at)].text.c_str());
    const int vad = check_state(IDC_VAD);
    record_.vad = vad == 1 ? VS_TRISTATE_ON : vad == 0 ? VS_TRISTATE_OFF : VS_TRISTATE_INDETERMINATE;
    record_.intverbmax = static_cast<unsigned>(std::strtoul(text(IDC_LAN).c_str(), nullptr, 10));
    record_.extverbmax = static_cast<unsigned>(std::strtoul(text(IDC_WAN).c_str(), nullptr, 10));
    if (int at = cur_sel(IDC_LIMIT); at >= 0)
      record_.verblimitvoip = FrvGetVerblimitvoipFromString(ctl(IDC_LIMIT).items[static_cast<size_t>(at)].text.c_str());
    const int precedence = std::max(cur_sel(IDC_PRECEDENCE), 0);
    record_.tos = static_cast<unsigned>(precedence * 32 + check_state(IDC_DELAY) * 16 +
                                        check_state(IDC_THROUGHPUT) * 8 + check_state(IDC_RELIABILITY) * 4 +
                                        check_state(IDC_COST) * 2);
    if (int at = cur_sel(IDC_CODEC); at >= 0)
      record_.codec = FrvGetVoipcodecFromString(ctl(IDC_CODEC).items[static_cast<size_t>(at)].text.c_str());
    if (record_.ipcaps & 0x400) {
      const unsigned first = static_cast<unsigned>(std::strtoul(text(IDC_RTP_FIRST).c_str(), nullptr, 10));
      const std::string last = text(IDC_RTP_LAST);
      auto refuse = [&](int message) {
        dx.prepare(IDC_RTP_FIRST);
        ui::message_box(handle(), ui::load_string(message), ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      };
      if (first % 2 != 0 || first < 1024) refuse(IDS_RTP_EVEN);
      if (last.empty() || std::strtoul(last.c_str(), nullptr, 10) != first + 63) refuse(IDS_RTP_63);
      record_.rtpportmin = first;
      record_.rtpportmax = first + 63;
    }
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (loading_ || n.code != ui::IPN_FIELDCHANGED) return 0;
    const vs_ipaddr_t* stored = id == IDC_IP ? &record_.voipinfo.ipaddr
                                : id == IDC_MASK ? &record_.voipinfo.netmask
                                : id == IDC_GATEWAY ? &record_.voipinfo.defgw
                                                    : nullptr;
    if (!stored) return 0;
    const ui::Control& c = ctl(id);
    const bool empty = strnlen(stored->ipaddr, sizeof stored->ipaddr) == 0;
    if (c.ip_blank != empty || (!empty && c.address() != FrvParseIPAddress(*stored))) {
      sheet_.RequestReset();
      set_modified(true);
    }
    return 0;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == IDC_CODEC && code == ui::CBN_SELCHANGE) {
      const int at = cur_sel(IDC_CODEC);
      if (at >= 0) {
        const vs_voipcodec_t codec = FrvGetVoipcodecFromString(ctl(IDC_CODEC).items[static_cast<size_t>(at)].text.c_str());
        const unsigned value = static_cast<unsigned>(codec);
        if (value >= 1 && value <= 10) {
          try {
            frvtools::TelvoSession session;
            if (auto t3 = session.as<ITelvo3>()) FillPacketSizes(t3.get(), codec);
            session.end();
            set_cur_sel(IDC_PACKET, 0);
          } catch (const com::ComError& e) {
            FrvReportError(0, e);
          }
        }
      }
      set_modified(true);
      return true;
    }
    if (id == IDC_LIMIT && code == ui::CBN_SELCHANGE) {
      ShowVoipLimitFields();
      set_modified(true);
      return true;
    }
    if ((id == IDC_PRECEDENCE && code == ui::CBN_SELCHANGE) ||
        ((id == IDC_DELAY || id == IDC_THROUGHPUT || id == IDC_RELIABILITY) && code == ui::BN_CLICKED)) {
      if (!guard_) {
        guard_ = true;
        UpdateDiffServFromTos();
        set_modified(true);
        guard_ = false;
      }
      return true;
    }
    if (id == IDC_DIFFSERV && code == ui::EN_CHANGE) {
      if (!guard_) {
        guard_ = true;
        unsigned value = static_cast<unsigned>(std::strtoul(text(IDC_DIFFSERV).c_str(), nullptr, 10));
        if (value >= 64) {
          value %= 64;
          set_text(IDC_DIFFSERV, std::to_string(value));
        }
        set_check(IDC_RELIABILITY, value & 1);
        set_check(IDC_THROUGHPUT, (value >> 1) & 1);
        set_check(IDC_DELAY, (value >> 2) & 1);
        set_cur_sel(IDC_PRECEDENCE, static_cast<int>((value >> 3) & 7));
        set_modified(true);
        guard_ = false;
      }
      return true;
    }
    if (id == IDC_RTP_FIRST && code == ui::EN_CHANGE) {
      guard_ = true;
      const std::string t = text(IDC_RTP_FIRST);
      const unsigned long first = std::strtoul(t.c_str(), nullptr, 10);
      set_text(IDC_RTP_LAST, !t.empty() && first % 2 == 0 && first >= 1024 && first <= 65472 ? std::to_string(first + 63) : "");
      set_modified(true);
      guard_ = false;
      return true;
    }
    if (((id == IDC_MAC || id == IDC_LAN || id == IDC_WAN || id == IDC_IP || id == IDC_MASK || id == IDC_GATEWAY) &&
         code == ui::EN_CHANGE) ||
        ((id == IDC_QUALITY || id == IDC_PACKET) && code == ui::CBN_SELCHANGE) ||
        ((id == IDC_VAD || id == IDC_COST) && code == ui::BN_CLICKED)) {
      set_modified(true);
      return true;
    }
    return false;
  }

 private:
  void FillPacketSizes(ITelvo3* t3, vs_voipcodec_t codec) {
    vs_packetsizelist_t* sizes = nullptr;
    check_call(t3->packetsizelist_get_cand(codec, &sizes));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_packetsizelist_t> guard(sizes);
    ctl(IDC_PACKET).reset_content();
    for (u_int i = 0; sizes && i < sizes->vs_packetsizelist_t_len; ++i)
      ctl(IDC_PACKET).add_string(std::to_string(sizes->vs_packetsizelist_t_val[i]));
  }

  void UpdateDiffServFromTos() {
    const int precedence = std::max(cur_sel(IDC_PRECEDENCE), 0);
    const int value = precedence * 8 + check_state(IDC_DELAY) * 4 + check_state(IDC_THROUGHPUT) * 2 +
                      check_state(IDC_RELIABILITY);
    set_text(IDC_DIFFSERV, std::to_string(value));
  }

  void ShowVoipLimitFields() {
    for (int id : {IDC_LAN_LABEL, IDC_LAN, IDC_WAN_LABEL, IDC_WAN}) show(id, false);
    set_text(IDC_LAN_LABEL, ui::load_string(IDS_VIA_LAN));
    const int at = cur_sel(IDC_LIMIT);
    if (at < 0 || version_ < 5 || version_ > 12) return;
    switch (FrvGetVerblimitvoipFromString(ctl(IDC_LIMIT).items[static_cast<size_t>(at)].text.c_str())) {
      case VS_VERBLIMITVOIP_INTERN:
        show(IDC_LAN_LABEL, true), show(IDC_LAN, true);
        break;
      case VS_VERBLIMITVOIP_EXTERN:
        show(IDC_WAN_LABEL, true), show(IDC_WAN, true);
        break;
      case VS_VERBLIMITVOIP_GETRENNT:
        for (int id : {IDC_LAN_LABEL, IDC_LAN, IDC_WAN_LABEL, IDC_WAN}) show(id, true);
        break;
      case VS_VERBLIMITVOIP_ZUSAMMEN:
        set_text(IDC_LAN_LABEL, ui::load_string(IDS_VIA_LAN_WAN));
        show(IDC_LAN_LABEL, true), show(IDC_LAN, true);
        break;
      default:
        break;
    }
  }

  vs_sbgipinfo3_t& record_;
  bool values_ = true;
  std::string mac_;
  unsigned long version_ = 1;
  bool guard_ = false;
};

// The controller's application processor: its MAC address (shown) and IP address.
class CIpAppPage : public SheetPage {
 public:
  CIpAppPage(ControllerSheet& sheet, vs_sbginfo4_t& controller)
      : SheetPage(sheet, 406, "IpAppPage.txt", {{219, 0x812100DB}}), controller_(controller) {}

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    set_text(333, mac_text(controller_.macaddr_appl));
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override { ExchangeAddress(*this, dx, 219, controller_.ipaddr_appl); }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (!loading_ && id == 219 && n.code == ui::IPN_FIELDCHANGED) set_modified(true);
    return 0;
  }

 private:
  vs_sbginfo4_t& controller_;
};

// An IP board: its MAC address (shown), IP address and network connection.
class CIpbgPage : public SheetPage {
 public:
  CIpbgPage(ControllerSheet& sheet, vs_voipinfo_t& voipinfo)
      : SheetPage(sheet, 346, "IpbgPage.txt", {{333, 0x811F0105}, {366, 0x8107010B}}),
        voipinfo_(voipinfo),
        mac_(mac_text(voipinfo.mac)) {}

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    limit_text(IDC_MAC, 17);
    enable(IDC_MAC, false);
    for (int id : {383, 386, 389}) show(id, false);
    const unsigned long version = pages::TelvoVersionOr(1, false);
    if (version >= 5) enable(IDC_IP, false);
    vs_ncsearchfilter2_t filter{};
    if (version >= 5) {
      filter.discr = VS_NCSF2DISCR_BGID;
      filter.id = voipinfo_.refid;
    } else {
      filter.discr = VS_NCSF2DISCR_NONE;
    }
    if (LoadNetworkConnections(filter, connections_)) {
      int position = 0, at = 0;
      for (const auto& [index, nc] : connections_) {
        ctl(359).add_string(Bounded(nc.name.ncname, sizeof nc.name.ncname));
        if (std::memcmp(&nc.ncid, &voipinfo_.ncid, sizeof nc.ncid) == 0) position = at;
        ++at;
      }
      if (!connections_.empty()) set_cur_sel(359, position);
    }
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    exchange_mac(dx, mac_, voipinfo_.mac);
    if (dx.saving()) {
      const int at = cur_sel(359);
      if (at >= 0 && !connections_.empty()) {
        auto it = connections_.begin();
        std::advance(it, at);
        voipinfo_.ncid = it->second.ncid;
      }
    }
    ExchangeAddress(*this, dx, IDC_IP, voipinfo_.ipaddr);
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (loading_ || id != IDC_IP || n.code != ui::IPN_FIELDCHANGED) return 0;
    const auto& field = static_cast<const ui::NotifyIpAddress&>(n);
    const bool empty = strnlen(voipinfo_.ipaddr.ipaddr, sizeof voipinfo_.ipaddr.ipaddr) == 0;
    if (!(empty && field.field == 0 && field.value == 0)) sheet_.RequestReset();
    set_modified(true);
    return 0;
  }
  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == 359 && code == ui::CBN_SELCHANGE) {
      sheet_.RequestReset();
      set_modified(true);
      return true;
    }
    if (id == IDC_MAC && code == ui::EN_CHANGE) {
      set_modified(true);
      return true;
    }
    return false;
  }

 private:
  vs_voipinfo_t& voipinfo_;
  std::string mac_;
  std::map<int, vs_ncinfo2_t> connections_;
};

}  // namespace

std::unique_ptr<ui::PropertyPage> MakeIpPage(ControllerSheet& sheet, vs_sbgipinfo3_t& record) {
  return std::make_unique<CIpPage>(sheet, record);
}
std::unique_ptr<ui::PropertyPage> MakeIpAppPage(ControllerSheet& sheet, vs_sbginfo4_t& controller) {
  return std::make_unique<CIpAppPage>(sheet, controller);
}
std::unique_ptr<ui::PropertyPage> MakeIpBoardPage(ControllerSheet& sheet, vs_voipinfo_t& voipinfo) {
  return std::make_unique<CIpbgPage>(sheet, voipinfo);
}

}  // namespace frvhardware
