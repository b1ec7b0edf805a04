// The internal SIP property sheet SipInternDialog: the system-wide settings of the internal SIP
// users on the General page (roll-out with its password, kept only as an MD5 digest, the group
// and the default image URL) and, from interface version 15, the desk-phone page (directory
// and firmware). The record family follows the interfaces the server answers: ITelvo15 the
// 1000-byte record, ITelvo13 its 152 leading bytes, ITelvo11 the 20 bytes of roll-out and digest.
//
// OK and Apply write once after every page has given its fields, when a page was changed; a
// failed write is shown and keeps the sheet open with its pages modified. The password's clear text never leaves the
// page: it is hashed on leaving the page and the buffers are wiped; nothing of it is traced.
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/bindings.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "ferovan/record_sheet.h"
#include "ferovan/search.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "localusers.h"
#include "member_pages.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvlocalusers {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;

// ---- record fields by offset (the desk-phone part lies in the record's reserve)

namespace sipintern {
uint32_t U32(const Settings& r, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, sizeof v);
  return v;
}
void SetU32(Settings& r, size_t offset, uint32_t v) { std::memcpy(reinterpret_cast<uint8_t*>(&r) + offset, &v, sizeof v); }
std::string Text(const Settings& r, size_t offset, size_t width) {
  return FieldText(reinterpret_cast<const char*>(&r) + offset, width);
}
void SetText(Settings& r, size_t offset, size_t width, const std::string& text) {
  char* field = reinterpret_cast<char*>(&r) + offset;
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}
std::array<uint8_t, 16> Md5Of(std::string_view text) {
  std::array<uint8_t, 16> digest{};
  unsigned size = 0;
  if (!EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr) || size != digest.size())
    throw com::ComError(com::E_FAIL);
  return digest;
}
}  // namespace sipintern

using namespace sipintern;

namespace {

constexpr char kPlaceholder[] = "****";  // shown for a stored password, which is never read back

void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

class CSipInternSheet;

// General page (template 206).
class CGeneralPage final : public frvmember::SheetPage<CSipInternSheet> {
 public:
  CGeneralPage(CSipInternSheet& sheet, com::ULONG version)
      : SheetPage(sheet, ui::ResourceRef{&module_resources()}, 206), version_(version) {}
  ~CGeneralPage() override {
    Wipe(password_);
    Wipe(repeat_);
  }
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;

 private:
  void Enable();
  com::ULONG version_;
  int rollout_ = 0;
  std::string password_, repeat_;
  bool edited_ = false;
  bool loading_ = false;
};

// Desk-phone page (template 207), from version 15.
class CDeskPhonePage final : public frvmember::SheetPage<CSipInternSheet> {
 public:
  explicit CDeskPhonePage(CSipInternSheet& sheet) : SheetPage(sheet, ui::ResourceRef{&module_resources()}, 207) {}
  ~CDeskPhonePage() override {
    Wipe(password_);
    Wipe(retype_);
  }
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;

