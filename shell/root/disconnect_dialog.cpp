// The disconnect dialog (template 261) and its COM class.
#include "frvtop/disconnect_dialog.h"
#include "frvtop/module.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <mutex>

#include "ferovan/manage_system.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/error.h"
#include "frvtools/options.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtop_res.h"
#include "platform/registry/registry.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
namespace reg = platform::registry;
using namespace platform::com;

namespace {

constexpr int kTemplate = 261;
constexpr int kIdName = 224, kIdNotice = 245, kIdPurpose = 256, kIdSave = 227;
constexpr int kLogControls[] = {268, 265, 224, 266, 256, 267, 245};
constexpr int kIdsReset = 148, kIdsNameTooLong = 2611, kIdsNoticeTooLong = 2612;
// The record's text fields keep their terminating zero.
constexpr size_t kNameBytes = sizeof(vs_username_t::username) - 1;
constexpr size_t kNoticeBytes = sizeof(vs_maintenanceloginfo_t::notice) - 1;
// Causes in the order the box gets them; cause 0 is selected.
constexpr vs_maintenancecause_t kCauses[] = {vs_maintenancecause_t(1), vs_maintenancecause_t(0), vs_maintenancecause_t(4),
                                             vs_maintenancecause_t(5), vs_maintenancecause_t(3), vs_maintenancecause_t(2)};

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }

void copy_field(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string user_name() {
  std::array<char, 1024> buffer{};
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return {};
}

std::string computer_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string login_key() {
  FrvRegistryKey key;
  return SUCCEEDED(FrvOpenRegistry(KEY_READ, &key)) ? key.path + "\\Login" : std::string();
}

class DisconnectDialog : public ui::Dialog {
 public:
  DisconnectDialog(systems::ISystem* system, bool saveAllowed, bool resetCaption, bool saveDefault)
      : ui::Dialog(root_module(), kTemplate),
        system_(system),
        save_allowed_(saveAllowed),
        reset_caption_(resetCaption),
        save_(saveDefault) {}
  bool saved() const { return save_; }

 protected:
  bool on_init_dialog() override {
    ui::Dialog::on_init_dialog();
    if (system_) version_ = frvtools::telvo_version();
    if (logging()) {
      if (auto name = reg::get_string(reg::Hive::CurrentUser, login_key(), "UserFullName"))
        set_text(kIdName, name->substr(0, 200));
      limit_text(kIdName, kNameBytes);
      limit_text(kIdNotice, kNoticeBytes);
      char text[256];
      for (vs_maintenancecause_t cause : kCauses) {
        FrvGetStringFromMaintenanceCause(text, sizeof text, cause);
        int index = ctl(kIdPurpose).add_string(text);
        if (cause == 0) set_cur_sel(kIdPurpose, index);
      }
    } else {
      for (int id : kLogControls) enable(id, false);
    }
    set_check(kIdSave, save_ ? 1 : 0);
    if (!save_allowed_) enable(kIdSave, false);
    if (reset_caption_) set_text(ui::IDOK, ui::load_string(root_module(), kIdsReset));
    return true;
  }

  void on_ok() override {
    std::string name, notice;
    if (logging()) {
      // The limits hold for the record's bytes in the system's code page, not for the characters typed.
      auto checked = [&](int id, size_t limit, int message, std::string& out) {
        auto text = frvtop::utf8_to_cp1252(this->text(id));
        if (text && text->size() <= limit) {
          out = *text;
          return true;
        }
        ui::message_box(handle(), ui::load_string(root_module(), message), title(), ui::MB_OK | ui::MB_ICONWARNING);
        set_focus(id);
        return false;
      };
      if (!checked(kIdName, kNameBytes, kIdsNameTooLong, name) ||
          !checked(kIdNotice, kNoticeBytes, kIdsNoticeTooLong, notice))
        return;
    }
    save_ = check_state(kIdSave) == 1;
    if (logging()) write_log(name, notice);
    end_dialog(ui::IDOK);
  }

 private:
  bool logging() const { return system_ && version_ > 9; }

  // Best effort: a failure is shown and the disconnect goes on.
  void write_log(const std::string& name, const std::string& notice) {
    FrvSystemToken token = 0;
    bool pushed = SUCCEEDED(FrvPushSystem(system_, &token));
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo10::iid);
      auto telvo10 = session.as<telvo::ITelvo10>();
      vs_maintenanceloginfo_t record{};
      int selected = cur_sel(kIdPurpose);
      std::string purpose = selected >= 0 ? ctl(kIdPurpose).items[selected].text : std::string();
      record.cause = FrvGetMaintenanceCauseFromString(purpose.c_str());
      copy_field(record.notice, sizeof record.notice, notice);
      copy_field(record.clientuserinfo.username.username, sizeof record.clientuserinfo.username.username, user_name());
      copy_field(record.clientuserinfo.computername.computername, sizeof record.clientuserinfo.computername.computername,
                 computer_name());
      copy_field(record.userdisplayname.username, sizeof record.userdisplayname.username, name);
      record.date = static_cast<uint32_t>(std::time(nullptr));
      vs_maintenanceloginfo_t* result = nullptr;
      HRESULT hr = telvo10->maintenancelog_create(&record, &result);
      CoTaskMemFree(result);
      if (FAILED(hr)) throw FrvComError::from_thread(hr);
      FrvRegistryKey key;
      if (SUCCEEDED(FrvOpenRegistry(KEY_WRITE, &key))) {
        reg::store().create_key(key.hive, key.path + "\\Login");
        reg::store().set_value(key.hive, key.path + "\\Login", "UserFullName",
                               reg::Value::string(this->text(kIdName)));
      }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
    } catch (int) {
      FrvReportError(0, ComError(E_FAIL));
    }
    if (pushed) FrvPopSystem(token);
  }

  systems::ISystem* system_;
  bool save_allowed_, reset_caption_;
  bool save_;
  ULONG version_ = 0;
};

