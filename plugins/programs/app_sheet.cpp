#include "app_sheet.h"

#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/md5crypt.h"
#include "frvtools/record_text.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace frvprograms {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using com::HRESULT;
using com::S_OK;
using frvtools::check_call;
using platform::shell::HWND;
using namespace telvo;

namespace {

// ---- small helpers

// Wipes a text that held a password, then empties it.
void Wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

std::string ChannelText(uint32_t type) {
  return TextOf(FrvGetStringFromCINetChannelTyp, static_cast<vs_cinetchanneltype_t>(type));
}
uint32_t ChannelOf(const std::string& text) {
  return static_cast<uint32_t>(FrvGetCINetChannelTypFromString(text.c_str()));
}

// A system parameter, or `fallback` when it cannot be read (the failure traced and shown once
// per call site through `failed`).
unsigned SysParam(vs_sysparam_t p, unsigned fallback, bool& failed) {
  if (failed) return fallback;
  unsigned value = 0;
  const HRESULT hr = FrvGetTelvoSysParam(p, &value);
  if (com::FAILED(hr)) {
    failed = true;
    frvtools::report_failure(trace_channel(), 0, FrvComError::from_thread(hr));
    return fallback;
  }
  return value;
}

// Fills a drop-down list with the channel types 1 to 3 and selects `selected`.
void FillChannels(ui::Window& w, int id, uint32_t selected) {
  ui::Control& list = w.ctl(id);
  list.reset_content();
  for (uint32_t t = 1; t <= 3; ++t) list.add_string(ChannelText(t), t);
  list.drop_rows = 9;
  w.set_cur_sel(id, selected >= 1 && selected <= 3 ? static_cast<int>(selected - 1) : -1);
}
uint32_t SelectedChannel(const ui::Window& w, int id) {
  const ui::Control& list = w.ctl(id);
  return list.cur_sel >= 0 ? static_cast<uint32_t>(list.items[static_cast<size_t>(list.cur_sel)].data) : 0;
}

// The number type of the first four characters of `number` for `mask`.
unsigned NumberType(const std::string& number, unsigned mask) {
  vs_rnrtyp_get_arg_t arg{};
  std::memcpy(arg.tlnrnr.tlnrnr, number.data(), std::min<size_t>(number.size(), 4));
  arg.rnrtypmask = mask;
  return FrvRnrTypGet(arg);
}

// The default filter records of the system; throws the ComError of the call.
std::vector<vs_cinetfilter_t> DefaultFilters() {
  frvtools::TelvoSession session;
  ComPtr<ITelvo3> telvo3;
  check_call(frvtools::TelvoFor<ITelvo3>(session.telvo(), &telvo3));
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_cinetfilterlist_t> list(nullptr);
  check_call(telvo3->cinetfilterlist_default(&list.value));
  std::vector<vs_cinetfilter_t> out;
  if (list.value && list.value->vs_cinetfilterlist_t_val)
    out.assign(list.value->vs_cinetfilterlist_t_val,
               list.value->vs_cinetfilterlist_t_val + list.value->vs_cinetfilterlist_t_len);
  session.end();
  return out;
}

bool Covers(const vs_cinetfilter_t& filter, const vs_cinetfilter_t& category) {
  for (int i = 0; i < 24; ++i)
    if ((filter.fbyte[i] & category.fbyte[i]) != category.fbyte[i]) return false;
  return true;
}

std::string Binary(uint32_t value, size_t digits) {
  std::string out;
  for (int bit = 7; bit >= 0; --bit) out += (value >> bit) & 1 ? '1' : '0';
  return out.substr(8 - std::min<size_t>(digits, 8));
}

bool SameRecord(const vs_cinetserver_t& a, const vs_cinetserver_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameButFilter(const vs_cinetserver_t& a, const vs_cinetserver_t& b) {
  return std::memcmp(&a, &b, offsetof(vs_cinetserver_t, filter)) == 0;
}

// A fixed 16-character text the password edit shows for a stored password.
const std::string kPasswordPlaceholder = [] {
  std::string s;
  for (int i = 0; i < 16; ++i) s += "\xC2\xB7";  // middle dots
  return s;
}();

// ---- the message filter dialog

class CAppCINetFilterDlg final : public ui::Dialog {
 public:
  explicit CAppCINetFilterDlg(const vs_cinetfilter_t& filter)
      : Dialog(own(), IDD_FILTER), result(filter), working_(filter) {}
  vs_cinetfilter_t result;

 protected:
  bool on_init_dialog() override {
    try {
      ui::WaitCursor wait;
      defaults_ = DefaultFilters();
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
      end_dialog(ui::IDCANCEL);
      return true;
    }
    for (int i = 0; i < 5; ++i) {
      const bool known = static_cast<size_t>(i) < defaults_.size();
      enable(IDC_FILTER_FIRST_CATEGORY + i, known);
    }
    busy_ = true;
    for (int i = 0; i < 16; ++i) {
      limit_text(kFilterFields[i], 8);
      set_text(kFilterFields[i], Binary(working_.fbyte[i] & 0xFF, 8));
    }
    busy_ = false;
    Show();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (id >= IDC_FILTER_FIRST_CATEGORY && id < IDC_FILTER_FIRST_CATEGORY + 5 && code == ui::BN_CLICKED) {
      Recompute(-1);
      return true;
    }
    for (int i = 0; i < 16; ++i)
      if (id == kFilterFields[i] && code == ui::EN_CHANGE && !busy_) {
        Recompute(i);
        return true;
      }
    return false;
  }

  void on_ok() override {
    result = working_;
    end_dialog(ui::IDOK);
  }

 private:
  // The check states and the text from the working filter.
  void Show() {
    for (int i = 0; i < 5; ++i) {
      checks_[i] = static_cast<size_t>(i) < defaults_.size() && Covers(working_, defaults_[static_cast<size_t>(i)]);
      set_check(IDC_FILTER_FIRST_CATEGORY + i, checks_[i] ? 1 : 0);
    }
    set_text(IDC_FILTER_TEXT, FilterText(working_));
  }

  void Recompute(int changed_field) {
    vs_cinetfilter_t w = working_;
    int clicked = -1;
    if (changed_field < 0)
      for (int i = 0; i < 5; ++i)
        if ((check_state(IDC_FILTER_FIRST_CATEGORY + i) != 0) != checks_[i]) clicked = i;
    if (clicked >= 0) {
      w = vs_cinetfilter_t{};
      for (int i = 0; i < 5 && static_cast<size_t>(i) < defaults_.size(); ++i)
        if (check_state(IDC_FILTER_FIRST_CATEGORY + i))
          for (int k = 0; k < 24; ++k) w.fbyte[k] |= defaults_[static_cast<size_t>(i)].fbyte[k];
    } else {
      for (int i = 0; i < 16; ++i) {
        const std::string t = text(kFilterFields[i]);
        uint32_t value = 0;
        for (size_t p = 0; p < t.size() && p < 8; ++p)
          if (t[t.size() - 1 - p] == '1') value |= 1u << p;
        w.fbyte[i] = value;
      }
    }
    if (std::memcmp(&w, &working_, sizeof w) != 0) {
      working_ = w;
      busy_ = true;
      for (int i = 0; i < 16; ++i) {
        const size_t digits = clicked >= 0 ? 8 : std::min<size_t>(text(kFilterFields[i]).size(), 8);
        set_text(kFilterFields[i], Binary(working_.fbyte[i] & 0xFF, digits));
      }
      busy_ = false;
      if (changed_field >= 0) set_focus(kFilterFields[changed_field]);
    }
    Show();
  }

  vs_cinetfilter_t working_;
  std::vector<vs_cinetfilter_t> defaults_;
  bool checks_[5] = {};
  bool busy_ = false;
};

// ---- the client connection dialog

class CAppCINetServerDlg final : public ui::Dialog {
 public:
  explicit CAppCINetServerDlg(const vs_cinetserver_t& record) : Dialog(own(), IDD_SERVER_CONNECTION), record(record) {}
  vs_cinetserver_t record;

 protected:
  bool on_init_dialog() override {
    {
      ui::WaitCursor wait;
      bool failed = false;
      number_length_ = SysParam(VS_SYSPARAM_MAX_ZIELRNR_LEN, 20, failed);
      code_length_ = SysParam(VS_SYSPARAM_MAX_BELKZ_LEN, 4, failed);
      return_length_ = SysParam(VS_SYSPARAM_MAX_RBELKZ_LEN, 4, failed);
      port_min_ = SysParam(VS_SYSPARAM_MIN_IF_ETHERNET_PORT, 1025, failed);
      port_max_ = SysParam(VS_SYSPARAM_MAX_IF_ETHERNET_PORT, 65000, failed);
      port_default_ = SysParam(VS_SYSPARAM_DEF_CINET_PORT, 8888, failed);
      if (record.client_id == 0) {
        try {
          const std::vector<vs_cinetfilter_t> defaults = DefaultFilters();
          if (!defaults.empty())
            for (int i = 0; i < 24; ++i) record.filter.fbyte[i] |= defaults[0].fbyte[i];
        } catch (const com::ComError& e) {
          platform::trace(trace_channel(), 1, "%s", e.what());
          end_dialog(ui::IDCANCEL);
          return true;
        }
      }
    }
    limit_text(IDC_CON_NAME, 19);
    set_text(IDC_CON_NAME, frvtools::record_text(record.client_name));
    FillChannels(*this, IDC_CON_TYPE, record.client_channeltype);
    limit_text(IDC_CON_NUMBER, number_length_);
    if (record.client_channeltype == 1 || record.client_channeltype == 2)
      set_text(IDC_CON_NUMBER, FieldText(record.client_rnr.extrnr));
    if (record.client_channeltype == 3) {
      vs_ipaddr_t address = record.client_ip;
      const uint32_t ip = FrvParseIPAddress(address);
      set_address(IDC_CON_IP, {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
                               static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)});
    }
    limit_text(IDC_CON_PORT, port_max_ < 10000 ? 4 : 5);
    set_text(IDC_CON_PORT, std::to_string(record.client_port ? record.client_port : port_default_));
    limit_text(IDC_CON_PASSWORD, 32);
    bool stored = false;
    for (char c : record.client_passwort.pwcrypted) stored |= c != 0;
    set_text(IDC_CON_PASSWORD, stored ? kPasswordPlaceholder : "");
    limit_text(IDC_CON_INTERN, code_length_);
    limit_text(IDC_CON_EXTERN_OUT, code_length_);
    limit_text(IDC_CON_EXTERN_IN, return_length_);
    set_text(IDC_CON_INTERN, FieldText(record.client_numberplan_intern.tlnrnr));
    set_text(IDC_CON_EXTERN_OUT, FieldText(record.client_numberplan_externout.tlnrnr));
    set_text(IDC_CON_EXTERN_IN, FieldText(record.client_numberplan_externin.tlnrnr));
    set_text(IDC_CON_FILTER, FilterText(record.filter));
    ApplyRules();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (id == IDC_CON_TYPE && code == ui::CBN_SELCHANGE) {
      ApplyRules();
      return true;
    }
    if (id == IDC_CON_DEFAULT && code == ui::BN_CLICKED) {
      set_text(IDC_CON_PORT, std::to_string(port_default_));
      return true;
    }
    if (id == IDC_CON_FILTER_BUTTON && code == ui::BN_CLICKED) {
      vs_cinetfilter_t filter = record.filter;
      if (ShowFilterDialog(handle(), filter) == ui::IDOK) {
        record.filter = filter;
        set_text(IDC_CON_FILTER, FilterText(record.filter));
      }
      return true;
    }
    return false;
  }

  void on_ok() override {
    if (!Validate()) return;
    vs_cinetserver_t r{};
    r.client_id = record.client_id;
    frvtools::put_record_text(r.client_name, 19, text(IDC_CON_NAME));
    r.client_channeltype = static_cast<vs_cinetchanneltype_t>(SelectedChannel(*this, IDC_CON_TYPE));
    if (is_enabled(IDC_CON_NUMBER)) put(r.client_rnr.extrnr, text(IDC_CON_NUMBER), 25);
    if (is_enabled(IDC_CON_IP)) {
      const auto ip = ctl(IDC_CON_IP).ip;
      std::snprintf(r.client_ip.ipaddr, sizeof r.client_ip.ipaddr, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    }
    if (is_enabled(IDC_CON_PORT)) r.client_port = static_cast<u_int>(std::strtoul(text(IDC_CON_PORT).c_str(), nullptr, 10));
    std::string password = text(IDC_CON_PASSWORD);
    if (password == kPasswordPlaceholder) {
      r.client_passwort = record.client_passwort;
    } else {
      try {
        std::string crypted = Md5Crypt(password);
        std::memcpy(r.client_passwort.pwcrypted, crypted.data(), std::min(crypted.size(), sizeof r.client_passwort.pwcrypted));
        Wipe(crypted);
      } catch (const com::ComError& e) {
        Wipe(password);
        ui::message_box(handle(), e.what(), load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONERROR);
        set_focus(IDC_CON_PASSWORD);
        return;
      }
    }
    Wipe(password);
    Wipe(ctl(IDC_CON_PASSWORD).text);
    put(r.client_numberplan_intern.tlnrnr, text(IDC_CON_INTERN), 4);
    put(r.client_numberplan_externout.tlnrnr, text(IDC_CON_EXTERN_OUT), 4);
    put(r.client_numberplan_externin.tlnrnr, text(IDC_CON_EXTERN_IN), 4);
    r.filter = record.filter;
    if (!SameRecord(r, record)) record = r;
    end_dialog(ui::IDOK);
  }

  void on_cancel() override {
    Wipe(ctl(IDC_CON_PASSWORD).text);
    Dialog::on_cancel();
  }

 private:
  template <size_t N>
  static void put(char (&field)[N], const std::string& text, size_t most) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min({text.size(), most, N}));
  }

