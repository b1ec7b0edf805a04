// The SIP telephone sheet over one SIP telephone's record: the General page (type, key module,
// name, template mark, MAC and fixed address, access to the telephone's web service), the
// Settings page and the Lines page. OK and Apply write the record; a failed write keeps the sheet
// open with the page still modified, and the caller takes only the record the server returned.
// Also the pieces the SIP telephone wizard shares (sip_pages.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ferovan/folder_icons.h"
#include "frvtools/addresses.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "lan.h"
#include "sip_pages.h"
#include "sip_sheet.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvlan {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace sip {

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

std::vector<uint32_t> ReadTypes(frvtools::TelvoSession& session, KeyModules& modules) {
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
    vs_keymodulelist_t* list = nullptr;
    check_call(t11->keymodulelist_get_cand(static_cast<vs_iphwtyp_t>(t), &list));
    std::vector<int>& kept = modules[t];
    kept.clear();
    for (u_int i = 0; list && i < list->vs_keymodulelist_t_len; ++i)
      kept.push_back(static_cast<int>(list->vs_keymodulelist_t_val[i]));
    if (list) com::CoTaskMemFree(list->vs_keymodulelist_t_val);
    com::CoTaskMemFree(list);
  }
  return offered;
}

std::vector<SipUser> ReadUsers(const vs_id_t& phone) {
  std::vector<SipUser> users(1);  // the "none" entry
  try {
    frvtools::TelvoSession session;
    auto t11 = session.as<telvo::ITelvo11>();
    if (!t11) throw com::ComError(com::E_NOINTERFACE);
    vs_sipusersearchfilter_t filter{4, phone};
    vs_cookie_t* first = nullptr;
    check_call(t11->sipusersearch_begin(&filter, &first));
    std::string cookie = first ? std::string(first->cookie.cookie_val, first->cookie.cookie_len) : std::string();
    if (first) com::CoTaskMemFree(first->cookie.cookie_val);
    com::CoTaskMemFree(first);
    const auto current = [&] {
      vs_cookie_t c{};
      c.cookie.cookie_len = static_cast<u_int>(cookie.size());
      c.cookie.cookie_val = cookie.data();
      return c;
    };
    for (bool more = true; more;) {
      vs_cookie_t c = current();
      vs_sipusersearchinfolistinfo_t* batch = nullptr;
      check_call(t11->sipusersearch_next(&c, 10, &batch));
      if (!batch) break;
      const auto& list = batch->sipuserinfolist;
      for (u_int i = 0; i < list.vs_sipuserinfolist_t_len; ++i) {
        const vs_sipuserinfo_t& u = list.vs_sipuserinfolist_t_val[i];
        users.push_back({u.id, Field(u.rnr.tlnrnr, 4) + ", " + Field(u.sipid.name, 32)});
      }
      more = list.vs_sipuserinfolist_t_len != 0;
      cookie.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
      com::CoTaskMemFree(list.vs_sipuserinfolist_t_val);
      com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
      com::CoTaskMemFree(batch);
    }
    vs_cookie_t c = current();
    check_call(t11->sipusersearch_end(&c));
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  return users;
}

void CheckMacAndName(ui::Window& page, ui::DataExchange& dx, int mac_id, const std::string& mac, int name_id,
                     const std::string& name) {
  vs_macaddr_t parsed{};
  if (!mac.empty() && !FrvParseMacAddress(mac.c_str(), parsed)) {
    dx.prepare(mac_id);
    ui::message_box(page.handle(), ui::load_string(IDS_SIP_INVALID_MAC), "", ui::MB_OK | ui::MB_ICONWARNING);
    page.set_focus(mac_id);
    dx.fail();
  }
  if (const size_t bad = name.find_first_of("<>#,"); bad != std::string::npos) {
    dx.prepare(name_id);
    char text[200];
    Ferovan::FormatResourceString(text, sizeof text, IDS_SIP_INVALID_CHAR, static_cast<int>(name[bad]));
    ui::message_box(page.handle(), text, "", ui::MB_OK | ui::MB_ICONWARNING);
    page.set_focus(name_id);
    dx.fail();
  }
}

}  // namespace sip