class CFrvDisconnectDialog : public ComObject<CFrvDisconnectDialog, IFrvDisconnectDialog>, public CFrvManageSystem {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IFrvDisconnectDialog>(this)}, riid, ppv); }

  HRESULT DoModal(ui::Handle parent) override { return DoModalEx(parent, GetSystem(), true, false, 2); }

  HRESULT DoModalEx(ui::Handle parent, systems::ISystem* system, bool saveAllowed, bool resetCaption, int save) override {
    CallScope scope(*this);
    bool initial = save == 1;
    if (save != 0 && save != 1) {
      CFrvOptions options;
      initial = FAILED(FrvGetOptions(&options)) || options.bSaveSystemData;
    }
    FrvSystemToken token = 0;
    bool pushed = system && SUCCEEDED(FrvPushSystem(system, &token));
    HRESULT result = E_FAIL;
    try {
      DisconnectDialog dialog(system, saveAllowed, resetCaption, initial);
      int code = dialog.do_modal(parent);
      if (code == ui::IDOK || code == ui::IDCANCEL) {
        save_checked_ = dialog.saved();
        result = code == ui::IDOK ? S_OK : S_FALSE;
      }
    } catch (const std::exception&) {
      result = E_FAIL;
    }
    if (pushed) FrvPopSystem(token);
    return result;
  }

  HRESULT GetSaveData() override { return save_checked_ ? S_OK : S_FALSE; }

 private:
  bool save_checked_ = false;
};

HRESULT create_disconnect_dialog(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* object = new CFrvDisconnectDialog;
  object->AddRef();
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace

namespace frvtop {
HRESULT CreateDisconnectDialog(IUnknown* outer, REFIID riid, void** ppv) {
  return create_disconnect_dialog(outer, riid, ppv);
}
}  // namespace frvtop

namespace frvtop {

std::optional<std::string> utf8_to_cp1252(std::string_view text) { return platform::com::utf8_to_cp1252(text); }

}  // namespace frvtop
