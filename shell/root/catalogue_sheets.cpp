// The system catalogue's sheets that ISystemStore::EditSystem and EditSystemGroup show (the
// class CLSID_SystemSheets): the system sheet (General, Contact, Connection, QRV) and the group
// sheet. The sheets work only through the object's interface: they read its record when they are
// built and, on OK or Apply, read it again, take over the parts of the modified pages and hand it
// to the set method once. A write that fails is shown and keeps the sheet open with the pages
// still modified.
#include "frvtop/catalogue_sheets.h"

#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "ferovan/folder_icons.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtop/module.h"
#include "frvtop/root_folder.h"
#include "frvtop_res.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "systems/system_sheets.h"
#include "systems/text_fields.h"
#include "ui/data_exchange.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvtop::catalogue_sheets {

namespace {

using namespace systems;
namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::com::ComPtr;

const ui::ModuleResources& Resources() { return frvtop_resources(); }
ui::ResourceRef Module() { return ui::ResourceRef{&Resources()}; }

std::string U8(std::u16string_view s) { return platform::com::utf16_to_utf8(s); }
std::u16string U16(std::string_view s) { return platform::com::utf8_to_utf16(s); }

template <size_t N>
void Put(WCHAR (&field)[N], const std::string& text, size_t keep = N - 1) {
  SetTextField(field, N, U16(text), keep);
}

std::string Format(int id, const std::vector<kfgrmsg::Insert>& inserts) {
  ui::ModuleScope scope(Resources());
  char buffer[512];
  if (Ferovan::FormatResourceStringV(buffer, sizeof buffer, id, inserts) == 0) return {};
  return buffer;
}

std::string SystemTypeName(uint32_t type) {
  if (type == 1) return "Tessavo 400";
  if (type == 2) return "Tessavo 410";
  return ui::load_string(Module(), 208);
}

// The read-only connection text of the General page.
std::string ConnectionText(const SYSTEMINFO& i) {
  using kfgrmsg::Insert;
  switch (i.conntype) {
    case CONNTYPE_OFFLINE:
      return Format(202, {Insert::of_text(SystemTypeName(i.offlineparam.uSystemType)),
                          Insert::integer(static_cast<int32_t>(i.offlineparam.uOzkMajor)),
                          Insert::integer(static_cast<int32_t>(i.offlineparam.uOzkMinor))});
    case CONNTYPE_ETHERNET:
      if (i.attributes & SYSTEM_ATTRIBUTE_QRV) return ui::load_string(Module(), 209);
      return Format(203, {Insert::of_text(U8(FieldText(i.ethernetparam.szIpAddr)))});
    case CONNTYPE_INTS0: return Format(204, {Insert::of_text(U8(FieldText(i.ints0param.szCallNum)))});
    case CONNTYPE_ISDN: return Format(205, {Insert::of_text(U8(FieldText(i.isdnparam.szCallNum)))});
    case CONNTYPE_V24: return ui::load_string(Module(), 206);
    default: return {};
  }
}

// "1" means show; a missing key, value or id means show too.
bool ReadQuickInfo(const GUID& id) {
  auto value = reg::get_string(reg::Hive::CurrentUser, SystemSettingsKey(id), "QuickInfo");
  return !value || *value == "1";
}

// Four decimal numbers 0..255 separated by dots.
std::optional<std::array<uint8_t, 4>> ParseAddress(const std::string& text) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4) return std::nullopt;
  if (a > 255 || b > 255 || c > 255 || d > 255) return std::nullopt;
  for (char ch : text)
    if (!(ch == '.' || (ch >= '0' && ch <= '9'))) return std::nullopt;
  return std::array<uint8_t, 4>{uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
}

// Apply writes the catalogue's file at once, as OK's caller does after OK: what was applied
// stays when the sheet is then cancelled and the program ends. False (after showing why) when
// the file could not be written.
bool SavedForApply(const ui::PropertySheet* sheet, ui::Handle window) {
  if (sheet && sheet->applying_for_ok()) return true;  // the caller saves after OK
  ComPtr<ISystemStore> store;
  HRESULT hr = platform::com::CoCreateInstance(CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                               ISystemStore::iid, store.put_void());
  if (SUCCEEDED(hr)) hr = store->Save();
  if (SUCCEEDED(hr)) return true;
  FrvReportError(window, FrvComError::from_thread(hr));
  return false;
}

