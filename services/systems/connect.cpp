// Connecting the catalogue's systems: the descriptor of a system's connection, the connection
// manager (ConnectionManager, made by class id: the user's frvsignond behind it), the login
// dialog that picks a system and a connection type and logs on, and the two name-and-password
// dialogs of the remote services. Password texts are wiped before they are freed.
#include "systems/connect.h"

#include <cstdio>
#include <cstring>

#include "frvbase/error.h"
#include "frvsystems_res.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/system_wait.h"
#include "platform/trace.h"
#include "systems/catalogue.h"
#include "systems/remote.h"
#include "systems/system_store.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/host.h"

namespace systems {

namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::com::ComError;
using platform::com::ComPtr;
using signon::ConnectionDescriptor;

// Every template and text here is loaded through this one reference, so the numbers used below
// (202, 225, 57344 and so on) are ids in SystemsResources().
ui::ResourceRef Module() { return ui::ResourceRef{&SystemsResources()}; }

// Overwrites the text with blanks before clearing it, since clear() alone leaves the characters in
// the buffer. The volatile pointer keeps the compiler from dropping writes to memory that is not
// read again. Wiping an empty string does nothing, so on_ok and the destructor may both do it.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = ' ';
  s.clear();
}

uint32_t ParseIpv4Address(const std::u16string& text) {
  unsigned a, b, c, d;
  char tail;
  const std::string narrow = platform::com::utf16_to_utf8(text);
  // The trailing %c catches leftovers: with "1.2.3.1234" the last %3u stops after 123 and %c takes
  // the 4, which makes five conversions instead of four, so the text is refused.
  if (std::sscanf(narrow.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
      d > 255)
    return 0;
  return (a << 24) | (b << 16) | (c << 8) | d;
}

ComPtr<signon::IConnectionManager3> Manager() {
  ComPtr<platform::com::IUnknown> unknown;
  HRESULT hr = platform::com::CoCreateInstance(signon::CLSID_ConnectionManager, nullptr, platform::com::CLSCTX_ALL,
                                               platform::com::IUnknown::iid, unknown.put_void());
  auto manager = unknown.as<signon::IConnectionManager3>();
  // Creation can succeed with an object that lacks the interface; that case gets a failure code of
  // its own, so that the caller never receives an empty pointer.
  if (SUCCEEDED(hr) && !manager) hr = platform::com::E_NOINTERFACE;
  if (FAILED(hr)) {
    static platform::TraceChannel channel = platform::trace_register("frvsystems");
    platform::trace(channel, 1, "cannot start connection manager");
    throw ComError(hr);
  }
  return manager;
}

// Fills the descriptor that both open functions pass to GetConnection3. `address` is an IP address
// for Ethernet and a call number for INTS0 and ISDN; V24 uses neither address nor port. Any other
// type, such as CONNTYPE_NONE or CONNTYPE_OFFLINE, throws before a manager is created.
ConnectionDescriptor Describe(conntype_t type, const std::u16string& address, uint32_t port, uint32_t login_id,
                              uint32_t options) {
  ConnectionDescriptor d{};
  d.dwFlags = 3;
  d.dwReleaseMajor = 6;
  d.dwReleaseMinor = 2;
  d.dwID = login_id;
  d.dwOptions = options;
  // The login id goes in twice, plain and coded: login id 1 gives dwID 1 and dwLoginID 10.
  d.dwLoginID = LoginIdCode(login_id);
  switch (type) {
    case CONNTYPE_ETHERNET:
      d.dwConnectionType = 1;
      d.dwIpAddress = ParseIpv4Address(address);
      d.dwPort = port;
      break;
    case CONNTYPE_INTS0:
    case CONNTYPE_ISDN:
      d.dwConnectionType = type == CONNTYPE_INTS0 ? 2 : 3;
      SetTextField(d.szCallNumber, std::size(d.szCallNumber), address, std::size(d.szCallNumber) - 1);
      break;
    case CONNTYPE_V24: d.dwConnectionType = 4; break;
    default: throw CatalogueError(platform::com::E_FAIL, ui::load_string(Module(), 228));
  }
  return d;
}

// "Cannot connect:" and the error's description (or its system text).
std::string CannotConnect(HRESULT hr) {
  // The description comes from the error left on the calling thread, so this has to run on the
  // thread where the connection call failed.
  const FrvComError error = FrvComError::from_thread(hr);
  std::string text = error.Description();
  if (text.empty()) text = error.ErrorMessage();
  const std::string pattern = ui::load_string(Module(), 225);
  // The marker is replaced by cutting the pattern in two, so a "%1" inside the error text itself
  // is left alone. A pattern without the marker gets the text appended.
  const size_t at = pattern.find("%1");
  return at == std::string::npos ? pattern + text : pattern.substr(0, at) + text + pattern.substr(at + 2);
}

// An all-zero id_ lets the user choose among the systems; any other id pins the dialog to that
// system. Control 213 lists systems, with indexes into systems_ as item data, and 214 lists
// connection types, with the conntype_t as item data. A refused logon keeps the dialog open for
// another try.
class LoginDialog final : public ui::Dialog {
 public:
  LoginDialog(const GUID& fixed, const LOGININFO* info) : ui::Dialog(Module(), 202), id_(fixed) {
    // A value in `info` counts only when its flag is set; otherwise the member defaults stay.
    if (info && (info->dwFlags & LIF_OPTIONS)) options_ = info->dwOptions;
    if (info && (info->dwFlags & LIF_ID)) login_id_ = info->dwID;
  }
  ~LoginDialog() override { Wipe(password_); }
  GUID id() const { return id_; }
  // Whether a logon it tried was refused (and said so).
  bool refused() const { return refused_; }
  ComPtr<platform::com::IUnknown> connection;

 protected:
  bool on_init_dialog() override {
    ui::Dialog::on_init_dialog();
    // While this is set, on_command ignores selection changes of the system list, so the
    // connection list is filled once, after the selection has settled.
    filling_ = true;
    std::optional<GUID> last;
    if (auto text = reg::get_string(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\LoginDialog", "LastSystem"))
      last = platform::com::parse_guid(*text);
    for (const auto& info : store::CollectAllSystems()) {
      const bool fixed = id_ != GUID{};
      // A fixed system is listed whatever its connection type, even offline. In a free choice,
      // systems without an online type are left out, and so are temporary ones.
      if (fixed ? info.id != id_ : (info.conntype == CONNTYPE_NONE || info.conntype == CONNTYPE_OFFLINE)) continue;
      if (info.attributes & SYSTEM_ATTRIBUTE_TEMPORARY && !fixed) continue;
      systems_.push_back(info);
      // The record is already in systems_, so size() - 1 is its own index: the third system listed
      // carries 2.
      const int row = ctl(213).add_string((info.flags & SIF_NAME) ? platform::com::utf16_to_utf8(FieldText(info.szName)) : "",
                                          systems_.size() - 1);
      if (fixed || (last && *last == info.id)) set_cur_sel(213, row);
    }
    if (id_ != GUID{}) enable(213, false);
    // Reached with no selection on first use, or when the remembered system is no longer listed.
    if (cur_sel(213) < 0 && !systems_.empty()) set_cur_sel(213, 0);
    filling_ = false;
    if (systems_.empty()) {
      // With nothing to connect, Cancel (2) is the one control of these left enabled, and it takes
      // the focus.
      for (int id : {213, 214, 217, 212, 1}) enable(id, false);
      set_focus(2);
    } else {
      FillConnections();
      set_focus(217);
    }
    return false;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(217, user_);
    dx.text(212, password_);
  }
  bool on_command(int id, unsigned code) override {
    if (id == 213 && code == ui::CBN_SELCHANGE) {
      if (!filling_) FillConnections();
      return true;
    }
    return false;
  }
  void on_ok() override {
    if (!update_data(true)) return;
    const int row = cur_sel(213), type_row = cur_sel(214);
    if (row < 0 || type_row < 0) return;
    // The reference stays valid to the end of on_ok because systems_ is not changed after the
    // dialog is initialised.
    const SYSTEMINFO& info = systems_[ctl(213).items[static_cast<size_t>(row)].data];
    const auto type = static_cast<conntype_t>(ctl(214).items[static_cast<size_t>(type_row)].data);
    std::u16string address;
    uint32_t port = 0;
    if (type == CONNTYPE_ETHERNET) {
      address = FieldText(info.ethernetparam.szIpAddr);
      // For a QRV system this fetches the port list and starts the tunnel.
      try {
        // Done before the logon starts, so a failure leaves the dialog open with its buttons
        // enabled. It does not count as a refused logon.
        port = remote_service::GetSystemPort(info.id, LoginPort);
      } catch (const CatalogueError& e) {
        ui::message_box(handle(), e.what(), ui::load_string(Module(), 57344), ui::MB_OK | ui::MB_ICONERROR);
        return;
      }
    } else if (type == CONNTYPE_INTS0) {
      address = FieldText(info.ints0param.szCallNum);
    } else if (type == CONNTYPE_ISDN) {
      address = FieldText(info.isdnparam.szCallNum);
    }
    ui::WaitCursor wait;
    // Keeps OK from starting a second logon, and Cancel from closing the dialog, while this one
    // runs.
    enable(1, false);
    enable(2, false);
    // Below, a non-empty connection is the sign that this attempt succeeded.
    connection.reset();
    try {
      connection = OpenLoginConnection(type, address, port, login_id_, options_, user_, password_);
    } catch (const ComError& e) {
      // The person's own Cancel of the wait (a line that dials, a system that does not answer)
      // ends the logon quietly: the rest of the action gives up at once anyway.
      if (platform::action_cancelled()) {
        Wipe(password_);
        end_dialog(ui::IDCANCEL);
        return;
      }
      refused_ = true;
      ui::message_box(handle(), CannotConnect(e.error()), ui::load_string(Module(), 57344), ui::MB_OK | ui::MB_ICONERROR);
    } catch (const CatalogueError& e) {
      refused_ = true;
      ui::message_box(handle(), e.what(), ui::load_string(Module(), 57344), ui::MB_OK | ui::MB_ICONERROR);
    }
    enable(1, true);
    enable(2, true);
    Wipe(password_);
    if (!connection) {
      // After the refusal's box the person types the password again: the focus is in its field,
      // its text selected (not on OK, where Tab and Return would press Abbrechen).
      set_focus(212);
      set_sel(212, 0, -1);
      return;
    }
    // The type that worked becomes the system's stored type. `change` has no part flags set, so
    // the merge takes over the connection type and leaves names and addresses alone.
    if (type != info.conntype) {
      SYSTEMINFO change{};
      change.id = info.id;
      change.conntype = type;
      // The logon has already succeeded at this point, so a failure to save the type does not end
      // it.
      try {
        store::MergeSystemInfo(change);
        store::SaveCatalogue();
      } catch (const std::exception&) {
      }
    }
    id_ = info.id;
    // Read back by on_init_dialog to preselect this system next time.
    reg::store().set_value(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\LoginDialog", "LastSystem",
                           reg::Value::string(platform::com::guid_to_string(id_)));
    end_dialog(ui::IDOK);
  }

 private:
  // Offers the types for which the selected system has an address or number, plus V24, which needs
  // neither. If the stored type is not among them, as with an offline system, no row gets selected
  // here, and on_ok does nothing while the list has no selection.
  void FillConnections() {
    ctl(214).reset_content();
    const int row = cur_sel(213);
    if (row < 0) return;
    const SYSTEMINFO& info = systems_[ctl(213).items[static_cast<size_t>(row)].data];
    auto add = [&](conntype_t type, const std::string& text) {
      const int at = ctl(214).add_string(text, static_cast<uintptr_t>(type));
      if (type == info.conntype) set_cur_sel(214, at);
    };
    // Unlike CannotConnect, a pattern without "%1" is shown as it is, without the value.
    auto format = [&](int id, const std::u16string& value) {
      std::string pattern = ui::load_string(Module(), id);
      const size_t at = pattern.find("%1");
      return at == std::string::npos ? pattern
                                     : pattern.replace(at, 2, platform::com::utf16_to_utf8(value));
    };
    // A QRV system gets a fixed text instead of its address.
    if (info.ethernetparam.szIpAddr[0])
      add(CONNTYPE_ETHERNET, (info.attributes & SYSTEM_ATTRIBUTE_QRV) ? ui::load_string(Module(), 209)
                                                                      : format(203, FieldText(info.ethernetparam.szIpAddr)));
    if (info.ints0param.szCallNum[0]) add(CONNTYPE_INTS0, format(204, FieldText(info.ints0param.szCallNum)));
    if (info.isdnparam.szCallNum[0]) add(CONNTYPE_ISDN, format(205, FieldText(info.isdnparam.szCallNum)));
    add(CONNTYPE_V24, ui::load_string(Module(), 206));
  }

  GUID id_;
  uint32_t options_ = 3, login_id_ = 1;
  std::vector<SYSTEMINFO> systems_;
  std::string user_, password_;
  bool filling_ = false;
  // Not reset by a later success: a refusal followed by a good logon still reports true.
  bool refused_ = false;
};

// Login name and password of a remote service (templates 204 and 205).
class NameAndPasswordDialog final : public ui::Dialog {
 public:
  explicit NameAndPasswordDialog(int template_id) : ui::Dialog(Module(), template_id) {}
  ~NameAndPasswordDialog() override { Wipe(password); }
  std::string name, password;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(217, name);
    dx.text(212, password);
  }
};

}  // namespace

uint32_t LoginIdCode(uint32_t login_id) { return login_id == 1 ? 10 : login_id == 2 ? 12 : login_id; }

// Opens the connection with the type and address stored in the catalogue and does not log on;
// OpenLoginConnection does that with values given by its caller.
ComPtr<signon::IConnection> OpenConnection(const GUID& id, uint32_t login_id, uint32_t options) {
  SYSTEMINFO info{};
  uint32_t port = 0;
  {
    // A record reference is valid only under the lock, so the record is copied here. The lock is
    // released before the connection manager is called.
    std::lock_guard guard(store::Lock());
    info = store::FindSystemRecord(id).info;
    if (info.conntype == CONNTYPE_ETHERNET) port = remote_service::GetSystemPort(id, LoginPort);
  }
  const std::u16string address = info.conntype == CONNTYPE_ETHERNET ? FieldText(info.ethernetparam.szIpAddr)
                                 : info.conntype == CONNTYPE_INTS0   ? FieldText(info.ints0param.szCallNum)
                                 : info.conntype == CONNTYPE_ISDN    ? FieldText(info.isdnparam.szCallNum)
                                                                     : u"";
  ConnectionDescriptor d = Describe(info.conntype, address, port, login_id, options);
  auto manager = Manager();
  ComPtr<platform::com::IUnknown> unknown;
  platform::com::check(manager->GetConnection3(&d, unknown.put()));
  auto connection = unknown.as<signon::IConnection>();
  if (!connection) throw ComError(platform::com::E_NOINTERFACE);
  return connection;
}

ComPtr<platform::com::IUnknown> OpenLoginConnection(conntype_t type, const std::u16string& address, uint32_t port,
                                                    uint32_t login_id, uint32_t options, const std::string& user,
                                                    const std::string& password) {
  ConnectionDescriptor d = Describe(type, address, port, login_id, options);
  auto manager = Manager();
  ComPtr<platform::com::IUnknown> unknown;
  platform::com::check(manager->GetConnection3(&d, unknown.put()));
  auto connection = unknown.as<signon::IConnection2>();
  if (!connection) throw ComError(platform::com::E_NOINTERFACE);
  const std::u16string wide_user = platform::com::utf8_to_utf16(user);
  std::u16string wide_password = platform::com::utf8_to_utf16(password);
  // The password pointer comes first, then the user. Both point into the local strings, which have
  // to stay unchanged until Login2 returns.
  signon::LoginCredentials credentials{wide_password.c_str(), wide_user.c_str()};
  // The result is kept, not checked at once, because check() throws on failure and would skip the
  // overwriting of the wide password.
  const HRESULT hr = connection->Login2(&credentials);
  volatile char16_t* w = wide_password.data();
  for (size_t i = 0; i < wide_password.size(); ++i) w[i] = 0;
  platform::com::check(hr);
  // The same object that Login2 was called on, so the caller holds the logged-on connection.
  return unknown;
}

int RunLoginDialog(ISystemStore*, GUID& id, const LOGININFO* info, ComPtr<platform::com::IUnknown>* connection,
                   ui::Handle owner, bool* refused) {
  ui::ModuleScope scope(SystemsResources());
  LoginDialog dialog(id, info);
  const int code = dialog.do_modal(owner);
  // Reported for every outcome, so a caller can tell a plain Cancel from one that followed a
  // refusal. `id` and `*connection` change only on IDOK.
  if (refused) *refused = dialog.refused();
  if (code == ui::IDOK) {
    id = dialog.id();
    if (connection) *connection = dialog.connection;
  }
  return code;
}

int RunNameAndPasswordDialog(int template_id, std::string& name, std::string& password) {
  ui::ModuleScope scope(SystemsResources());
  NameAndPasswordDialog dialog(template_id);
  const int code = dialog.do_modal(0);
  if (code == ui::IDOK) {
    name = dialog.name;
    // This copy belongs to the caller, and the dialog's destructor does not reach it. After a
    // Cancel both arguments keep their old values.
    password = dialog.password;
  }
  return code;
}

}  // namespace systems