  void ApplyRules() {
    const uint32_t type = SelectedChannel(*this, IDC_CON_TYPE);
    const bool ip = type == 3, port = type == 1 || type == 3;
    show(IDC_CON_NUMBER, !ip);
    enable(IDC_CON_NUMBER, !ip);
    show(IDC_CON_IP, ip);
    enable(IDC_CON_IP, ip);
    show(IDC_CON_PORT, port);
    enable(IDC_CON_PORT, port);
    show(IDC_CON_PORT_LABEL, port);
    show(IDC_CON_DEFAULT, port);
  }

  bool Refuse(int field, const std::string& message) {
    ui::message_box(handle(), message, load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONERROR);
    set_focus(field);
    return false;
  }

  bool Validate() {
    if (is_enabled(IDC_CON_PORT) && ctl(IDC_CON_PORT).modified) {
      const long port = std::strtol(text(IDC_CON_PORT).c_str(), nullptr, 10);
      if (port < static_cast<long>(port_min_) || port > static_cast<long>(port_max_))
        return Refuse(IDC_CON_PORT, Format(IDS_PORT_RANGE, static_cast<int>(port_min_), static_cast<int>(port_max_)));
    }
    // The name is stored whole in the system's code page, or not at all.
    const frvtools::RecordTextCheck name = frvtools::check_record_text(text(IDC_CON_NAME), 19);
    if (name.fault != frvtools::RecordTextFault::None)
      return Refuse(IDC_CON_NAME, frvtools::record_text_message(name));
    const uint32_t type = SelectedChannel(*this, IDC_CON_TYPE);
    if (type == 0) return Refuse(IDC_CON_TYPE, load(IDS_MANDATORY));
    if (type == 3) {
      const ui::Control& ip = ctl(IDC_CON_IP);
      if (ip.ip_blank || ip.address() == 0) return Refuse(IDC_CON_IP, load(IDS_MANDATORY));
      if (text(IDC_CON_PORT).empty()) return Refuse(IDC_CON_PORT, load(IDS_MANDATORY));
    } else if (text(IDC_CON_NUMBER).empty()) {
      return Refuse(IDC_CON_NUMBER, load(IDS_MANDATORY));
    }
    if (ctl(IDC_CON_PASSWORD).text.empty()) return Refuse(IDC_CON_PASSWORD, load(IDS_MANDATORY));
    return true;
  }