class SystemSheet;

// A page of the system sheet: its OK hands the write to the sheet.
class SystemPage : public ui::PropertyPage {
 public:
  SystemPage(SystemSheet& sheet, int template_id) : ui::PropertyPage(Module(), template_id), owner_(sheet) {}
  bool changed = false;  // the page's own modified flag, cleared after a successful write

 protected:
  bool on_apply() override;
  void mark() {
    if (loading_) return;
    changed = true;
    set_modified(true);
  }
  bool on_init_dialog() override {
    loading_ = true;
    const bool r = ui::PropertyPage::on_init_dialog();
    loading_ = false;
    return r;
  }
  SystemSheet& owner_;
  bool loading_ = false;
};

class GeneralPage final : public SystemPage {
 public:
  GeneralPage(SystemSheet& sheet, const SYSTEMINFO& info) : SystemPage(sheet, 106) {
    if (info.flags & SIF_NAME) name = U8(FieldText(info.szName));
    if (info.flags & SIF_REMARK) remark = U8(FieldText(info.szRemark));
    quick_info = ReadQuickInfo(info.id) ? 1 : 0;
    connection = ConnectionText(info);
  }
  std::string name, remark, connection;
  int quick_info = 1;
  void Refresh(const SYSTEMINFO& info) {
    connection = ConnectionText(info);
    if (is_created()) set_text(208, connection);
  }

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(206, name);
    dx.max_chars(206, name, 63);
    dx.text(207, remark);
    dx.max_chars(207, remark, 127);
    dx.text(208, connection);
    dx.check(218, quick_info);
  }
  bool on_command(int id, unsigned code) override {
    if ((code == ui::EN_CHANGE && (id == 206 || id == 207)) || (code == ui::BN_CLICKED && id == 218)) {
      mark();
      return true;
    }
    return false;
  }
};

class ContactPage final : public SystemPage {
 public:
  ContactPage(SystemSheet& sheet, const SYSTEMINFO& info) : SystemPage(sheet, 107) {
    if (info.flags & SIF_CUSTOMER) {
      name = U8(FieldText(info.customer.szName));
      contact = U8(FieldText(info.customer.szContact));
      callnum = U8(FieldText(info.customer.szCallNum));
      street = U8(FieldText(info.customer.szStreet));
      zip = U8(FieldText(info.customer.szZip));
      city = U8(FieldText(info.customer.szCity));
    }
  }
  std::string name, contact, callnum, street, zip, city;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(206, name);
    dx.max_chars(206, name, 63);
    dx.text(203, contact);
    dx.max_chars(203, contact, 63);
    dx.text(202, callnum);
    dx.max_chars(202, callnum, 63);
    dx.text(204, street);
    dx.max_chars(204, street, 63);
    dx.text(205, zip);
    dx.max_chars(205, zip, 15);
    dx.text(211, city);
    dx.max_chars(211, city, 63);
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::EN_CHANGE && (id == 206 || (id >= 202 && id <= 205) || id == 211)) {
      mark();
      return true;
    }
    return false;
  }
};

class ConnectionPage final : public SystemPage {
 public:
  ConnectionPage(SystemSheet& sheet, const SYSTEMINFO& info, ISystem* system) : SystemPage(sheet, 108) {
    switch (info.conntype) {
      case CONNTYPE_ETHERNET: radio = 204; break;
      case CONNTYPE_INTS0: radio = 205; break;
      case CONNTYPE_ISDN: radio = 206; break;
      case CONNTYPE_V24: radio = 207; break;
      default: radio = 0; break;
    }
    address = ParseAddress(U8(FieldText(info.ethernetparam.szIpAddr)));
    if (info.flags & SIF_INTS0PARAM) s0 = U8(FieldText(info.ints0param.szCallNum));
    if (info.flags & SIF_ISDNPARAM) isdn = U8(FieldText(info.isdnparam.szCallNum));
    auto system2 = ComPtr<ISystem>::attach((system->AddRef(), system)).as<ISystem2>();
    uint32_t port = 0;
    if (system2 && SUCCEEDED(system2->GetPort(RpcPortmapperPort, &port)) && port != 0)
      portmapper = std::to_string(port);
  }
  int radio = 0;  // the checked button's id, 0 for none
  std::optional<std::array<uint8_t, 4>> address;
  std::string s0, isdn;
  std::string portmapper;  // the system's port mapper's port; empty: the standard one