namespace {

using sip::Field;
using sip::KeyModuleText;
using sip::TypeText;

class CSipPhoneSheet;

class SipPhoneGeneralPage : public ui::PropertyPage {
 public:
  explicit SipPhoneGeneralPage(IphwRecord& record)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_SIP_GENERAL), record_(record) {}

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
      for (uint32_t t : sip::ReadTypes(session, modules_)) ctl(IDC_SIP_TYPE).add_string(TypeText(t));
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
    sip::CheckMacAndName(*this, dx, IDC_SIP_MAC, mac_, IDC_SIP_NAME, name_);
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
    if (cur_sel(IDC_SIP_KEYMODULE) >= 0) record_.keymodule = FrvGetKeyModuleFromString(text(IDC_SIP_KEYMODULE).c_str());
    // The address the record holds stays as it is written (an empty one empty) unless another
    // one was typed.
    if (address_ != FrvParseIPAddress(record_.ipaddr)) {
      char address[20];
      std::snprintf(address, sizeof address, "%u.%u.%u.%u", address_ >> 24, (address_ >> 16) & 0xFF,
                    (address_ >> 8) & 0xFF, address_ & 0xFF);
      std::memset(record_.ipaddr.ipaddr, 0, sizeof record_.ipaddr.ipaddr);
      std::memcpy(record_.ipaddr.ipaddr, address, std::strlen(address));
    }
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
    enable(IDC_SIP_WEB, record_.voipinfo.hwtyp != sip::kSoftClient);
    set_modified();
  }
  void Enable() {
    const bool fixed = check_state(IDC_SIP_FIXED) != 0;
    enable(IDC_SIP_ADDRESS, fixed);
    enable(IDC_SIP_ADDRESS_LABEL, fixed);
  }

  IphwRecord& record_;
  sip::KeyModules modules_;
  std::string name_, mac_;
  bool template_ = false, web_ = false, fixed_ = false;
  uint32_t address_ = 0;
};


// A page that writes the whole record when it changed, as each page of the sheet does.
bool WriteRecord(IphwRecord& record, ui::Handle owner) {
  try {
    frvtools::TelvoSession session;
    auto t11 = session.as<telvo::ITelvo11>();
    if (!t11) throw com::ComError(com::E_NOINTERFACE);
    IphwRecord sent = record;
    vs_iphwinfo4_t* answer = nullptr;
    check_call(t11->iphwinfo4_set(&sent, &answer));
    if (answer) record = *answer;
    com::CoTaskMemFree(answer);
    session.end();
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(owner, e);
    return false;
  }
}

// Fills drop-down `id` with `texts` and selects `selected` (nothing when it is not there).
void Fill(ui::Window& page, int id, const std::vector<std::string>& texts, const std::string& selected) {
  auto& box = page.ctl(id);
  box.reset_content();
  for (const std::string& t : texts) box.add_string(t);
  page.set_cur_sel(id, box.find_string_exact(selected));
}