  unsigned number_length_ = 20, code_length_ = 4, return_length_ = 4;
  unsigned port_min_ = 1025, port_max_ = 65000, port_default_ = 8888;
};

// ---- the sheet and its pages

class CAppSheet;

class CAppPage final : public ui::PropertyPage {
 public:
  explicit CAppPage(CAppSheet& sheet);

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override {
    if (id == IDC_GEN_TYPE && code == ui::CBN_SELCHANGE) set_modified();
    return false;
  }
  bool on_apply() override;

 private:
  CAppSheet& sheet_;
};

class CAppVoicePage final : public ui::PropertyPage {
 public:
  explicit CAppVoicePage(CAppSheet& sheet) : PropertyPage(own(), IDD_VOICE), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override {
    if (id == IDC_VOICE_KIND && code == ui::CBN_SELCHANGE) set_modified();
    return false;
  }
  bool on_apply() override;

 private:
  CAppSheet& sheet_;
};

class CAppCINetClientPage final : public ui::PropertyPage {
 public:
  explicit CAppCINetClientPage(CAppSheet& sheet) : PropertyPage(own(), IDD_CLIENT), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override {
    if (id == IDC_CLIENT_TYPE && code == ui::CBN_SELCHANGE) {
      ApplyRules();
      return true;
    }
    if (id == IDC_DEFAULT_PORT && code == ui::BN_CLICKED) {
      set_text(IDC_CLIENT_PORT, std::to_string(port_default_));
      return true;
    }
    return false;
  }
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_apply() override;