  // The port mapper's port as the field holds it: 0 for an empty field.
  uint32_t PortmapperPort() const { return portmapper.empty() ? 0 : static_cast<uint32_t>(std::stoul(portmapper)); }

  conntype_t ConnType() const {
    switch (radio) {
      case 204: return CONNTYPE_ETHERNET;
      case 205: return CONNTYPE_INTS0;
      case 206: return CONNTYPE_ISDN;
      case 207: return CONNTYPE_V24;
      default: return CONNTYPE_NONE;
    }
  }
  std::string AddressText() const {
    const auto a = address.value_or(std::array<uint8_t, 4>{});
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
  }

 protected:
  bool on_init_dialog() override {
    const bool r = SystemPage::on_init_dialog();
    loading_ = true;
    if (radio) check_radio(204, 207, radio);
    if (address) set_address(202, *address);
    loading_ = false;
    return r;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving()) {
      radio = 0;
      for (int id = 204; id <= 207; ++id)
        if (check_state(id)) radio = id;
      uint32_t v = 0;
      bool blank = true;
      dx.ip(202, v, blank);
      if (blank) address.reset();
      else address = std::array<uint8_t, 4>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    }
    dx.text(209, s0);
    dx.max_chars(209, s0, 63);
    dx.text(210, isdn);
    dx.max_chars(210, isdn, 63);
    dx.text(211, portmapper);
    dx.max_chars(211, portmapper, 5);
    if (dx.saving()) {
      const bool digits = portmapper.find_first_not_of("0123456789") == std::string::npos;
      if (!portmapper.empty() && (!digits || std::stoul(portmapper) == 0 || std::stoul(portmapper) > 65535)) {
        ui::message_box(handle(), ui::load_string(Module(), 216), "", ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
    }
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::BN_CLICKED && id >= 204 && id <= 207) {
      check_radio(204, 207, id);
      mark();
      return true;
    }
    if (code == ui::EN_CHANGE && (id == 202 || id == 209 || id == 210 || id == 211)) {
      mark();
      return true;
    }
    return false;
  }
};

// The ports of a QRV system (read only).
class QrvPage final : public SystemPage {
 public:
  QrvPage(SystemSheet& sheet, ISystem* system) : SystemPage(sheet, 206), system_(system) {}

 protected:
  bool on_init_dialog() override {
    const bool r = SystemPage::on_init_dialog();
    ui::ListControl* list = ctl(219).list.get();
    if (!list) return r;
    list->insert_column(0, {ui::load_string(Module(), 111), ui::LVCFMT_LEFT, 90});
    list->insert_column(1, {ui::load_string(Module(), 112), ui::LVCFMT_LEFT, 90});
    if (system_->IsConnected(1, 0) != S_OK) return r;
    auto system2 = ComPtr<ISystem>::attach((system_->AddRef(), system_)).as<ISystem2>();
    static constexpr std::pair<port_t, const char*> kPorts[] = {
        {LoginPort, "Login"},          {RpcPortmapperPort, "RPC Portmapper"}, {RpcProgramPort, "TELVO"},
        {HttpPort, "HTTP"},            {AltHttpPort, "HTTP (Alt.)"},          {TelnetPort, "Telnet"},
        {IlluminatorPort, "OSE Illuminator"}, {OseHttpPort, "OSE HTTP"},     {PlimsorPort, "Plimsor"},
        {BruvikAsciiPort, "BRUVIK ASCII"},    {BruvikHexPort, "BRUVIK Hex"}};
    for (const auto& [port, text] : kPorts) {
      ui::ListRow row;
      row.texts = {"", ""};
      uint32_t number = 0;
      if (system2 && SUCCEEDED(system2->GetPort(port, &number)) && number != 0)
        row.texts = {text, std::to_string(number)};
      list->insert_item(list->count(), row);
    }
    return r;
  }

