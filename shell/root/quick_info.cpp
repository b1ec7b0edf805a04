// The quick-info dialog (template 260).
#include "frvtop/quick_info.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtop_res.h"
#include "signon/interfaces.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;
using systems::ISystem;

namespace frvtop {
namespace {

constexpr int kTemplate = 260;
constexpr int kIdLines[] = {252, 253, 254, 255};
constexpr int kIdLastLogged = 208, kIdNameLabel = 265, kIdName = 224, kIdPurposeLabel = 266, kIdPurpose = 256;
constexpr int kIdSystemInfo = 257, kIdUptime = 258, kIdResetLabel = 281, kIdReset = 209, kIdFlashBar = 251,
              kIdFlashText = 259;
constexpr int kIdsFailedModules = 139, kIdsFailedModule = 140, kIdsReadOnly = 142, kIdsPassive = 143, kIdsActive = 144, kIdsNone = 145,
              kIdsNoMaintenance = 146, kIdsFlash = 149;

ui::ResourceRef own_module() { return ui::ResourceRef{&frvtop_resources()}; }

std::string format(const std::string& pattern, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), args...);
  return buffer;
}

class QuickInfoDialog : public ui::Dialog {
 public:
  explicit QuickInfoDialog(ISystem* system) : ui::Dialog(own_module(), kTemplate), system_(system) {
    system->AddRef();
    read_ = Read();
  }
  // What reading the system's quick info gave: a failure has been told, and no dialog of
  // nothing is shown for it.
  HRESULT read_result() const { return read_; }
  ~QuickInfoDialog() override { system_->Release(); }

 protected:
  bool on_init_dialog() override {
    ui::Dialog::on_init_dialog();
    const vs_quickinfo_t& q = record_.quickinfo2.quickinfo;

    std::vector<std::string> lines = QuickInfoMaintenanceLines(q.systemrestrictions, q.failedmodules);
    for (size_t i = 0; i < std::size(kIdLines); ++i) set_text(kIdLines[i], i < lines.size() ? lines[i] : "");

    const vs_maintenanceloginfo_t& last = q.lastmaintenanceloginfo;
    if (last.date == 0xFFFFFFFF) {
      set_text(kIdLastLogged, ui::load_string(own_module(), kIdsNoMaintenance));
      for (int id : {kIdNameLabel, kIdName, kIdPurposeLabel, kIdPurpose}) enable(id, false);
    } else {
      set_text(kIdLastLogged, frvtools::LocalLongDate(last.date));
    }
    char cause[200] = {};
    FrvGetStringFromMaintenanceCause(cause, sizeof cause, last.cause);
    set_text(kIdPurpose, cause);
    set_text(kIdName, std::string(last.userdisplayname.username,
                                  strnlen(last.userdisplayname.username, sizeof last.userdisplayname.username)));

    set_text(kIdUptime, QuickInfoUptime(q.uptime));

    const uint32_t reset = record_.quickinfo2.resettime;
    if (reset != 0 && reset != 0xFFFFFFFF && now_ < reset) {
      char text[200] = {};
      FrvGetStringFromTimet2(text, sizeof text, reset, false, false, false);
      set_text(kIdReset, text);
    } else if (version_ < 13) {
      show(kIdResetLabel, false);
      show(kIdReset, false);
    } else {
      set_text(kIdReset, "-");
    }

    set_text(kIdSystemInfo, SystemInfoText());

    const double cap = q.flashcardcap, used = q.flashcardused;
    if (q.flashcardcap != 0 && q.flashcardcap >= q.flashcardused)
      set_text(kIdFlashText, format(ui::load_string(own_module(), kIdsFlash), static_cast<unsigned>((cap - used) / 1000000),
                                    static_cast<unsigned>(cap / 1000000),
                                    static_cast<unsigned>((cap - used) / cap * 100)));
    else
      set_text(kIdFlashText, "");
    set_range(kIdFlashBar, 0, 100);
    set_step(kIdFlashBar, 1);
    if (q.flashcardcap != 0) set_pos(kIdFlashBar, static_cast<int>(used / cap * 100));
    return true;
  }