 private:
  void ApplyRules();
  CAppSheet& sheet_;
  unsigned number_length_ = 4, port_min_ = 1025, port_max_ = 65000, port_default_ = 8888;
  bool ready_ = false;
};

class CAppCINetServerPage final : public ui::PropertyPage {
 public:
  explicit CAppCINetServerPage(CAppSheet& sheet) : PropertyPage(own(), IDD_SERVER), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    if (id == IDC_SERVER_ADD) Add();
    else if (id == IDC_SERVER_EDIT) Edit();
    else if (id == IDC_SERVER_REMOVE) Remove();
    else return false;
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_SERVER_LIST) return 0;
    if (n.code == ui::NM_CLICK) UpdateButtons();
    if (n.code == ui::NM_DBLCLK) {
      if (static_cast<const ui::NotifyListView&>(n).item >= 0) Edit();
      else Add();
    }
    return 0;
  }

 private:
  void Fill();
  void UpdateButtons();
  std::vector<uint32_t> SelectedNumbers();
  void Add();
  void Edit();
  void Remove();
  CAppSheet& sheet_;
  unsigned maximum_ = 0;
};

class CAppSheet final : public ui::PropertySheet {
 public:
  CAppSheet(const AppSheetStart& start, AppWritten written)
      : PropertySheet(load(IDS_ADAPT_APPLICATION)), entry(start.entry), written_(std::move(written)) {
    add_page(ui::make_page_handle(std::make_unique<CAppPage>(*this), {}));
    switch (entry.app.app.applikation) {
      case 5:
        voice = saved_voice = start.voice_kind;
        add_page(ui::make_page_handle(std::make_unique<CAppVoicePage>(*this), {}));
        set_start_page(1);
        break;
      case 16:
        client = saved_client = start.client;
        add_page(ui::make_page_handle(std::make_unique<CAppCINetClientPage>(*this), {}));
        set_start_page(1);
        break;
      case 17:
        servers = saved_servers = start.servers;
        add_page(ui::make_page_handle(std::make_unique<CAppCINetServerPage>(*this), {}));
        set_start_page(1);
        break;
      default: break;
    }
  }