 private:
  void Enable(bool mark);
  int enabled_ = 0, exclusive_ = 0, auth_ = 0;
  std::string name_, server_, port_, basedn_, filter_, user_, password_, retype_, firmware_;
  bool loading_ = false;
};

// Reads the settings in the newest record family the server answers; throws the service's
// error. The key is not used: the system holds one record.
struct ReadSettings {
  bool operator()(const int&, Settings& read) const {
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    auto t13 = session.as<telvo::ITelvo13>();
    auto t15 = session.as<telvo::ITelvo15>();
    if (t15) {
      vs_sipinterninfo3_t* r = nullptr;
      frvtools::check_call(t15->sipinterninfo3_get(&r));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      if (r) read = *r;
    } else if (t13) {
      vs_sipinterninfo2_t* r = nullptr;
      frvtools::check_call(t13->sipinterninfo2_get(&r));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      if (r) read.sipinterninfo2 = *r;
    } else {
      vs_sipinterninfo_t* r = nullptr;
      frvtools::check_call(t11->sipinterninfo_get(&r));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      if (r) read.sipinterninfo2.sipinterninfo = *r;
    }
    t11.reset();
    t13.reset();
    t15.reset();
    session.end();
    return true;
  }
};

// Writes the settings, once they differ from those read or last written, in the newest record
// family the server answers; what it returns replaces the edited copy. Throws the service's
// error and leaves the copies as they were.
struct WriteSettings {
  bool operator()(const Settings& read, Settings& edited) const {
    if (!Ferovan::differs(read, edited)) return true;
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    auto t13 = session.as<telvo::ITelvo13>();
    auto t15 = session.as<telvo::ITelvo15>();
    Settings out{};
    if (t15) {
      Settings in = edited;
      vs_sipinterninfo3_t* r = nullptr;
      frvtools::check_call(t15->sipinterninfo3_set(&in, &r));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      if (r) out = *r;
    } else if (t13) {
      vs_sipinterninfo2_t in = edited.sipinterninfo2;
      vs_sipinterninfo2_t* r = nullptr;
      frvtools::check_call(t13->sipinterninfo2_set(&in, &r));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      if (r) out.sipinterninfo2 = *r;
    } else {
      vs_sipinterninfo_t in = edited.sipinterninfo2.sipinterninfo;
      vs_sipinterninfo_t* r = nullptr;
      frvtools::check_call(t11->sipinterninfo_set(&in, &r));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      if (r) out.sipinterninfo2.sipinterninfo = *r;
    }
    t11.reset();
    t13.reset();
    t15.reset();
    session.end();
    edited = out;
    return true;
  }
};

using SettingsBinding = vspi::VspiImpl<int, Settings, ReadSettings, WriteSettings, ReadSettings>;

// Writes when a page's values differ from the settings as read or last written: an OK on
// untouched pages, or on pages that only marked themselves changed, writes nothing.
class CSipInternSheet final : public frvmember::BoundSheet<SettingsBinding> {
 public:
  explicit CSipInternSheet(com::ULONG version) : BoundSheet(ui::load_string(IDS_SHEET_CAPTION)) {
    add_page(std::make_shared<CGeneralPage>(*this, version));
    if (version > 14) add_page(std::make_shared<CDeskPhonePage>(*this));
  }

  // Reads the settings and, from the interface of version 13, the groups; a failure is thrown.
  void Load() {
    binding().Init(0, true);
    groups_ = frvtools::with_session<telvo::ITelvo11>([](frvtools::TelvoSession& session) {
      auto t11 = session.as<telvo::ITelvo11>();
      return session.as<telvo::ITelvo13>() ? frvmember::UserGroups(t11.get()) : std::vector<vs_sipusergroupinfo_t>();
    });
  }

  // The settings as edited; the pages put theirs back with edit().
  const Settings& record() const { return *held().Get(true); }
  void edit(const Settings& r) { binding().Set(r); }
  const std::vector<vs_sipusergroupinfo_t>& groups() const { return groups_; }

