// The options sheet: QRV, Kelmora and advanced pages, the QRV login dialog and the service test.
#include "frvtop/options_sheet.h"

#include <cstring>

#include "frvtools/help.h"
#include "frvtools/options.h"
#include "frvtop/qrv_soap.h"
#include "frvtop_res.h"
#include "platform/registry/registry.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::com::FAILED;

namespace frvtop {
namespace {

constexpr int kIdsCaption = 107;
constexpr int kIdsNotValidUrl = 157, kIdsNoScheme = 158, kIdsBadScheme = 159, kIdsNoHost = 161, kIdsNoPath = 162;
constexpr int kIdsEmptyUrl = 48102, kIdsQrvVersion = 48103, kIdsNotSaved = 48104;

constexpr int kQrvTemplate = 264, kKelmoraTemplate = 250, kAdvancedTemplate = 212, kLoginTemplate = 205;
constexpr int kIdUseQrv = 276, kIdUrlLabel = 277, kIdUrl = 278, kIdTest = 279, kIdResult = 280;
constexpr int kIdKelmoraUrl = 245;
constexpr int kOptionIds[5] = {206, 227, 229, 208, 209};
constexpr int kIdRestoreDefault = 207;
constexpr int kIdUser = 217, kIdPassword = 212;
constexpr std::array<int, 5> kDefaultOptions{0, 1, 1, 1, 1};

// A string value fits when it holds at most 299 bytes plus its terminator.
constexpr size_t kMaxStringBytes = 300;

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }
std::string qrv_key() { return reg::join(reg::kRoot, "QRV"); }
std::string kelmora_key() { return reg::join(reg::kRoot, "Kelmora"); }

std::optional<std::string> usable_string(const std::string& key, const char* name) {
  auto value = reg::store().get_value(reg::Hive::CurrentUser, key, name);
  if (!value || (value->type != reg::ValueType::String && value->type != reg::ValueType::ExpandString)) return std::nullopt;
  if (value->text.size() + 1 > kMaxStringBytes || value->text.find('\0') != std::string::npos) return std::nullopt;
  return value->text;
}

uint32_t help_id(int dialog, int control) {
  return 0x80000000u + (static_cast<uint32_t>(dialog) << 16) + static_cast<uint32_t>(control);
}

void wipe(std::string& secret) {
  std::memset(secret.data(), ' ', secret.size());
  secret.clear();
}

// Context help of a page: F1 and "What's This?" on the listed controls.
class HelpPage : public ui::PropertyPage {
 public:
  HelpPage(int template_id, const char* topic, std::vector<int> controls)
      : ui::PropertyPage(root_module(), template_id), topic_(topic) {
    for (int c : controls) map_.emplace_back(static_cast<uint32_t>(c), help_id(template_id, c));
  }

 protected:
  bool on_help(int control) override {
    HELPINFO info;
    info.iCtrlId = control;
    info.hItemHandle = find(control) ? find(control)->handle() : 0;
    return FrvOnHelpInfo(root_module(), info, map_, topic_) != 0;
  }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    FrvDoWhatsThisMenu(root_module(), window, screen, map_, topic_);
  }
  // Keeps programmatic loads from counting as the user's changes.
  bool loading_ = false;

 private:
  const char* topic_;
  std::vector<std::pair<uint32_t, uint32_t>> map_;
};

class QrvLoginDialog : public ui::Dialog {
 public:
  QrvLoginDialog() : ui::Dialog(root_module(), kLoginTemplate) {}
  ~QrvLoginDialog() override { wipe(password); }
  std::string user_name, password;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(kIdUser, user_name);
    dx.text(kIdPassword, password);
  }
  void on_destroy() override {
    if (ui::Control* field = find(kIdPassword)) wipe(field->text);
  }
};

}  // namespace

class CZltPropSheet::QrvPage : public HelpPage {
  CZltPropSheet& sheet_;