  AppEntry entry;
  uint32_t voice = 0, saved_voice = 0;
  vs_cinetclient_t client{}, saved_client{};
  ServerMap servers, saved_servers;

 protected:
  bool on_applied() override { return WriteChanges(); }

 private:
  // Writes what the pages changed; false after a failure was shown (nothing after it written).
  bool WriteChanges() {
    ui::WaitCursor wait;
    bool wrote = false;
    try {
      // Without the interface version no road is known: nothing is written.
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      switch (entry.app.app.applikation) {
        case 5: wrote = WriteVoice(session, version); break;
        case 16:
          wrote = WriteClient(session);
          wrote |= WriteServers(session);
          break;
        case 17: wrote = WriteServers(session); break;
        default: break;
      }
      session.end();
    } catch (const ServerLost&) {
      if (written_) written_(entry);  // the folder reads what the system holds now
      return false;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      if (wrote && written_) written_(entry);
      return false;
    }
    if (written_) written_(entry);
    return true;
  }

  bool WriteVoice(frvtools::TelvoSession& session, com::ULONG version) {
    if (voice == saved_voice) return false;
    if (version < 4) {
      vs_appcivoice_t old{voice != 1 ? vs_bool_true : vs_bool_false};
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(session.telvo()->appcivoice_set(&old, done.out()));
    } else {
      ComPtr<ITelvo4> telvo4;
      check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
      vs_appcivoice2_t record{static_cast<vs_appcivoiceart_t>(voice)};
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(telvo4->appcivoice2_set(&record, done.out()));
    }
    saved_voice = voice;
    return true;
  }

  bool WriteClient(frvtools::TelvoSession& session) {
    if (std::memcmp(&client, &saved_client, sizeof client) == 0) return false;
    ComPtr<ITelvo3> telvo3;
    check_call(frvtools::TelvoFor<ITelvo3>(session.telvo(), &telvo3));
    vs_cinetclient_t record = client;
    frvtools::TaskBlock<vs_bool_t> done;
    check_call(telvo3->cinetclient_set(&record, done.out()));
    saved_client = client;
    return true;
  }

  // Thrown when a changed connection could be neither stored nor put back (already shown).
  struct ServerLost {};

