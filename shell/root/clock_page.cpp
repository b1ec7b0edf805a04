// The clock page of the system sheet: the telephone system's clock as a running local time, its
// time zone and the Internet time server. Systems of interface version 13 and later keep UTC,
// the zone and the server in one record; older ones keep local time as a bare value, shown with
// the PC's zone.
#include <cstdio>
#include <ctime>
#include <string>

#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/telvo13.h"
#include "frvtop/system_sheet.h"
#include "frvtop/time_zones.h"
#include "frvtop_res.h"
#include "ui/clock.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;
using frvtop::check_call;
using frvtop::PageSession;
using telvo::vs_timeinfo_t;

namespace {

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }

constexpr uint32_t help_id(uint32_t control) { return 0x80000000u + (232u << 16) + control; }
constexpr std::pair<uint32_t, uint32_t> kClockHelp[] = {
    {208, help_id(208)}, {212, help_id(212)}, {210, help_id(210)}, {0, 0}};

constexpr int kIdTime = 212, kIdDate = 208, kIdZoneLabel = 275, kIdZone = 272, kIdTakePc = 210, kIdSync = 270,
              kIdServerLabel = 271, kIdServer = 245, kIdTest = 213, kIdUpdate = 211, kIdLastLabel = 273,
              kIdLast = 262, kIdNextLabel = 274, kIdNext = 263;
constexpr unsigned kTimer = 314;
constexpr int kIdsNoDns = 150, kIdsNoNtp = 151, kIdsContacted = 163;
constexpr size_t kServerBytes = sizeof(vs_timeinfo_t::servername);

template <class T>
struct Result {
  T* p = nullptr;
  ~Result() { CoTaskMemFree(p); }
  T** put() { return &p; }
};

