// The SIP telephone sheet: the General page of one SIP telephone's record (type, key module,
// name, template mark, MAC and fixed address, access to the telephone's web service). OK and
// Apply write the record; a failed write keeps the sheet open with the page still modified, and
// the caller takes only the record the server returned.
#include <cstring>
#include <map>
#include <vector>

#include "ferovan/folder_icons.h"
#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "lan.h"
#include "sip_sheet.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvlan {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

std::string TypeText(uint32_t t) {
  char text[201] = {};
  FrvGetStringFromIphwtyp(text, sizeof text, static_cast<vs_iphwtyp_t>(t));
  return text;
}
std::string KeyModuleText(int k) {
  char text[201] = {};
  FrvGetStringFromKeyModule(text, sizeof text, static_cast<vs_keymodule_t>(k));
  return text;
}
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

class CSipPhoneSheet;

class SipPhoneGeneralPage : public ui::PropertyPage {
 public:
  explicit SipPhoneGeneralPage(IphwRecord& record)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_SIP_GENERAL), record_(record) {}

  // Writes the record when the page changed: the server's answer replaces it. False (the
  // error shown) when the write failed; the page then stays modified.
  bool Write(ui::Handle owner, bool& wrote) {
    if (!modified()) return true;
    try {
      frvtools::TelvoSession session;
      auto t11 = session.as<telvo::ITelvo11>();
      if (!t11) throw com::ComError(com::E_NOINTERFACE);
      IphwRecord sent = record_;
      vs_iphwinfo4_t* answer = nullptr;
      check_call(t11->iphwinfo4_set(&sent, &answer));
      if (answer) record_ = *answer;
      com::CoTaskMemFree(answer);
      session.end();
      wrote = true;
      set_modified(false);
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(owner, e);
      return false;
    }
  }

 protected:
  bool on_init_dialog() override {
    name_ = frvtools::record_text(record_.name.iphwname, sizeof record_.name.iphwname);
    template_ = record_.istemplate == 1;
    web_ = record_.phoneweb == 1;
    fixed_ = record_.statipaddr == 1;
    const auto& mac = record_.voipinfo.mac;
    if (std::any_of(std::begin(mac.oui), std::end(mac.oui), [](char c) { return c != 0; })) {
      char text[32] = {};
      mac_ = FrvGetStringFromMacAddr(text, mac, true);
    }
    limit_text(IDC_SIP_NAME, 32);
    limit_text(IDC_SIP_MAC, 17);
    set_text(IDC_SIP_IDENT, Field(record_.ident.ident, 16));
    set_text(IDC_SIP_CURRENT, Field(record_.voipinfo.ipaddr.ipaddr, 16));
    set_text(IDC_SIP_NETMASK, Field(record_.voipinfo.netmask.ipaddr, 16));
    set_text(IDC_SIP_GATEWAY, Field(record_.voipinfo.defgw.ipaddr, 16));
    address_ = FrvParseIPAddress(record_.ipaddr);
    try {
      frvtools::TelvoSession session;
      auto t3 = session.as<telvo::ITelvo3>();
      auto t11 = session.as<telvo::ITelvo11>();
      if (!t3 || !t11) throw com::ComError(com::E_NOINTERFACE);
      vs_iphwtyplist_get_cand_arg_t arg{4};
      vs_iphwtyplist_t* types = nullptr;
      check_call(t3->iphwtyplist_get_cand(&arg, &types));
      std::vector<uint32_t> offered;
      for (u_int i = 0; types && i < types->vs_iphwtyplist_t_len; ++i)
        offered.push_back(static_cast<uint32_t>(types->vs_iphwtyplist_t_val[i]));
      if (types) com::CoTaskMemFree(types->vs_iphwtyplist_t_val);
      com::CoTaskMemFree(types);
      for (uint32_t t : offered) {
        ctl(IDC_SIP_TYPE).add_string(TypeText(t));
        vs_keymodulelist_t* list = nullptr;
        check_call(t11->keymodulelist_get_cand(static_cast<vs_iphwtyp_t>(t), &list));
        std::vector<int>& modules = modules_[t];
        modules.clear();
        for (u_int i = 0; list && i < list->vs_keymodulelist_t_len; ++i)
          modules.push_back(static_cast<int>(list->vs_keymodulelist_t_val[i]));
        if (list) com::CoTaskMemFree(list->vs_keymodulelist_t_val);
        com::CoTaskMemFree(list);
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    set_cur_sel(IDC_SIP_TYPE, ctl(IDC_SIP_TYPE).find_string_exact(TypeText(record_.voipinfo.hwtyp)));
    enable(IDC_SIP_TYPE, false);
    PropertyPage::on_init_dialog();
    RefillKeyModules();
    Enable();
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    int tpl = template_, web = web_, fixed = fixed_;
    bool blank = false;
    dx.text(IDC_SIP_MAC, mac_);
    dx.text(IDC_SIP_NAME, name_);
    dx.check(IDC_SIP_TEMPLATE, tpl);
    dx.check(IDC_SIP_WEB, web);
    dx.check(IDC_SIP_FIXED, fixed);
    dx.ip(IDC_SIP_ADDRESS, address_, blank);
    template_ = tpl != 0;
    web_ = web != 0;
    fixed_ = fixed != 0;
    if (!dx.saving()) return;
    // The MAC address is checked before the name.
    vs_macaddr_t mac{};
    if (!mac_.empty() && !FrvParseMacAddress(mac_.c_str(), mac)) {
      dx.prepare(IDC_SIP_MAC);
      ui::message_box(handle(), ui::load_string(IDS_SIP_INVALID_MAC), "", ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(IDC_SIP_MAC);
      dx.fail();
    }
    if (const size_t bad = name_.find_first_of("<>#,"); bad != std::string::npos) {
      dx.prepare(IDC_SIP_NAME);
      char text[200];
      Ferovan::FormatResourceString(text, sizeof text, IDS_SIP_INVALID_CHAR, static_cast<int>(name_[bad]));
      ui::message_box(handle(), text, "", ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(IDC_SIP_NAME);
      dx.fail();
    }
  }
  // Leaving the page (and OK) stores the controls into the record.
  bool on_kill_active() override {
    if (!update_data(true)) return false;
    std::memset(record_.name.iphwname, 0, sizeof record_.name.iphwname);
    std::memcpy(record_.name.iphwname, name_.data(), std::min(name_.size(), sizeof record_.name.iphwname));
    record_.istemplate = template_ ? 1 : 0;
    record_.phoneweb = web_ ? 1 : 0;
    record_.statipaddr = static_cast<vs_bool_t>(fixed_ ? 1 : 0);
    record_.voipinfo.mac = vs_macaddr_t{};
    if (!mac_.empty()) FrvParseMacAddress(mac_.c_str(), record_.voipinfo.mac);
    record_.keymodule = FrvGetKeyModuleFromString(text(IDC_SIP_KEYMODULE).c_str());
    char address[20];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", address_ >> 24, (address_ >> 16) & 0xFF,
                  (address_ >> 8) & 0xFF, address_ & 0xFF);
    std::memset(record_.ipaddr.ipaddr, 0, sizeof record_.ipaddr.ipaddr);
    std::memcpy(record_.ipaddr.ipaddr, address, std::strlen(address));
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_SIP_TYPE && code == ui::CBN_SELCHANGE) {
      RefillKeyModules();
      return true;
    }
    if ((id == IDC_SIP_KEYMODULE && code == ui::CBN_SELCHANGE) ||
        ((id == IDC_SIP_NAME || id == IDC_SIP_MAC) && code == ui::EN_CHANGE) ||
        ((id == IDC_SIP_TEMPLATE || id == IDC_SIP_WEB) && code == ui::BN_CLICKED)) {
      set_modified();
      return true;
    }
    if (id == IDC_SIP_FIXED && code == ui::BN_CLICKED) {
      Enable();
      set_modified();
      return true;
    }
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id == IDC_SIP_ADDRESS && n.code == ui::IPN_FIELDCHANGED) set_modified();
    return 0;
  }

 private:
  void RefillKeyModules() {
    const uint32_t type = FrvGetIphwtypFromString(text(IDC_SIP_TYPE).c_str());
    auto& box = ctl(IDC_SIP_KEYMODULE);
    box.reset_content();
    if (auto it = modules_.find(type); it != modules_.end())
      for (int k : it->second) box.add_string(KeyModuleText(k));
    set_cur_sel(IDC_SIP_KEYMODULE, box.find_string_exact(KeyModuleText(record_.keymodule)));
    enable(IDC_SIP_WEB, record_.voipinfo.hwtyp != 47);
    set_modified();
  }
  void Enable() {
    const bool fixed = check_state(IDC_SIP_FIXED) != 0;
    enable(IDC_SIP_ADDRESS, fixed);
    enable(IDC_SIP_ADDRESS_LABEL, fixed);
  }

  IphwRecord& record_;
  std::map<uint32_t, std::vector<int>> modules_;
  std::string name_, mac_;
  bool template_ = false, web_ = false, fixed_ = false;
  uint32_t address_ = 0;
};

class CSipPhoneSheet final : public ui::PropertySheet {
 public:
  explicit CSipPhoneSheet(const IphwRecord& record)
      : PropertySheet(ui::load_string(ui::ResourceRef{&module_resources()}, IDS_SIP_CAPTION)), record_(record) {
    auto general = std::make_unique<SipPhoneGeneralPage>(record_);
    general_ = general.get();
    add_page(ui::make_page_handle(std::move(general), {}));
  }
  const IphwRecord& record() const { return record_; }
  bool wrote() const { return wrote_; }

 protected:
  // A failed write keeps the sheet open with the page still modified.
  bool on_applied() override {
    ui::ModuleScope scope(module_resources());
    return general_->Write(modal_owner(), wrote_);
  }

 private:
  IphwRecord record_;
  SipPhoneGeneralPage* general_ = nullptr;
  bool wrote_ = false;
};

}  // namespace

std::optional<IphwRecord> RunSipPhoneSheet(ui::Handle owner, const IphwRecord& record) {
  ui::ModuleScope scope(module_resources());
  CSipPhoneSheet sheet(record);
  const int code = sheet.do_modal(owner);
  if (code != ui::IDOK && !sheet.wrote()) return std::nullopt;
  return sheet.record();
}

}  // namespace frvlan