  // Brings the system's connections to the page's list: removed ones deleted, new ones created,
  // a filter change set, any other change by deleting and creating anew. When that create
  // fails, the old connection is created again so that nothing is lost.
  bool WriteServers(frvtools::TelvoSession& session) {
    if (servers.empty() && saved_servers.empty()) return false;
    ComPtr<ITelvo3> telvo3;
    check_call(frvtools::TelvoFor<ITelvo3>(session.telvo(), &telvo3));
    auto create = [&](vs_cinetserver_t record) {
      frvtools::TaskBlock<vs_cinetserver_t> made;
      check_call(telvo3->cinetserver_create(&record, made.out()));
      return made.get();
    };
    auto remove = [&](vs_cinetserver_t record) {
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(telvo3->cinetserver_delete(&record, done.out()));
    };
    bool wrote = false;
    const ServerMap wanted = servers;
    for (auto it = saved_servers.begin(); it != saved_servers.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      remove(it->second);
      wrote = true;
      it = saved_servers.erase(it);
    }
    for (const auto& [key, record] : wanted) {
      auto held = saved_servers.find(key);
      if (held == saved_servers.end()) {
        vs_cinetserver_t fresh = record;
        fresh.client_id = 0;
        const vs_cinetserver_t made = create(fresh);
        saved_servers[made.client_id] = made;
        wrote = true;
      } else if (SameRecord(held->second, record)) {
        continue;
      } else if (SameButFilter(held->second, record)) {
        vs_cinetserver_t changed = record;
        frvtools::TaskBlock<vs_bool_t> done;
        check_call(telvo3->cinetserver_set(&changed, done.out()));
        held->second = record;
        wrote = true;
      } else {
        const vs_cinetserver_t old = held->second;
        remove(old);
        saved_servers.erase(held);
        wrote = true;
        vs_cinetserver_t made{};
        try {
          made = create(record);
        } catch (const com::ComError& e) {
          frvtools::report_failure(trace_channel(), 0, e);
          const std::string name = ConnectionName(old);
          try {
            const vs_cinetserver_t back = create(old);
            saved_servers[back.client_id] = back;
            ui::message_box(0, Format(IDS_CONNECTION_KEPT, name), load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
          } catch (const com::ComError& again) {
            platform::trace(trace_channel(), 1, "%s", again.what());
            ui::message_box(0, Format(IDS_CONNECTION_LOST, name), load(IDS_NAME), ui::MB_OK | ui::MB_ICONERROR);
          }
          throw ServerLost{};
        }
        saved_servers[made.client_id] = made;
      }
    }
    return wrote;
  }

  static std::string ConnectionName(const vs_cinetserver_t& r) {
    const std::string name = frvtools::record_text(r.client_name);
    return name.empty() ? std::to_string(r.client_id) : Printf("%u (%s)", r.client_id, name.c_str());
  }

  AppWritten written_;
};

CAppPage::CAppPage(CAppSheet& sheet) : PropertyPage(own(), IDD_GENERAL, load(IDS_GENERAL_TAB)), sheet_(sheet) {}

int IconOfType(uint32_t type) {
  switch (type) {
    case 1: return IDI_BASIC;
    case 5: return IDI_VOICE;
    case 6: return IDI_HOTEL;
    case 8:
    case 15: return IDI_TAPI;
    case 11: return IDI_DIALLING;
    case 13: return IDI_STATISTICS;
    case 14: return IDI_OTHER;
    case 16: return IDI_NET_CLIENT;
    case 17: return IDI_NET_SERVER;
    default: return IDI_CALL_CENTRE;
  }
}

bool CAppPage::on_init_dialog() {
  const uint32_t type = sheet_.entry.app.app.applikation;
  const std::string text = TextOf(FrvGetStringFromApptyp, static_cast<vs_lizenz_t>(type));
  ctl(IDC_GEN_TYPE).add_string(text);
  set_cur_sel(IDC_GEN_TYPE, 0);
  set_text(IDC_GEN_HEADING, text);
  set_icon(IDC_GEN_ICON, own(), IconOfType(type));
  return true;
}

bool CAppPage::on_apply() {
  AppEntry e = sheet_.entry;
  e.app.app.applikation = static_cast<u_int>(FrvGetApptypFromString(text(IDC_GEN_TYPE).c_str()));
  if (std::memcmp(&e.app, &sheet_.entry.app, sizeof e.app) != 0 && e.app.app.applikation) sheet_.entry = e;
  return true;
}

bool CAppVoicePage::on_init_dialog() {
  com::ULONG version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    platform::trace(trace_channel(), 1, "%s", e.what());
    version = 0;
  }
  ui::Control& list = ctl(IDC_VOICE_KIND);
  for (uint32_t kind = 1; kind <= (version < 4 ? 2u : 4u); ++kind)
    list.add_string(TextOf(FrvGetStringFromAppCIVoiceart, static_cast<vs_appcivoiceart_t>(kind)), kind);
  list.drop_rows = 12;
  const std::string current = TextOf(FrvGetStringFromAppCIVoiceart, static_cast<vs_appcivoiceart_t>(sheet_.voice));
  set_cur_sel(IDC_VOICE_KIND, current.empty() ? -1 : list.find_string(current));
  set_icon(IDC_VOICE_ICON, own(), IDI_VOICE);
  return true;
}

bool CAppVoicePage::on_apply() {
  const uint32_t kind = static_cast<uint32_t>(FrvGetAppCIVoiceartFromString(text(IDC_VOICE_KIND).c_str()));
  if (kind != sheet_.voice) sheet_.voice = kind;
  return true;
}

bool CAppCINetClientPage::on_init_dialog() {
  {
    bool failed = false;
    number_length_ = SysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, 4, failed);
    port_min_ = SysParam(VS_SYSPARAM_MIN_IF_ETHERNET_PORT, 1025, failed);
    port_max_ = SysParam(VS_SYSPARAM_MAX_IF_ETHERNET_PORT, 65000, failed);
    port_default_ = SysParam(VS_SYSPARAM_DEF_CINET_PORT, 8888, failed);
  }
  const vs_cinetclient_t& r = sheet_.client;
  FillChannels(*this, IDC_CLIENT_TYPE, r.server_channeltype);
  limit_text(IDC_CLIENT_NUMBER, number_length_);
  set_text(IDC_CLIENT_NUMBER, FieldText(r.client_rnr.tlnrnr));
  limit_text(IDC_CLIENT_PORT, port_max_ < 10000 ? 4 : 5);
  set_text(IDC_CLIENT_PORT, std::to_string(r.client_port ? r.client_port : port_default_));
  set_icon(IDC_CLIENT_ICON, own(), IDI_NET_CLIENT);
  ApplyRules();
  ready_ = true;
  return true;
}

