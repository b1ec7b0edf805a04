// The pages General, Customer, PnP, Region and TCP/IP of the system property sheet. Each reads
// its service record when it is first shown and writes it back on OK/Apply, one service session
// per read and per write.
#include <array>
#include <cstdio>
#include <string>

#include "frvtools/addresses.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/validators.h"
#include "frvtop/system_sheet.h"
#include "frvtop_res.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;
using frvtop::check_call;
using frvtop::PageSession;

namespace {

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }

constexpr uint32_t help_id(uint32_t dialog, uint32_t control) { return 0x80000000u + (dialog << 16) + control; }

// Frees a service result block (task memory) when the holder goes.
template <class T>
struct Result {
  T* p = nullptr;
  ~Result() { CoTaskMemFree(p); }
  T** put() { return &p; }
  T* operator->() const { return p; }
};

vs_systeminfo_t read_system_info() {
  PageSession session;
  Result<vs_systeminfo_t> info;
  check_call(session.telvo()->systeminfo_get(info.put()));
  if (!info.p) throw ComError(E_POINTER);
  return *info.p;
}

void write_system_info(vs_systeminfo_t& info) {
  PageSession session;
  Result<vs_systeminfo_t> stored;
  check_call(session.telvo()->systeminfo_set(&info, stored.put()));
}

// --- General ---------------------------------------------------------------------------------

constexpr std::pair<uint32_t, uint32_t> kGeneralHelp[] = {
    {220, help_id(233, 220)}, {209, help_id(233, 209)}, {211, help_id(233, 211)},
    {212, help_id(233, 212)}, {213, help_id(233, 213)}, {0, 0}};

class GeneralPage : public CMyPropertyPage {
 public:
  GeneralPage() : CMyPropertyPage(238, "GeneralPage.txt", kGeneralHelp) {}

 protected:
  bool on_init_dialog() override {
    try {
      PageSession session;
      Result<vs_versioninfo_t> version;
      check_call(session.telvo()->versioninfo_get(version.put()));
      if (version.p) {
        char text[200] = {};
        FrvGetStringFromAnlagentyp(text, sizeof text, version->typ);
        type_ = text;
        char serial[kFrvAnlagensernoChars + 1] = {};
        FrvGetStringFromAnlagenserno(serial, sizeof serial, version->serialno);
        serial_ = serial;
        CoTaskMemFree(version->details.vs_versionlist_t_val);
      }
      if (CheckOffline() != S_OK) {
        Result<vs_releaseinfolist_t> releases;
        check_call(session.telvo()->releaseinfolist_get(releases.put()));
        if (releases.p) {
          for (u_int i = 0; i < releases->vs_releaseinfolist_t_len; ++i) {
            const vs_releaseinfo_t& r = releases->vs_releaseinfolist_t_val[i];
            if (r.active) {
              release_ = frvtop::field_text(r.releaselabel.releaselabel, sizeof r.releaselabel.releaselabel);
              break;
            }
          }
          CoTaskMemFree(releases->vs_releaseinfolist_t_val);
        }
      }
    } catch (const ComError& e) {
      ReportError(e);
    }
    product_ = ui::load_string(root_module(), 105);
    set_icon(220, root_module(), 211);
    return CMyPropertyPage::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(209, product_);
    dx.text(211, type_);
    dx.text(212, serial_);
    dx.text(213, release_);
  }

 private:
  std::string product_, type_, serial_, release_;
};

// --- Customer --------------------------------------------------------------------------------

constexpr std::pair<uint32_t, uint32_t> kCustomerHelp[] = {
    {219, help_id(234, 219)}, {220, help_id(234, 220)}, {221, help_id(234, 221)}, {222, help_id(234, 222)},
    {223, help_id(234, 223)}, {224, help_id(234, 224)}, {225, help_id(234, 225)}, {0, 0}};


class CustomerPage : public CMyPropertyPage {
 public:
  CustomerPage() : CMyPropertyPage(234, "CustomerPage.txt", kCustomerHelp) {}