 private:
  std::vector<vs_sipusergroupinfo_t> groups_;
};

// ---- General page

bool CGeneralPage::on_init_dialog() {
  loading_ = true;
  const Settings& r = sheet_.record();
  static const auto empty = Md5Of("");
  const bool no_password = std::memcmp(r.sipinterninfo2.sipinterninfo.rolloutpwdmd5.md5, empty.data(), 16) == 0;
  password_ = repeat_ = no_password ? "" : kPlaceholder;
  edited_ = false;
  rollout_ = r.sipinterninfo2.sipinterninfo.rollout == 1;
  const bool done = PropertyPage::on_init_dialog();
  if (version_ < 13) {
    for (int id : {204, 203, 206, 205}) show(id, false);
  } else {
    int selected = -1;
    for (size_t i = 0; i < sheet_.groups().size(); ++i) {
      const auto& g = sheet_.groups()[i];
      ctl(203).add_string(FieldText(g.name.tlnname));
      if (frvtools::id_value(g.id) == frvtools::id_value(r.sipinterninfo2.rolloutgroupid)) selected = static_cast<int>(i);
    }
    set_cur_sel(203, selected);
    set_text(205, FieldText(r.sipinterninfo2.imageurl));
  }
  Enable();
  loading_ = false;
  return done;
}

void CGeneralPage::Enable() {
  const bool on = check_state(218) == 1;
  for (int id : {202, 223, 201, 224}) enable(id, on);
  if (version_ >= 13)
    for (int id : {204, 203}) enable(id, on);
}

void CGeneralPage::do_data_exchange(ui::DataExchange& dx) {
  dx.check(218, rollout_);
  dx.text(223, password_);
  dx.text(224, repeat_);
  if (!dx.saving() || rollout_ != 1) return;
  if (password_ != repeat_) {
    ui::message_box(handle(), ui::load_string(IDS_PASSWORDS_DIFFER), "", ui::MB_OK | ui::MB_ICONWARNING);
    dx.prepare(224);
    dx.fail();
  }
  if (password_.empty()) {
    ui::message_box(handle(), ui::load_string(IDS_PASSWORD_MISSING), "", ui::MB_OK | ui::MB_ICONWARNING);
    dx.prepare(223);
    dx.fail();
  }
}

// The fields go into the record whatever the exchange answered; only an edited password
// replaces the stored digest.
bool CGeneralPage::on_kill_active() {
  const bool ok = PropertyPage::on_kill_active();
  Settings r = sheet_.record();
  rollout_ = check_state(218) == 1;
  if (edited_ && rollout_ == 1) {
    std::string typed = text(223);
    const auto digest = Md5Of(typed);
    Wipe(typed);
    std::memcpy(r.sipinterninfo2.sipinterninfo.rolloutpwdmd5.md5, digest.data(), 16);
  }
  r.sipinterninfo2.sipinterninfo.rollout = rollout_ == 1 ? 1 : 0;
  if (version_ >= 13) {
    const int sel = cur_sel(203);
    if (sel >= 0 && static_cast<size_t>(sel) < sheet_.groups().size())
      r.sipinterninfo2.rolloutgroupid = sheet_.groups()[static_cast<size_t>(sel)].id;
    SetText(r, 24, 128, text(205));
  }
  sheet_.edit(r);
  return ok;
}

bool CGeneralPage::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == 218 && code == ui::BN_CLICKED) {
    Enable();
    set_modified();
    return true;
  }
  if (id == 223 && code == ui::EN_CHANGE) {
    edited_ = true;
    set_modified();
    return true;
  }
  if ((id == 203 && code == ui::CBN_SELCHANGE) || (id == 205 && code == ui::EN_CHANGE)) {
    set_modified();
    return true;
  }
  return false;
}

// ---- desk-phone page

constexpr size_t kLdapEnabled = 152, kLdapName = 156, kLdapServer = 188, kLdapPort = 444, kLdapBaseDn = 448,
                 kLdapFilter = 576, kLdapAuth = 640, kLdapUser = 644, kLdapPassword = 676, kLdapExclusive = 740,
                 kFirmware = 744;

bool CDeskPhonePage::on_init_dialog() {
  loading_ = true;
  const Settings& r = sheet_.record();
  enabled_ = U32(r, kLdapEnabled) == 1;
  exclusive_ = U32(r, kLdapExclusive) == 1;
  auth_ = U32(r, kLdapAuth) == 1;
  name_ = Text(r, kLdapName, 32);
  server_ = Text(r, kLdapServer, 256);
  port_ = std::to_string(U32(r, kLdapPort));
  basedn_ = Text(r, kLdapBaseDn, 128);
  filter_ = Text(r, kLdapFilter, 64);
  user_ = Text(r, kLdapUser, 32);
  password_ = retype_ = Text(r, kLdapPassword, 64);
  firmware_ = Text(r, kFirmware, 256);
  const bool done = PropertyPage::on_init_dialog();
  loading_ = false;
  Enable(true);  // the page counts as modified from its start
  return done;
}

void CDeskPhonePage::Enable(bool mark) {
  const bool ldap = check_state(215) == 1;
  for (int id : {212, 218, 207, 219, 208, 220, 209, 221, 210, 222, 225, 213}) enable(id, ldap);
  const bool login = ldap && check_state(213) == 1;
  for (int id : {217, 211, 202, 223, 201, 224}) enable(id, login);
  if (mark) set_modified();
}