 private:
  // Everything is read once, here; a failure is reported and leaves the zero-filled record.
  HRESULT Read() {
    version_ = frvtools::telvo_version();
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo10::iid);
      auto telvo10 = session.as<telvo::ITelvo10>();
      auto telvo13 = session.as<telvo::ITelvo13>();
      auto telvo15 = session.as<telvo::ITelvo15>();
      if (telvo15) {
        telvo::vs_quickinfo3_t* q = nullptr;
        HRESULT hr = telvo15->quickinfo3_get(&q);
        if (FAILED(hr)) throw FrvComError::from_thread(hr);
        if (q) std::memcpy(&record_, q, sizeof(telvo::vs_quickinfo3_t));
        CoTaskMemFree(q);
        ReadTime(telvo15.get());
      } else if (telvo13) {
        telvo::vs_quickinfo2_t* q = nullptr;
        HRESULT hr = telvo13->quickinfo2_get(&q);
        if (FAILED(hr)) throw FrvComError::from_thread(hr);
        if (q) std::memcpy(&record_, q, sizeof(telvo::vs_quickinfo2_t));
        CoTaskMemFree(q);
        ReadTime(telvo13.get());
      } else {
        vs_quickinfo_t* q = nullptr;
        HRESULT hr = telvo10->quickinfo_get(&q);
        if (FAILED(hr)) throw FrvComError::from_thread(hr);
        if (q) std::memcpy(&record_, q, sizeof(vs_quickinfo_t));
        CoTaskMemFree(q);
      }
      session.end();
      return S_OK;
    } catch (const ComError& e) {
      record_ = {};
      FrvReportError(0, e);
      return FAILED(e.error()) ? e.error() : E_FAIL;
    }
  }

  void ReadTime(telvo::ITelvo* telvo) {
    unsigned int* time = nullptr;
    HRESULT hr = telvo->time_get(&time);
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    if (time) now_ = *time;
    CoTaskMemFree(time);
  }

  // "_OZK" and the firmware release of the login reply; empty when it cannot be read.
  std::string SystemInfoText() {
    ComPtr<IUnknown> object;
    if (FAILED(system_->GetConnectionObject(1, 0, object.put())) || !object) return {};
    auto connection = object.as<signon::IConnection>();
    signon::ConnectionDetails details{};
    if (!connection || FAILED(connection->GetConnectionInfo(&details))) return {};
    return format("_OZK%u%u%02u", details.dwReleaseMajor, details.dwReleaseMinor, details.dwReleaseBuild);
  }

  ISystem* system_;
  HRESULT read_ = S_OK;
  telvo::vs_quickinfo3_t record_{};
  uint32_t now_ = 0;
  ULONG version_ = 0;
};

}  // namespace

std::vector<std::string> QuickInfoMaintenanceLines(uint32_t restrictions, uint32_t failed_modules) {
  std::vector<std::string> lines;
  if (restrictions & 4) lines.push_back(ui::load_string(own_module(), kIdsActive));
  if (restrictions & 2) lines.push_back(ui::load_string(own_module(), kIdsPassive));
  if (failed_modules != 0)
    lines.push_back(
        format(ui::load_string(own_module(), failed_modules == 1 ? kIdsFailedModule : kIdsFailedModules), failed_modules));
  if (restrictions & 1) lines.push_back(ui::load_string(own_module(), kIdsReadOnly));
  if (lines.empty()) lines.push_back(ui::load_string(own_module(), kIdsNone));
  return lines;
}

std::string QuickInfoUptime(uint32_t seconds) {
  return format("%u / %02u / %02u", seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60);
}

HRESULT ShowQuickInfo(platform::shell::HWND owner, ISystem* system) {
  if (!system) return E_POINTER;
  FrvSystemToken token = 0;
  bool pushed = SUCCEEDED(FrvPushSystem(system, &token));
  HRESULT result = S_OK;
  try {
    QuickInfoDialog dialog(system);
    result = dialog.read_result();
    if (SUCCEEDED(result)) dialog.do_modal(owner);
  } catch (const std::exception&) {
    result = E_FAIL;
  }
  if (pushed) FrvPopSystem(token);
  return result;
}

}  // namespace frvtop