 protected:
  bool on_init_dialog() override {
    {
      ui::WaitCursor wait;
      try {
        static constexpr int kParams[] = {70, 71, 78, 79, 80, 81, 74, 75, 72, 73, 68, 69, 76, 77};
        for (int p : kParams) {
          unsigned int value = 0;
          FrvGetTelvoSysParamEx(static_cast<vs_sysparam_t>(p), &value, nullptr);
        }
        PageSession session;
        Result<vs_customerinfo_t> info;
        check_call(session.telvo()->customerinfo_get(info.put()));
        if (info.p) {
          name_ = frvtop::field_text(info->name, sizeof info->name);
          custno_ = frvtop::field_text(info->custno, sizeof info->custno);
          street_ = frvtop::field_text(info->street, sizeof info->street);
          zip_ = frvtop::field_text(info->zipcode, sizeof info->zipcode);
          city_ = frvtop::field_text(info->city, sizeof info->city);
          phone_ = frvtop::field_text(info->telephone, sizeof info->telephone);
          branch_ = frvtop::field_text(info->branchno, sizeof info->branchno);
        }
      } catch (const ComError& e) {
        name_ = custno_ = street_ = zip_ = city_ = phone_ = branch_ = {};
        ReportError(e);
      }
    }
    loading_ = true;
    bool r = CMyPropertyPage::on_init_dialog();
    loading_ = false;
    return r;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(219, name_);
    FRV_DDV_customername(&dx, name_, true);
    dx.text(220, custno_);
    FRV_DDV_customernumber(&dx, custno_, true);
    dx.text(221, street_);
    FRV_DDV_customerstreet(&dx, street_, true);
    dx.text(222, zip_);
    FRV_DDV_customerzipcode(&dx, zip_, true);
    dx.text(223, city_);
    FRV_DDV_customercity(&dx, city_, true);
    dx.text(224, phone_);
    FRV_DDV_customertelephone(&dx, phone_, true);
    dx.text(225, branch_);
    FRV_DDV_customerbranchno(&dx, branch_, true);
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::EN_CHANGE && id >= 219 && id <= 225 && !loading_) {
      set_modified(true);
      return true;
    }
    return false;
  }
  bool on_apply() override {
    if (!update_data(true)) return false;
    try {
      PageSession session;
      Result<vs_customerinfo_t> info;
      check_call(session.telvo()->customerinfo_get(info.put()));
      if (!info.p) throw ComError(E_POINTER);
      vs_customerinfo_t record = *info.p;
      // Unchanged texts write nothing: no database write and no rewrite of the backup data.
      auto same = [](const char* field, size_t size, const std::string& text) {
        return frvtop::field_text(field, size) == text;
      };
      if (same(record.name, sizeof record.name, name_) && same(record.custno, sizeof record.custno, custno_) &&
          same(record.street, sizeof record.street, street_) && same(record.zipcode, sizeof record.zipcode, zip_) &&
          same(record.city, sizeof record.city, city_) && same(record.telephone, sizeof record.telephone, phone_) &&
          same(record.branchno, sizeof record.branchno, branch_)) {
        set_modified(false);
        return true;
      }
      frvtop::copy_field(record.name, sizeof record.name, name_);
      frvtop::copy_field(record.custno, sizeof record.custno, custno_);
      frvtop::copy_field(record.street, sizeof record.street, street_);
      frvtop::copy_field(record.zipcode, sizeof record.zipcode, zip_);
      frvtop::copy_field(record.city, sizeof record.city, city_);
      frvtop::copy_field(record.telephone, sizeof record.telephone, phone_);
      frvtop::copy_field(record.branchno, sizeof record.branchno, branch_);
      Result<vs_bool_t> ok;
      check_call(session.telvo()->customerinfo_set(&record, ok.put()));
      set_modified(false);
      return true;
    } catch (const ComError& e) {
      ReportError(e);
      return false;  // the sheet stays open with the text typed
    }
  }

 private:
  bool loading_ = false;
  std::string name_, custno_, street_, zip_, city_, phone_, branch_;
};