void CDeskPhonePage::do_data_exchange(ui::DataExchange& dx) {
  dx.check(215, enabled_);
  dx.check(212, exclusive_);
  dx.check(213, auth_);
  dx.text(207, name_);
  dx.text(208, server_);
  dx.text(209, port_);
  dx.text(210, basedn_);
  dx.text(225, filter_);
  dx.text(211, user_);
  dx.text(223, password_);
  dx.text(224, retype_);
  dx.text(216, firmware_);
  for (auto [id, width] : {std::pair{207, 32}, {208, 256}, {210, 128}, {225, 64}, {211, 32}, {223, 64}, {216, 256}}) {
    dx.prepare(id);
    std::string value = text(id);
    dx.max_chars(id, value, static_cast<size_t>(width));
  }
  if (!dx.saving()) return;
  const auto need = [&](int id, const std::string& v) {
    if (!v.empty()) return;
    ui::message_box(handle(), ui::load_string(IDS_FIELD_NEEDED), "", ui::MB_OK | ui::MB_ICONWARNING);
    dx.prepare(id);
    dx.fail();
  };
  if (enabled_ == 1) {
    need(207, name_);
    need(208, server_);
    need(210, basedn_);
    const long port = port_.empty() ? 0 : std::strtol(port_.c_str(), nullptr, 10);
    if (port < 1 || port > 65535) {
      ui::message_box(handle(), ui::load_string(IDS_PORT_RANGE), "", ui::MB_OK | ui::MB_ICONWARNING);
      dx.prepare(209);
      dx.fail();
    }
    if (auth_ == 1) {
      need(211, user_);
      need(223, password_);
      if (password_ != retype_) {
        ui::message_box(handle(), ui::load_string(IDS_PASSWORDS_DIFFER), "", ui::MB_OK | ui::MB_ICONWARNING);
        dx.prepare(224);
        dx.fail();
      }
    }
  }
  need(216, firmware_);
}

bool CDeskPhonePage::on_kill_active() {
  const bool ok = PropertyPage::on_kill_active();
  Settings r = sheet_.record();
  SetU32(r, kLdapEnabled, check_state(215) == 1);
  SetU32(r, kLdapExclusive, check_state(212) == 1);
  SetU32(r, kLdapAuth, check_state(213) == 1);
  SetText(r, kLdapName, 32, text(207));
  SetText(r, kLdapServer, 256, text(208));
  SetU32(r, kLdapPort, static_cast<uint32_t>(std::strtoul(text(209).c_str(), nullptr, 10)));
  SetText(r, kLdapBaseDn, 128, text(210));
  SetText(r, kLdapFilter, 64, text(225));
  SetText(r, kLdapUser, 32, text(211));
  std::string pw = text(223);
  SetText(r, kLdapPassword, 64, pw);
  Wipe(pw);
  SetText(r, kFirmware, 256, text(216));
  sheet_.edit(r);
  std::memset(static_cast<void*>(&r), 0, sizeof r);  // the copy held the directory's password
  return ok;
}

bool CDeskPhonePage::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == 215 && code == ui::BN_CLICKED) return Enable(true), true;
  if (id == 213 && code == ui::BN_CLICKED) return Enable(true), true;
  if (id == 214 && code == ui::BN_CLICKED) {
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo15::iid);
      auto t15 = session.as<telvo::ITelvo15>();
      vs_sipinterninfo3_t* d = nullptr;
      frvtools::check_call(t15->sipinterninfo3_default(&d));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(d);
      if (d) set_text(216, Text(*d, kFirmware, 256));
      set_modified();
      t15.reset();
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    return true;
  }
  if (code == ui::EN_CHANGE || (id == 212 && code == ui::BN_CLICKED)) {
    set_modified();
    return true;
  }
  return false;
}

// ---- the class

class CSipInternDialog final : public com::ComObject<CSipInternDialog, Ferovan::IFrvDialog>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<Ferovan::IFrvDialog>(this)}, riid, ppv); }

  // S_OK after OK, and after Cancel once an Apply wrote; S_FALSE otherwise. A failure while
  // preparing is shown for the owner and answered.
  HRESULT DoModal(Ferovan::HWND owner) override {
    auto call = EnterCall();
    const Ferovan::DialogErrors errors{.shown = true, .owner = owner};
    return Ferovan::RunDialog(
        module_resources(), [&] {
          CSipInternSheet sheet(frvtools::telvo_version());
          sheet.Load();
          const int code = sheet.do_modal(owner);
          return Ferovan::ModalAnswer(code, sheet.wrote());
        },
        errors);
  }
};

}  // namespace

HRESULT CreateSipInternDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return com::CLASS_E_NOAGGREGATION;
  }
  return CSipInternDialog::create_instance(nullptr, riid, ppv);
}

}  // namespace frvlocalusers