 public:
  QrvPage(CZltPropSheet& sheet, std::string url, int enabled)
      : HelpPage(kQrvTemplate, "QrvPage.txt", {kIdUrl}), sheet_(sheet), url(std::move(url)), enabled(enabled) {}
  std::string url;
  int enabled;

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    HelpPage::on_init_dialog();
    loading_ = false;
    enable_url(enabled != 0);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(kIdUseQrv, enabled);
    dx.text(kIdUrl, url);
    if (!dx.saving() || !enabled) return;
    dx.prepare(kIdUrl);
    if (int problem = url_problem(url)) {
      ui::message_box(handle(), ui::load_string(root_module(), problem), caption(), ui::MB_OK);
      dx.fail();
    }
  }
  bool on_command(int id, unsigned code) override {
    if (id == kIdUrl && code == ui::EN_CHANGE) {
      if (!loading_) set_modified();
      return true;
    }
    if (id == kIdUseQrv && code == ui::BN_CLICKED) {
      set_modified();
      enable_url(check_state(kIdUseQrv) == 1);
      return true;
    }
    if (id == kIdTest && code == ui::BN_CLICKED) {
      test();
      return true;
    }
    return false;
  }
  bool on_apply() override { return sheet_.save_from(*this); }

 private:
  static int url_problem(const std::string& url) {
    if (url.empty()) return kIdsEmptyUrl;
    const remote::UrlParts parts = remote::split_url(url);
    if (!parts.valid) return kIdsNotValidUrl;
    if (parts.scheme.empty()) return kIdsNoScheme;
    auto lower = parts.scheme;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower != "http" && lower != "https") return kIdsBadScheme;
    if (parts.host.empty()) return kIdsNoHost;
    if (parts.path.empty() || parts.path == "/") return kIdsNoPath;
    return 0;
  }

  void enable_url(bool on) {
    for (int id : {kIdUrlLabel, kIdUrl, kIdTest, kIdResult}) enable(id, on);
  }

  void test() {
    if (!update_data(true)) return;
    QrvLoginDialog login;
    if (login.do_modal(handle()) != ui::IDOK) return;
    ui::WaitCursor wait;
    std::string result;
    try {
      remote::qrv::Client client(url);
      client.set_login(login.user_name, login.password);
      const remote::qrv::ServerInfo info = client.GetServerInfo();
      result = ui::load_string(root_module(), kIdsQrvVersion);
      if (auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, info.WebApplicationVersion.value_or(""));
    } catch (const remote::SoapError& e) {
      result = qrv::state_text(e.state(), e.fault());
    } catch (const std::exception&) {
      result.clear();
    }
    set_text(kIdResult, result);
  }
};

class CZltPropSheet::KelmoraPage : public HelpPage {
  CZltPropSheet& sheet_;

 public:
  KelmoraPage(CZltPropSheet& sheet, std::string url)
      : HelpPage(kKelmoraTemplate, "KelmoraPage.txt", {kIdKelmoraUrl}), sheet_(sheet), url(std::move(url)) {}
  std::string url;

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    HelpPage::on_init_dialog();
    loading_ = false;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override { dx.text(kIdKelmoraUrl, url); }
  // A URL typed offers Apply, as on the other pages.
  bool on_command(int id, unsigned code) override {
    if (id != kIdKelmoraUrl || code != ui::EN_CHANGE) return false;
    if (!loading_) set_modified();
    return true;
  }
  bool on_apply() override { return sheet_.save_from(*this); }

};

class CZltPropSheet::AdvancedPage : public HelpPage {
  CZltPropSheet& sheet_;

 public:
  AdvancedPage(CZltPropSheet& sheet, std::array<int, 5> values)
      : HelpPage(kAdvancedTemplate, "AdvancedPage.txt", {206, 227, 207, 208, 209}), sheet_(sheet), values(values) {}
  std::array<int, 5> values;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    for (size_t i = 0; i < values.size(); ++i) dx.check(kOptionIds[i], values[i]);
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    if (id == kIdRestoreDefault) {
      values = kDefaultOptions;
      update_data(false);
      set_modified();
      return true;
    }
    for (int option : kOptionIds) {
      if (option == id) {
        set_modified();
        return true;
      }
    }
    return false;
  }
  bool on_apply() override { return sheet_.save_from(*this); }

};