class SipPhoneSettingsPage : public ui::PropertyPage {
 public:
  explicit SipPhoneSettingsPage(IphwRecord& record)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_SIP_SETTINGS), record_(record) {}

 protected:
  bool on_init_dialog() override {
    std::vector<std::string> languages;
    try {
      frvtools::TelvoSession session;
      auto t11 = session.as<telvo::ITelvo11>();
      if (!t11) throw com::ComError(com::E_NOINTERFACE);
      vs_languagecandlist_t* list = nullptr;
      check_call(t11->languagelist_get_cand(record_.voipinfo.hwtyp, &list));
      for (u_int i = 0; list && i < list->vs_languagecandlist_t_len; ++i)
        languages.push_back(FrvEnumText(FrvGetStringFromLanguage, list->vs_languagecandlist_t_val[i]));
      if (list) com::CoTaskMemFree(list->vs_languagecandlist_t_val);
      com::CoTaskMemFree(list);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    Fill(*this, IDC_SIP_LANGUAGE, languages, FrvEnumText(FrvGetStringFromLanguage, record_.language));
    Fill(*this, IDC_SIP_TONESET, FrvGetToneSetStrings(),
         FrvEnumText(FrvGetStringFromToneSet, static_cast<vs_toneset_t>(record_.toneset)));
    std::vector<std::string> rings;
    for (int v = 0; v <= 5; ++v) rings.push_back(FrvEnumText(FrvGetStringFromRingTone, v));
    Fill(*this, IDC_SIP_RINGTONE, rings, FrvEnumText(FrvGetStringFromRingTone, record_.ringtone));
    Fill(*this, IDC_SIP_TIMEFORMAT, {"12H", "24H"}, record_.time24 ? "24H" : "12H");
    Fill(*this, IDC_SIP_DATEFORMAT, FrvGetDateFormatStrings(),
         FrvEnumText(FrvGetStringFromDateFormat, static_cast<vs_dateformat_t>(record_.dateformat)));
    Fill(*this, IDC_SIP_TIMEZONE, FrvGetTimeZoneStrings(), FrvEnumText(FrvGetStringFromTimeZone, record_.timezone));
    Fill(*this, IDC_SIP_DST, FrvGetDstOffsetStrings(),
         FrvEnumText(FrvGetStringFromDstOffset, static_cast<vs_dstoffset_t>(record_.dstoffset)));
    return PropertyPage::on_init_dialog();
  }
  // A list that shows nothing (its value is not among its entries, or the entries could not be
  // read) leaves the record's value as it is.
  bool on_kill_active() override {
    const auto shown = [&](int id) { return cur_sel(id) >= 0; };
    if (shown(IDC_SIP_LANGUAGE)) record_.language = FrvGetLanguageFromString(text(IDC_SIP_LANGUAGE).c_str());
    if (shown(IDC_SIP_TONESET))
      record_.toneset = static_cast<int>(FrvGetToneSetFromString(text(IDC_SIP_TONESET).c_str()));
    if (shown(IDC_SIP_RINGTONE)) record_.ringtone = FrvGetRingToneFromString(text(IDC_SIP_RINGTONE).c_str());
    if (shown(IDC_SIP_TIMEFORMAT)) record_.time24 = cur_sel(IDC_SIP_TIMEFORMAT) > 0 ? 1 : 0;
    if (shown(IDC_SIP_DATEFORMAT))
      record_.dateformat = static_cast<int>(FrvGetDateFormatFromString(text(IDC_SIP_DATEFORMAT).c_str()));
    if (shown(IDC_SIP_TIMEZONE)) record_.timezone = FrvGetTimeZoneFromString(text(IDC_SIP_TIMEZONE).c_str());
    if (shown(IDC_SIP_DST)) record_.dstoffset = static_cast<int>(FrvGetDstOffsetFromString(text(IDC_SIP_DST).c_str()));
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::CBN_SELCHANGE && id >= IDC_SIP_RINGTONE && id <= IDC_SIP_TONESET) {
      set_modified();
      return true;
    }
    return false;
  }

 private:
  IphwRecord& record_;
};

constexpr int kRingIds[9] = {135, 138, 139, 140, 141, 142, 143, 144, 145};