 private:
  ISystem* system_;
};

class SystemSheet final : public ui::PropertySheet {
 public:
  // An unreadable record shows empty fields.
  static SYSTEMINFO Read(ISystem* system) {
    SYSTEMINFO info{};
    if (FAILED(system->GetSystemInfo(&info))) info = SYSTEMINFO{};
    return info;
  }
  SystemSheet(ISystem* system, const SYSTEMINFO& info)
      : ui::PropertySheet(
            Format(201, {kfgrmsg::Insert::of_text((info.flags & SIF_NAME) ? U8(FieldText(info.szName)) : "")})),
        system_(system) {
    general_ = std::make_shared<GeneralPage>(*this, info);
    add_page(general_);
    const bool temporary = info.attributes & SYSTEM_ATTRIBUTE_TEMPORARY;
    const bool qrv = info.attributes & SYSTEM_ATTRIBUTE_QRV;
    if (!temporary) {
      contact_ = std::make_shared<ContactPage>(*this, info);
      add_page(contact_);
      if (info.conntype != CONNTYPE_OFFLINE && !qrv) {
        connection_ = std::make_shared<ConnectionPage>(*this, info, system);
        add_page(connection_);
      }
    }
    if (qrv) add_page(std::make_shared<QrvPage>(*this, system));
  }
  // Writes the modified pages' parts; false (after showing why) when the write failed.
  bool Apply() {
    const bool general = general_ && general_->changed;
    const bool contact = contact_ && contact_->changed;
    const bool connection = connection_ && connection_->changed;
    if (!general && !contact && !connection) return true;
    SYSTEMINFO info{};
    if (FAILED(system_->GetSystemInfo(&info))) info = SYSTEMINFO{};
    info.flags = 0;
    if (general) {
      Put(info.szName, general_->name, 63);
      Put(info.szRemark, general_->remark, 127);
      info.flags |= SIF_NAME | SIF_REMARK;
    }
    if (contact) {
      Put(info.customer.szName, contact_->name, 63);
      Put(info.customer.szContact, contact_->contact, 63);
      Put(info.customer.szCallNum, contact_->callnum, 63);
      Put(info.customer.szStreet, contact_->street, 63);
      Put(info.customer.szZip, contact_->zip, 15);
      Put(info.customer.szCity, contact_->city, 63);
      info.flags |= SIF_CUSTOMER;
    }
    if (connection) {
      info.conntype = connection_->ConnType();
      Put(info.ethernetparam.szIpAddr, connection_->AddressText(), 15);
      Put(info.ints0param.szCallNum, connection_->s0, 63);
      Put(info.isdnparam.szCallNum, connection_->isdn, 63);
      info.flags |= SIF_ETHERNETPARAM | SIF_INTS0PARAM | SIF_ISDNPARAM;
    }
    HRESULT hr = system_->SetSystemInfo(&info);
    if (SUCCEEDED(hr) && connection) {
      auto system3 = ComPtr<ISystem>::attach((system_->AddRef(), system_)).as<ISystem3>();
      hr = system3 ? system3->SetPort(RpcPortmapperPort, connection_->PortmapperPort()) : platform::com::E_NOINTERFACE;
    }
    if (FAILED(hr)) {
      FrvReportError(handle(), FrvComError::from_thread(hr));
      return false;
    }
    if (!SavedForApply(this, handle())) return false;
    if (general) {
      reg::store().set_value(reg::Hive::CurrentUser, SystemSettingsKey(info.id), "QuickInfo",
                             reg::Value::string(general_->quick_info ? "1" : "0"));
      general_->changed = false;
    }
    if (contact) contact_->changed = false;
    if (connection) connection_->changed = false;
    SYSTEMINFO now{};
    if (SUCCEEDED(system_->GetSystemInfo(&now))) general_->Refresh(now);
    return true;
  }

 private:
  ISystem* system_;
  std::shared_ptr<GeneralPage> general_;
  std::shared_ptr<ContactPage> contact_;
  std::shared_ptr<ConnectionPage> connection_;
};