void CAppCINetClientPage::ApplyRules() {
  const uint32_t type = SelectedChannel(*this, IDC_CLIENT_TYPE);
  const bool number = type != 3, port = type == 1 || type == 3;
  for (int id : {IDC_CLIENT_NUMBER, IDC_CLIENT_NUMBER_LABEL}) show(id, number);
  enable(IDC_CLIENT_NUMBER, number);
  for (int id : {IDC_CLIENT_PORT, IDC_CLIENT_PORT_LABEL, IDC_DEFAULT_PORT}) show(id, port);
  enable(IDC_CLIENT_PORT, port);
}

void CAppCINetClientPage::do_data_exchange(ui::DataExchange& dx) {
  if (!dx.saving() || !ready_) return;
  auto refuse = [&](int field, const std::string& caption, const std::string& message) {
    dx.prepare(field);
    ui::message_box(handle(), message, caption, ui::MB_OK | ui::MB_ICONERROR);
    dx.fail();
  };
  if (is_enabled(IDC_CLIENT_PORT) && ctl(IDC_CLIENT_PORT).modified) {
    const long port = std::strtol(text(IDC_CLIENT_PORT).c_str(), nullptr, 10);
    if (port < static_cast<long>(port_min_) || port > static_cast<long>(port_max_))
      refuse(IDC_CLIENT_PORT, load(IDS_INPUT_ERROR),
             Format(IDS_PORT_RANGE, static_cast<int>(port_min_), static_cast<int>(port_max_)));
  }
  const std::string number = text(IDC_CLIENT_NUMBER).substr(0, 4);
  if (is_enabled(IDC_CLIENT_NUMBER) && ctl(IDC_CLIENT_NUMBER).modified && !number.empty() &&
      number != FieldText(sheet_.client.client_rnr.tlnrnr)) {
    const unsigned answer = NumberType(number, 0xC0000001);
    if (answer & 0x40000000u) refuse(IDC_CLIENT_NUMBER, load(IDS_INVALID_NUMBER), load(IDS_NUMBER_WRONG));
    else if (!(answer & 0x80000000u) && !(answer & 1u))
      refuse(IDC_CLIENT_NUMBER, load(IDS_INVALID_NUMBER), Format(IDS_NUMBER_ASSIGNED, number));
  }
}

bool CAppCINetClientPage::on_apply() {
  if (!ready_) return true;
  vs_cinetclient_t r{};
  r.server_channeltype = static_cast<vs_cinetchanneltype_t>(ChannelOf(text(IDC_CLIENT_TYPE)));
  if (is_enabled(IDC_CLIENT_NUMBER)) SetField(r.client_rnr.tlnrnr, text(IDC_CLIENT_NUMBER).substr(0, 4));
  if (is_enabled(IDC_CLIENT_PORT)) r.client_port = static_cast<u_int>(std::strtoul(text(IDC_CLIENT_PORT).c_str(), nullptr, 10));
  if (std::memcmp(&r, &sheet_.client, sizeof r) != 0) sheet_.client = r;
  return true;
}

bool CAppCINetServerPage::on_init_dialog() {
  bool failed = false;
  maximum_ = SysParam(VS_SYSPARAM_MAX_CINET_CLIENTS_ANZ, 0, failed);
  ui::ListControl& list = *ctl(IDC_SERVER_LIST).list;
  list.style.full_row_select = true;
  while (list.column_count()) list.delete_column(0);
  struct Column {
    int title;
    unsigned format;
    int width;
  };
  static constexpr Column kColumns[] = {{IDS_COL_CLIENT_NO, ui::LVCFMT_CENTER, 30}, {IDS_COL_NAME, ui::LVCFMT_LEFT, 130},
                                        {IDS_COL_CONNECTION, ui::LVCFMT_CENTER, 95}, {IDS_COL_DESTINATION, ui::LVCFMT_CENTER, 160},
                                        {IDS_COL_PORT, ui::LVCFMT_CENTER, 40},      {IDS_COL_DIRECTIONAL, ui::LVCFMT_CENTER, 80},
                                        {IDS_COL_ASSIGNMENT, ui::LVCFMT_CENTER, 60}, {IDS_COL_RETURN_CALL, ui::LVCFMT_CENTER, 55},
                                        {IDS_COL_FILTER, ui::LVCFMT_CENTER, 230}};
  for (const Column& c : kColumns) list.insert_column(list.column_count(), ui::ListColumn{load(c.title), c.format, c.width});
  set_icon(IDC_SERVER_ICON, own(), IDI_NET_SERVER);
  Fill();
  return true;
}