// --- the frame of PnP, Region and TCP/IP -----------------------------------------------------

// Reads the system-info record on initialisation; on OK/Apply, when changed, reads it afresh,
// replaces the page's own fields, writes it and asks the system sheet for a restart.
class SystemInfoPage : public CMyPropertyPage {
 public:
  using CMyPropertyPage::CMyPropertyPage;

 protected:
  virtual void show(const vs_systeminfo_t& info) = 0;
  virtual void store(vs_systeminfo_t& info) = 0;

  bool on_init_dialog() override {
    loading_ = true;
    bool r = CMyPropertyPage::on_init_dialog();
    try {
      show(read_system_info());
      update_data(false);
    } catch (const ComError& e) {
      ReportError(e);
    }
    loading_ = false;
    return r;
  }
  void changed() {
    if (loading_) return;
    changed_ = true;
    set_modified(true);
  }
  bool on_apply() override {
    if (!changed_) return true;
    if (!update_data(true)) return false;
    try {
      vs_systeminfo_t info = read_system_info();
      store(info);
      write_system_info(info);
    } catch (const ComError& e) {
      ReportError(e);
      return false;  // stays modified; nothing asks for a restart
    }
    set_modified(false);
    changed_ = false;
    if (COzkPropSheet* s = SystemSheet()) s->restartNeeded = true;
    return true;
  }

 private:
  bool loading_ = false;
  bool changed_ = false;
};

// --- PnP -------------------------------------------------------------------------------------

constexpr std::pair<uint32_t, uint32_t> kPnPHelp[] = {{223, help_id(237, 223)}, {222, help_id(237, 222)}, {0, 0}};

class PnPPage : public SystemInfoPage {
 public:
  PnPPage() : SystemInfoPage(237, "PnPPage.txt", kPnPHelp) {}

 protected:
  void show(const vs_systeminfo_t& info) override {
    base_ = frvtop::field_text(info.base_number.tlnrnr, sizeof info.base_number.tlnrnr);
    char country[200] = {};
    FrvGetStringFromCountry(country, sizeof country, info.country);
    ctl(222).reset_content();
    set_cur_sel(222, ctl(222).add_string(country));
  }
  void store(vs_systeminfo_t& info) override {
    frvtop::copy_field(info.base_number.tlnrnr, sizeof info.base_number.tlnrnr, base_);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(223, base_);
    FRV_DDV_tlnrnr(&dx, base_, true, false);
  }
  bool on_command(int id, unsigned code) override {
    if ((id == 223 && code == ui::EN_CHANGE) || (id == 222 && code == ui::CBN_SELCHANGE)) {
      changed();
      return true;
    }
    return false;
  }

 private:
  std::string base_;
};

// --- Region ----------------------------------------------------------------------------------

constexpr std::pair<uint32_t, uint32_t> kRegionHelp[] = {{221, help_id(236, 221)}, {0, 0}};

class RegionPage : public SystemInfoPage {
 public:
  RegionPage() : SystemInfoPage(236, "RegionPage.txt", kRegionHelp) {}

 protected:
  void show(const vs_systeminfo_t& info) override {
    const ULONG version = frvtools::telvo_version();
    std::vector<vs_language_t> languages = {VS_LANGUAGE_GERMAN, VS_LANGUAGE_ENGLISH, VS_LANGUAGE_FRENCH,
                                            VS_LANGUAGE_ITALIAN};
    if (version >= 3) languages.push_back(VS_LANGUAGE_DUTCH);
    if (version >= 4) languages.insert(languages.end(), {VS_LANGUAGE_SWEDISH, VS_LANGUAGE_SPANISH});
    ui::Control& list = ctl(221);
    list.reset_content();
    for (vs_language_t l : languages) {
      char name[50] = {};
      FrvGetStringFromLanguage(name, sizeof name, l);
      list.add_string(name);
    }
    char current[50] = {};
    FrvGetStringFromLanguage(current, sizeof current, info.language);
    int found = -1;
    for (size_t i = 0; i < list.items.size() && found < 0; ++i) {
      if (list.items[i].text == current) found = static_cast<int>(i);
    }
    set_cur_sel(221, found);
  }
  void store(vs_systeminfo_t& info) override {
    const int sel = cur_sel(221);
    if (sel >= 0) info.language = FrvGetLanguageFromString(ctl(221).items[static_cast<size_t>(sel)].text.c_str());
  }
  bool on_command(int id, unsigned code) override {
    if (id == 221 && code == ui::CBN_SELCHANGE) {
      changed();
      return true;
    }
    return false;
  }
};