class SipPhoneLinesPage : public ui::PropertyPage {
 public:
  explicit SipPhoneLinesPage(IphwRecord& record)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_SIP_LINES), record_(record) {}

 protected:
  bool on_init_dialog() override {
    users_ = sip::ReadUsers(record_.iphwid);
    KeepUnofferedUsers();
    return PropertyPage::on_init_dialog();
  }
  // The system keeps each line's user alone, no ring tone of its own: a line rings with the
  // telephone's ring tone (the Settings page's). Each ring-tone box shows "Global" greyed, and
  // the lines' ring tones are sent as read.
  bool on_set_active() override {
    const unsigned n = std::min(record_.linecount, 9u);
    for (unsigned i = 0; i < 9; ++i) {
      const int label = 120 + static_cast<int>(i), user = 104 + static_cast<int>(i), ring = kRingIds[i];
      const bool used = i < n;
      if (used) {
        auto& box = ctl(user);
        box.reset_content();
        int selected = 0;
        for (size_t k = 0; k < users_.size(); ++k) {
          box.add_string(k == 0 ? ui::load_string(IDS_SIP_UNDEFINED) : users_[k].text);
          if (k && std::memcmp(users_[k].id.id, record_.lines[i].sipuserid.id, 4) == 0) selected = static_cast<int>(k);
        }
        set_cur_sel(user, selected);
        auto& tones = ctl(ring);
        tones.reset_content();
        for (int v = -1; v <= 5; ++v) tones.add_string(FrvEnumText(FrvGetStringFromRingTone, v));
        set_cur_sel(ring, 0);
      }
      enable(label, used);
      enable(user, used);
      enable(ring, false);
    }
    return true;
  }
  bool on_kill_active() override {
    const unsigned n = std::min(record_.linecount, 9u);
    for (unsigned i = 0; i < n; ++i) {
      const int sel = cur_sel(104 + static_cast<int>(i));
      if (sel < 0 || static_cast<size_t>(sel) >= users_.size()) continue;
      record_.lines[i].sipuserid = users_[static_cast<size_t>(sel)].id;
    }
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::CBN_SELCHANGE) return false;
    if (id >= 104 && id <= 112) {
      set_modified();
      return true;
    }
    return false;
  }

 private:
  // A line's user that the system does not offer for this telephone (one another telephone's
  // line has as well) is listed all the same, so that the line shows it and keeps it.
  void KeepUnofferedUsers() {
    const unsigned n = std::min(record_.linecount, 9u);
    for (unsigned i = 0; i < n; ++i) {
      const vs_id_t& id = record_.lines[i].sipuserid;
      if (frvtools::id_value(id) == 0 ||
          std::any_of(users_.begin(), users_.end(), [&](const sip::SipUser& u) { return std::memcmp(u.id.id, id.id, 4) == 0; }))
        continue;
      std::string text = std::to_string(frvtools::id_value(id));
      try {
        frvtools::TelvoSession session;
        auto t11 = session.as<telvo::ITelvo11>();
        if (!t11) throw com::ComError(com::E_NOINTERFACE);
        vs_sipuserinfo_t* user = nullptr;
        check_call(t11->sipuserinfo_get(id, &user));
        if (user) text = sip::Field(user->rnr.tlnrnr, 4) + ", " + sip::Field(user->sipid.name, 32);
        com::CoTaskMemFree(user);
        session.end();
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
      }
      users_.push_back({id, text});
    }
  }

  IphwRecord& record_;
  std::vector<sip::SipUser> users_;
};

class CSipPhoneSheet final : public ui::PropertySheet {
 public:
  explicit CSipPhoneSheet(const IphwRecord& record)
      : PropertySheet(ui::load_string(ui::ResourceRef{&module_resources()}, IDS_SIP_CAPTION)),
        record_(record),
        stored_(record) {
    auto general = std::make_unique<SipPhoneGeneralPage>(record_);
    pages_.push_back(general.get());
    add_page(ui::make_page_handle(std::move(general), {}));
    if (record.voipinfo.hwtyp != 47) {
      auto settings = std::make_unique<SipPhoneSettingsPage>(record_);
      auto lines = std::make_unique<SipPhoneLinesPage>(record_);
      pages_.push_back(settings.get());
      pages_.push_back(lines.get());
      add_page(ui::make_page_handle(std::move(settings), {}));
      add_page(ui::make_page_handle(std::move(lines), {}));
    }
  }
  const IphwRecord& record() const { return record_; }
  bool wrote() const { return wrote_; }

 protected:
  // A failed write keeps the sheet open with the page still modified.
  // Each modified page writes the whole record once, in page order; the later writes send what
  // the earlier one returned.
  // A record equal to the one last read or written is not written again: OK without a change
  // writes nothing.
  bool on_applied() override {
    ui::ModuleScope scope(module_resources());
    for (ui::PropertyPage* page : pages_) {
      if (!page->is_created() || !page->modified()) continue;
      if (std::memcmp(&record_, &stored_, sizeof record_) == 0) {
        page->set_modified(false);
        continue;
      }
      if (!WriteRecord(record_, modal_owner())) return false;
      stored_ = record_;
      wrote_ = true;
      page->set_modified(false);
    }
    return true;
  }

 private:
  IphwRecord record_;
  IphwRecord stored_;  // as last read or written
  std::vector<ui::PropertyPage*> pages_;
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