void CAppCINetServerPage::Fill() {
  ui::ListControl& list = *ctl(IDC_SERVER_LIST).list;
  list.delete_all();
  std::vector<ui::ListRow> rows;
  for (const auto& [id, r] : sheet_.servers) {
    ui::ListRow row;
    const bool ip = r.client_channeltype == 3, port = r.client_channeltype == 1 || ip;
    row.texts = {Printf(id < 10 ? "  %u" : "%u", id),
                 frvtools::record_text(r.client_name),
                 ChannelText(r.client_channeltype),
                 ip ? FieldText(r.client_ip.ipaddr) : FieldText(r.client_rnr.extrnr),
                 port ? std::to_string(r.client_port) : "-",
                 FieldText(r.client_numberplan_intern.tlnrnr),
                 FieldText(r.client_numberplan_externout.tlnrnr),
                 FieldText(r.client_numberplan_externin.tlnrnr),
                 FilterText(r.filter)};
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ui::ListRow& a, const ui::ListRow& b) { return a.texts[0] < b.texts[0]; });
  for (auto& row : rows) list.insert_item(list.count(), std::move(row));
  UpdateButtons();
}

std::vector<uint32_t> CAppCINetServerPage::SelectedNumbers() {
  ui::ListControl& list = *ctl(IDC_SERVER_LIST).list;
  std::vector<uint32_t> out;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i))
    out.push_back(static_cast<uint32_t>(std::strtoul(list.item_text(i, 0).c_str(), nullptr, 10)));
  return out;
}

void CAppCINetServerPage::UpdateButtons() {
  const size_t selected = SelectedNumbers().size();
  enable(IDC_SERVER_ADD, true);
  enable(IDC_SERVER_EDIT, selected == 1);
  enable(IDC_SERVER_REMOVE, selected >= 1);
}

void CAppCINetServerPage::Add() {
  uint32_t number = 0;
  for (uint32_t n = 1; n <= maximum_ && number == 0; ++n)
    if (!sheet_.servers.count(n)) number = n;
  if (number == 0) {
    ui::message_box(handle(), Format(IDS_MAX_CLIENTS, static_cast<int>(maximum_)), load(IDS_MAX_CLIENTS_CAPTION),
                    ui::MB_OK | ui::MB_ICONWARNING);
    return;
  }
  vs_cinetserver_t record{};
  if (ShowServerConnectionDialog(handle(), record) != ui::IDOK) return;
  record.client_id = number;
  sheet_.servers[number] = record;
  Fill();
  set_modified();
}

void CAppCINetServerPage::Edit() {
  const std::vector<uint32_t> numbers = SelectedNumbers();
  if (numbers.empty()) return;
  auto it = sheet_.servers.find(numbers[0]);
  if (it == sheet_.servers.end()) return;
  vs_cinetserver_t record = it->second;
  if (ShowServerConnectionDialog(handle(), record) != ui::IDOK) return;
  sheet_.servers[record.client_id] = record;
  Fill();
  set_modified();
}

void CAppCINetServerPage::Remove() {
  const std::vector<uint32_t> numbers = SelectedNumbers();
  if (numbers.empty()) return;
  if (ui::message_box(0, load(IDS_DELETE_CLIENT), load(IDS_DELETE_CLIENT_CAPTION),
                      ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
    return;
  for (uint32_t n : numbers) sheet_.servers.erase(n);
  Fill();
  set_modified();
}

}  // namespace

std::string FilterText(const vs_cinetfilter_t& filter) {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += Printf("%02X", filter.fbyte[i] & 0xFF);
    if (i % 2 == 1 && i != 15) out += ";";
  }
  return out;
}

int ShowFilterDialog(HWND owner, vs_cinetfilter_t& filter) {
  ui::ModuleScope scope(module_resources());
  CAppCINetFilterDlg dialog(filter);
  const int answer = dialog.do_modal(owner);
  if (answer == ui::IDOK) filter = dialog.result;
  return answer;
}

int ShowServerConnectionDialog(HWND owner, vs_cinetserver_t& record) {
  ui::ModuleScope scope(module_resources());
  CAppCINetServerDlg dialog(record);
  const int answer = dialog.do_modal(owner);
  if (answer == ui::IDOK) record = dialog.record;
  return answer;
}

HRESULT RunAppSheet(HWND owner, const AppSheetStart& start, AppWritten written) {
  ui::ModuleScope scope(module_resources());
  CAppSheet sheet(start, std::move(written));
  sheet.do_modal(owner);
  return S_OK;
}

}  // namespace frvprograms