OptionsSettings read_options_settings() {
  OptionsSettings s;
  s.qrv_url = usable_string(qrv_key(), "Url").value_or(kDefaultQrvUrl);
  auto enabled = reg::store().get_value(reg::Hive::CurrentUser, qrv_key(), "Enabled");
  s.qrv_enabled = enabled && enabled->type == reg::ValueType::Dword && enabled->number == 1 ? 1 : 0;
  s.kelmora_url = usable_string(kelmora_key(), "Url").value_or("");
  CFrvOptions options;
  if (FAILED(FrvGetOptions(&options))) options = CFrvOptions{};
  const uint8_t flags[5] = {options.bProcessNotifications, options.bSaveSystemData, options.bMaintenanceRecords,
                            options.bAutoRefresh, options.bCallNumberHelp};
  for (size_t i = 0; i < 5; ++i) s.options[i] = flags[i] ? 1 : 0;
  return s;
}

CZltPropSheet::CZltPropSheet() : ui::PropertySheet(ui::load_string(root_module(), kIdsCaption)) {
  set_help_button(true);
  const OptionsSettings s = read_options_settings();
  auto qrv = std::make_shared<QrvPage>(*this, s.qrv_url, s.qrv_enabled);
  auto kelmora = std::make_shared<KelmoraPage>(*this, s.kelmora_url);
  auto advanced = std::make_shared<AdvancedPage>(*this, s.options);
  qrv_ = qrv.get();
  kelmora_ = kelmora.get();
  advanced_ = advanced.get();
  add_page(qrv);
  add_page(kelmora);
  add_page(advanced);
}

CZltPropSheet::~CZltPropSheet() = default;

bool CZltPropSheet::save_from(const ui::PropertyPage& page) {
  // Every created page answers OK; the settings are written once, by the first of them.
  for (int i = 0; i < page_count(); ++i) {
    const ui::PropertyPage& p = this->page(i);
    if (!p.is_created()) continue;
    return &p == &page ? save() : true;
  }
  return true;
}

bool CZltPropSheet::save() {
  bool ok = true;
  CFrvOptions options;
  uint8_t* flags[5] = {&options.bProcessNotifications, &options.bSaveSystemData, &options.bMaintenanceRecords,
                       &options.bAutoRefresh, &options.bCallNumberHelp};
  for (size_t i = 0; i < 5; ++i) *flags[i] = advanced_->values[i] ? 1 : 0;
  if (FAILED(FrvSetOptions(&options))) ok = false;

  auto write = [&](const std::string& key, const char* name, const reg::Value& value) {
    if (reg::store().set_value(reg::Hive::CurrentUser, key, name, value) != reg::Status::Ok) ok = false;
  };
  if (reg::store().create_key(reg::Hive::CurrentUser, qrv_key()) == reg::Status::Ok) {
    write(qrv_key(), "Url", reg::Value::string(qrv_->url));
    write(qrv_key(), "Enabled", reg::Value::dword(static_cast<uint32_t>(qrv_->enabled)));
  } else {
    ok = false;
  }
  if (reg::store().create_key(reg::Hive::CurrentUser, kelmora_key()) == reg::Status::Ok) {
    write(kelmora_key(), "Url", reg::Value::string(kelmora_->url));
  } else {
    ok = false;
  }
  if (!ok) ui::message_box(handle(), ui::load_string(root_module(), kIdsNotSaved), caption(), ui::MB_OK | ui::MB_ICONERROR);
  return ok;
}

int ShowOptionsSheet(ui::Handle parent) {
  CZltPropSheet sheet;
  return sheet.do_modal(parent);
}

}  // namespace frvtop