bool SystemPage::on_apply() { return static_cast<SystemSheet&>(owner_).Apply(); }

class GroupPage final : public ui::PropertyPage {
 public:
  explicit GroupPage(ISystemGroup* group) : ui::PropertyPage(Module(), 109), group_(group) {
    SYSTEMGROUPINFO info{};
    if (FAILED(group->GetSystemGroupInfo(&info))) info = SYSTEMGROUPINFO{};
    name = U8(FieldText(info.szName));
    remark = U8(FieldText(info.szRemark));
  }
  std::string name, remark;

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    const bool r = ui::PropertyPage::on_init_dialog();
    loading_ = false;
    return r;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(206, name);
    dx.max_chars(206, name, 63);
    dx.text(207, remark);
    dx.max_chars(207, remark, 127);
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::EN_CHANGE && (id == 206 || id == 207)) {
      if (!loading_) {
        changed_ = true;
        set_modified(true);
      }
      return true;
    }
    return false;
  }
  bool on_apply() override {
    if (!changed_) return true;
    SYSTEMGROUPINFO info{};
    if (FAILED(group_->GetSystemGroupInfo(&info))) info = SYSTEMGROUPINFO{};
    Put(info.szName, name, 63);
    Put(info.szRemark, remark, 127);
    info.flags = SGIF_NAME | SGIF_REMARK;
    const HRESULT hr = group_->SetSystemGroupInfo(&info);
    if (FAILED(hr)) {
      FrvReportError(handle(), FrvComError::from_thread(hr));
      return false;
    }
    if (!SavedForApply(sheet(), handle())) return false;
    changed_ = false;
    return true;
  }

 private:
  ISystemGroup* group_;
  bool changed_ = false;
  bool loading_ = false;
};

int ShowSystemSheet(ISystem* system) {
  ui::ModuleScope scope(Resources());
  SystemSheet sheet(system, SystemSheet::Read(system));
  return sheet.do_modal(0);
}

int ShowGroupSheet(ISystemGroup* group) {
  ui::ModuleScope scope(Resources());
  SYSTEMGROUPINFO info{};
  if (FAILED(group->GetSystemGroupInfo(&info))) info = SYSTEMGROUPINFO{};
  ui::PropertySheet sheet(Format(207, {kfgrmsg::Insert::of_text(U8(FieldText(info.szName)))}));
  sheet.add_page(std::make_shared<GroupPage>(group));
  return sheet.do_modal(0);
}

// Runs one sheet for the store; what the sheet throws becomes the call's result.
template <class Object, class Show>
HRESULT Shown(Object* object, int* code, Show show) {
  if (!object || !code) return platform::com::E_POINTER;
  try {
    *code = show(object);
    return platform::com::S_OK;
  } catch (const platform::com::ComError& e) {
    return e.error();
  } catch (const std::bad_alloc&) {
    return platform::com::E_OUTOFMEMORY;
  }
}

class SystemSheets final : public platform::com::ComObject<SystemSheets, ISystemSheets> {
 public:
  SystemSheets() { ModuleCounter().object_created(); }
  ~SystemSheets() { ModuleCounter().object_destroyed(); }
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<ISystemSheets>(this)}, riid, ppv);
  }
  HRESULT ShowSystemSheet(ISystem* system, int* code) override {
    return Shown(system, code, catalogue_sheets::ShowSystemSheet);
  }
  HRESULT ShowGroupSheet(ISystemGroup* group, int* code) override {
    return Shown(group, code, catalogue_sheets::ShowGroupSheet);
  }
};

}  // namespace

}  // namespace frvtop::catalogue_sheets

namespace frvtop {

HRESULT CreateSystemSheets(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return platform::com::CLASS_E_NOAGGREGATION;
  return catalogue_sheets::SystemSheets::create_instance(nullptr, riid, ppv);
}

std::string SystemSettingsKey(const platform::com::GUID& id) {
  std::string key = platform::registry::kRoot;
  key += "\\SystemManager\\Systems\\";
  key += platform::com::guid_to_string(id);
  return key;
}

}  // namespace frvtop