class ClockPage : public CMyPropertyPage {
 public:
  ClockPage() : CMyPropertyPage(232, "RtcPage.txt", kClockHelp) {}

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    zones_ = frvtop::load_time_zones();
    int zone_index = -1;
    try {
      version_ = frvtools::telvo_version();
      PageSession session;
      auto telvo13 = session.query<telvo::ITelvo13>();
      has13_ = static_cast<bool>(telvo13);
      if (telvo13) {
        Result<vs_timeinfo_t> info;
        check_call(telvo13->timeinfo_get(info.put()));
        if (!info.p) throw ComError(E_POINTER);
        record_ = *info.p;
        zone_index = frvtop::find_zone_entry(zones_, record_.timezone);
        sync_ = record_.timeserver != 0 ? 1 : 0;
        server_ = frvtop::field_text(record_.servername, kServerBytes);
      } else {
        auto pc = frvtop::pc_time_zone();
        for (size_t i = 0; pc && !pc->key.empty() && i < zones_.size(); ++i) {
          if (zones_[i].key == pc->key) {
            zone_index = static_cast<int>(i);
            break;
          }
        }
        if (zone_index >= 0)
          record_.timezone = zones_[static_cast<size_t>(zone_index)].zone;
        else if (pc)
          record_.timezone = pc->zone;
        Result<unsigned int> clock;
        check_call(session.telvo()->time_get(clock.put()));
        if (!clock.p) throw ComError(E_POINTER);
        record_.time = static_cast<uint32_t>(frvtop::local_to_utc(*clock.p, record_.timezone));
      }
    } catch (const ComError& e) {
      ReportError(e);
      loading_ = false;
      return true;
    }
    read_at_ = now();
    CMyPropertyPage::on_init_dialog();
    ui::Control& list = ctl(kIdZone);
    for (size_t i = 0; i < zones_.size(); ++i) list.add_string(zones_[i].display, i);
    if (zone_index >= 0) {
      const std::string& shown = zones_[static_cast<size_t>(zone_index)].display;
      for (size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i].text == shown) set_cur_sel(kIdZone, static_cast<int>(i));
      }
    }
    if (version_ < 13) {
      for (int id : {kIdSync, kIdZoneLabel, kIdZone, kIdServerLabel, kIdServer, kIdUpdate, kIdLastLabel, kIdLast,
                     kIdNextLabel, kIdNext, kIdTest})
        show(id, false);
    } else {
      update_states();
    }
    refresh(true, true);
    loading_ = false;
    return true;
  }

  bool on_set_active() override {
    refresh(true, true);
    ui::clock().set_timer(*this, kTimer, 1000);
    return CMyPropertyPage::on_set_active();
  }
  bool on_kill_active() override {
    ui::clock().kill_timer(*this, kTimer);
    return CMyPropertyPage::on_kill_active();
  }
  void on_timer(unsigned id) override {
    if (id == kTimer) refresh(true, true);
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (n.code != ui::DTN_DATETIMECHANGE || (id != kIdDate && id != kIdTime)) return 0;
    record_.time = static_cast<uint32_t>(frvtop::local_to_utc(ctl(id).datetime, record_.timezone));
    read_at_ = now();
    mark();
    refresh(id == kIdTime, id == kIdDate);
    return 0;
  }

  bool on_command(int id, unsigned code) override {
    if (id == kIdZone && code == ui::CBN_SELCHANGE) {
      const int sel = cur_sel(kIdZone);
      if (sel >= 0) {
        const size_t index = ctl(kIdZone).items[static_cast<size_t>(sel)].data;
        if (index < zones_.size()) record_.timezone = zones_[index].zone;
      }
      mark();
      refresh(true, true);
      return true;
    }
    if (code == ui::BN_CLICKED && id == kIdTakePc) {
      record_.time = static_cast<uint32_t>(now());
      read_at_ = now();
      mark();
      refresh(true, true);
      return true;
    }
    if ((id == kIdSync && code == ui::BN_CLICKED) || (id == kIdServer && code == ui::EN_CHANGE)) {
      if (loading_) return true;
      update_states();
      mark();
      return true;
    }
    if (code == ui::BN_CLICKED && id == kIdTest) {
      ui::WaitCursor wait;
      if (validate_now())
        ui::message_box(handle(), ui::load_string(root_module(), kIdsContacted), caption(),
                        ui::MB_OK | ui::MB_ICONINFORMATION);
      return true;
    }
    if (code == ui::BN_CLICKED && id == kIdUpdate) {
      if (!validate_now()) return true;
      try {
        PageSession session;
        write(session);
      } catch (const ComError& e) {
        FrvReportError(0, e);
      }
      return true;
    }
    return false;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(kIdSync, sync_);
    dx.text(kIdServer, server_);
    if (!dx.saving()) return;
    record_.time = static_cast<uint32_t>(frvtop::local_to_utc(ctl(kIdDate).datetime, record_.timezone));
    read_at_ = now();
    record_.timeserver = sync_ == 1 ? 1 : 0;
    frvtop::copy_field(record_.servername, kServerBytes, server_);
    if (version_ < 13) return;
    unsigned int result = 0;
    try {
      PageSession session;
      auto telvo13 = session.query<telvo::ITelvo13>();
      if (!telvo13) throw ComError(E_NOINTERFACE);
      Result<unsigned int> answer;
      check_call(telvo13->timeinfo_check(test_now_ ? 1 : 0, &record_, answer.put()));
      result = answer.p ? *answer.p : 0;
    } catch (const ComError& e) {
      FrvReportError(0, e);
      dx.fail();
    }
    if (result == 0) return;
    std::string text;
    if (result & 1) {
      text = ui::load_string(root_module(), kIdsNoDns);
    } else if (result & 2) {
      text = ui::load_string(root_module(), kIdsNoNtp);
    } else {
      char defect[96];
      std::snprintf(defect, sizeof defect, "KFGR defect: vs_timeinfo_check returned an invalid result: 0x%x", result);
      text = defect;
    }
    ui::message_box(handle(), text, caption(), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }

  bool on_apply() override {
    if (!changed_) return true;
    try {
      PageSession session;
      write(session);
    } catch (const ComError& e) {
      ReportError(e);
      return false;  // stays modified
    }
    return true;
  }

 private:
  int64_t now() const { return ui::clock().wall_time(); }

  void mark() {
    if (loading_) return;
    changed_ = true;
    set_modified(true);
  }

  // Writes the record (or the local clock value before version 13) and takes the system's back.
  void write(PageSession& session) {
    auto telvo13 = session.query<telvo::ITelvo13>();
    if (telvo13) {
      Result<vs_timeinfo_t> stored;
      check_call(telvo13->timeinfo_set(1, &record_, stored.put()));
      if (stored.p) record_ = *stored.p;
    } else {
      unsigned int local = static_cast<unsigned int>(frvtop::utc_to_local(record_.time, record_.timezone));
      check_call(session.telvo()->time_set(&local));
    }
    read_at_ = now();
    set_modified(false);
    changed_ = false;
    refresh(true, true);
  }

  bool validate_now() {
    test_now_ = true;
    const bool ok = update_data(true);
    test_now_ = false;
    return ok;
  }

  void update_states() {
    const bool sync = check_state(kIdSync) == 1;
    const bool server = !text(kIdServer).empty();
    for (int id : {kIdServerLabel, kIdServer, kIdLastLabel, kIdLast, kIdNextLabel, kIdNext}) enable(id, sync);
    enable(kIdTest, sync && server);
    enable(kIdUpdate, sync && server);
    enable(kIdTakePc, !sync);
  }

  void refresh(bool time, bool date) {
    if (!is_created()) return;
    const int64_t local = frvtop::utc_to_local(int64_t{record_.time} + (now() - read_at_), record_.timezone);
    if (time) set_datetime(kIdTime, local);
    if (date) set_datetime(kIdDate, local);
    auto show_sync = [&](uint32_t when, int id) {
      if (when == 0) return;
      const time_t shown = static_cast<time_t>(frvtop::utc_to_local(when, record_.timezone));
      std::tm parts{};
      char text[128] = {};
      if (!gmtime_r(&shown, &parts) || std::strftime(text, sizeof text, "%c", &parts) == 0) text[0] = 0;
      set_text(id, text);
    };
    show_sync(record_.lastsync, kIdLast);
    show_sync(record_.nextsync, kIdNext);
  }

  vs_timeinfo_t record_{};
  int64_t read_at_ = 0;
  bool changed_ = false, test_now_ = false, loading_ = false, has13_ = false;
  ULONG version_ = 0;
  std::vector<frvtop::TimeZoneEntry> zones_;
  int sync_ = 0;
  std::string server_;
};

}  // namespace

namespace frvtop {
std::unique_ptr<CMyPropertyPage> make_clock_page() { return std::make_unique<ClockPage>(); }
}  // namespace frvtop