// --- TCP/IP ----------------------------------------------------------------------------------

constexpr std::pair<uint32_t, uint32_t> kTcpIpHelp[] = {
    {224, help_id(235, 224)}, {222, help_id(235, 222)}, {223, help_id(235, 223)}, {0, 0}};
constexpr int kIdAddress = 224, kIdMask = 223, kIdGateway = 222;
constexpr int kIdsNoAddress = 2350, kIdsBadMask = 2351;

struct Address {
  uint32_t value = 0;
  bool blank = true;
};

// Ones from the top, then zeros; at least one.
bool contiguous_mask(uint32_t mask) { return mask != 0 && (~mask & (~mask + 1)) == 0; }

std::string dotted(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return text;
}

class TcpIpPage : public SystemInfoPage {
 public:
  TcpIpPage() : SystemInfoPage(235, "TcpIpPage.txt", kTcpIpHelp) {}

 protected:
  void show(const vs_systeminfo_t& info) override {
    auto load = [](const vs_ipaddr_t& text, Address& a) {
      a.blank = text.ipaddr[0] == 0;
      a.value = a.blank ? 0 : FrvParseIPAddress(text);
    };
    load(info.ipaddr, address_);
    load(info.mask, mask_);
    load(info.gateway, gateway_);
  }
  void store(vs_systeminfo_t& info) override {
    frvtop::copy_field(info.ipaddr.ipaddr, sizeof info.ipaddr.ipaddr, dotted(address_.value));
    frvtop::copy_field(info.mask.ipaddr, sizeof info.mask.ipaddr, dotted(mask_.value));
    // No gateway is written as the all-zero address.
    frvtop::copy_field(info.gateway.ipaddr, sizeof info.gateway.ipaddr, dotted(gateway_.blank ? 0 : gateway_.value));
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    auto refuse = [&](int message) {
      ui::message_box(handle(), ui::load_string(root_module(), message), caption(), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    };
    // A blank address or mask would cut the telephone system off the network: refused.
    dx.ip(kIdAddress, address_.value, address_.blank);
    if (dx.saving() && address_.blank) refuse(kIdsNoAddress);
    dx.ip(kIdMask, mask_.value, mask_.blank);
    if (dx.saving() && (mask_.blank || !contiguous_mask(mask_.value))) refuse(kIdsBadMask);
    dx.ip(kIdGateway, gateway_.value, gateway_.blank);
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (n.code == ui::IPN_FIELDCHANGED && (id == kIdAddress || id == kIdMask || id == kIdGateway)) changed();
    return 0;
  }

 private:
  Address address_, mask_, gateway_;
};

}  // namespace

namespace frvtop {

std::unique_ptr<CMyPropertyPage> make_general_page() { return std::make_unique<GeneralPage>(); }
std::unique_ptr<CMyPropertyPage> make_customer_page() { return std::make_unique<CustomerPage>(); }
std::unique_ptr<CMyPropertyPage> make_pnp_page() { return std::make_unique<PnPPage>(); }
std::unique_ptr<CMyPropertyPage> make_region_page() { return std::make_unique<RegionPage>(); }
std::unique_ptr<CMyPropertyPage> make_tcpip_page() { return std::make_unique<TcpIpPage>(); }

}  // namespace frvtop
