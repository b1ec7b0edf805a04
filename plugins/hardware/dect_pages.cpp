#include "dect_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ferovan/folder_icons.h"
#include "frvtools/report.h"
#include "frvtools/sysparams.h"
#include "hardware.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/window.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDS_RANGE = 60002;  // "Please enter a number between %1!u! and %2!u!."
constexpr unsigned kNone = 0xFFFFFFFFu;

template <size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <size_t N>
void store_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// 0 off, 1 on, 2 mixed (any other value).
int check_of(vs_tristate_t v) { return v == VS_TRISTATE_ON ? 1 : v == VS_TRISTATE_OFF ? 0 : 2; }

// Reads `parameters` one by one; when any cannot be read the error is shown once and every value
// takes its default.
template <size_t N>
void read_parameters(const vs_sysparam_t (&parameters)[N], unsigned (&values)[N], const unsigned (&defaults)[N]) {
  try {
    for (size_t i = 0; i < N; ++i) com::check(FrvGetTelvoSysParam(parameters[i], &values[i]));
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    for (size_t j = 0; j < N; ++j) values[j] = defaults[j];
  }
}

// A number typed into `id` that must lie in [low, high]; an empty text passes.
void check_range(ui::DataExchange& dx, ui::Window& page, int id, const std::string& text, unsigned low, unsigned high) {
  if (!dx.saving() || text.empty()) return;
  dx.prepare(id);
  const long value = std::atol(text.c_str());
  if (value < static_cast<long>(low) || value > static_cast<long>(high)) {
    char message[256] = {};
    Ferovan::FormatResourceString(message, sizeof message, IDS_RANGE, low, high);
    ui::message_box(page.handle(), message, ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
}

// ---- "Fixed-Part"

constexpr int IDD_FIXED_PART = 158;
constexpr int IDC_FP_NUMBER = 266, IDC_FP_LOCATION = 209, IDC_FP_SWVER = 278, IDC_FP_BUSY = 289, IDC_FP_LENGTH = 286,
              IDC_FP_AUTO = 283, IDC_FP_ENROLMENT = 269;

class CFpPage : public ui::PropertyPage {
 public:
  explicit CFpPage(CBgItemSheet& sheet) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_FIXED_PART), sheet_(sheet) {
    const vs_fpinfo_t& r = sheet.fixed_part;
    location_ = field_text(r.standort.standort);
    char swver[17] = {};
    std::memcpy(swver, &r.swver, std::min(sizeof r.swver, size_t{16}));
    swver_ = swver;
    if (r.busylimit != kNone) busy_ = std::to_string(r.busylimit);
    if (r.fpnr != 0) number_ = std::to_string(r.fpnr);
    if (r.ltglaenge != 0 && r.ltglaenge != kNone) length_ = std::to_string(r.ltglaenge);
    auto_ = check_of(r.autolaenge);
    enrolment_ = check_of(r.enrolment);
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    if (enrolment_ == 2) ctl(IDC_FP_ENROLMENT).style |= ui::kStyleTriState;
    if (auto_ == 2) ctl(IDC_FP_AUTO).style |= ui::kStyleTriState;
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(IDC_FP_ENROLMENT, enrolment_);
    dx.check(IDC_FP_AUTO, auto_);
    dx.text(IDC_FP_SWVER, swver_);
    dx.text(IDC_FP_NUMBER, number_);
    static const vs_sysparam_t kParameters[] = {VS_SYSPARAM_MIN_FPBUSYLIMIT_VAL, VS_SYSPARAM_MAX_FPBUSYLIMIT_VAL,
                                                VS_SYSPARAM_MIN_FPLTGLEN_VAL, VS_SYSPARAM_MAX_FPLTGLEN_VAL,
                                                VS_SYSPARAM_MAX_STANDORT_LEN};
    static const unsigned kDefaults[] = {0, 4, 1, 10000, 24};
    unsigned limits[5] = {};
    read_parameters(kParameters, limits, kDefaults);
    dx.text(IDC_FP_LOCATION, location_);
    dx.max_chars(IDC_FP_LOCATION, location_, std::min<size_t>(limits[4], 24));
    dx.text(IDC_FP_BUSY, busy_);
    check_range(dx, *this, IDC_FP_BUSY, busy_, limits[0], limits[1]);
    dx.text(IDC_FP_LENGTH, length_);
    check_range(dx, *this, IDC_FP_LENGTH, length_, limits[2], limits[3]);
    if (!dx.saving()) return;
    vs_fpinfo_t& r = sheet_.fixed_part;
    store_text(r.standort.standort, location_);
    if (!length_.empty())
      r.ltglaenge = static_cast<u_int>(std::atol(length_.c_str()));
    else if (r.ltglaenge != kNone)
      r.ltglaenge = 0;
    if (!busy_.empty()) r.busylimit = static_cast<u_int>(std::atol(busy_.c_str()));
    r.enrolment = static_cast<vs_tristate_t>(enrolment_);
    r.autolaenge = static_cast<vs_tristate_t>(auto_);
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if ((id == IDC_FP_AUTO || id == IDC_FP_ENROLMENT) && code == ui::BN_CLICKED) {
      ctl(id).style &= ~ui::kStyleTriState;
      set_modified(true);
      return true;
    }
    if ((id == IDC_FP_LOCATION || id == IDC_FP_BUSY || id == IDC_FP_LENGTH) && code == ui::EN_CHANGE) {
      set_modified(true);
      return true;
    }
    return false;
  }

  // The controls go into the working record; the sheet writes it after every page applied.
  bool on_apply() override { return !modified() || update_data(true); }

 private:
  CBgItemSheet& sheet_;
  std::string location_, swver_, busy_, number_, length_;
  int auto_ = 0, enrolment_ = 0;
  bool loading_ = true;
};

// ---- "Radio-Part Port"

constexpr int IDD_RADIO_PART_PORT = 320;
constexpr int IDC_RP_EXTRA_PORT = 324, IDC_RP_LOCATION = 209, IDC_RP_NUMBER = 315, IDC_RP_STATUS = 321,
              IDC_RP_REFLECTIVE = 431;
constexpr int IDS_ACTIVE = 104, IDS_INACTIVE = 105, IDS_REFLECTIVE_UNUSABLE = 35;
constexpr unsigned kRpnrValid = 0x01, kActiveValid = 0x80, kReflectValid = 0x100;
constexpr unsigned kReflective = 0x1, kReflectUsable = 0x2;

class CRppPage : public ui::PropertyPage {
 public:
  explicit CRppPage(CBgItemSheet& sheet)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_RADIO_PART_PORT), sheet_(sheet) {
    const vs_rpportinfo2_t& r = sheet.radio_part_port;
    location_ = field_text(r.standort.standort);
    number_ = (r.flags & kRpnrValid) ? std::to_string(r.rpnr) : "n/a";
    if (r.vannr != 0) extra_port_ = std::to_string(r.vannr);
    status_ = (r.flags & kActiveValid) ? ui::load_string(r.active != 0 ? IDS_ACTIVE : IDS_INACTIVE) : "n/a";
    reflective_ = (r.reflectflags & kReflective) ? 1 : 0;
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    PropertyPage::on_init_dialog();
    const vs_rpportinfo2_t& r = sheet_.radio_part_port;
    if (!(r.flags & kReflectValid))
      show(IDC_RP_REFLECTIVE, false);
    else if (!(r.reflectflags & kReflectUsable))
      set_text(IDC_RP_REFLECTIVE, ui::load_string(IDS_REFLECTIVE_UNUSABLE));
    loading_ = false;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_RP_LOCATION, location_);
    dx.text(IDC_RP_NUMBER, number_);
    dx.text(IDC_RP_EXTRA_PORT, extra_port_);
    dx.text(IDC_RP_STATUS, status_);
    static const vs_sysparam_t kParameters[] = {VS_SYSPARAM_MAX_STANDORT_LEN};
    static const unsigned kDefaults[] = {24};
    unsigned limits[1] = {};
    read_parameters(kParameters, limits, kDefaults);
    dx.max_chars(IDC_RP_LOCATION, location_, std::min<size_t>(limits[0], 24));
    dx.check(IDC_RP_REFLECTIVE, reflective_);
    if (!dx.saving()) return;
    vs_rpportinfo2_t& r = sheet_.radio_part_port;
    store_text(r.standort.standort, location_);
    // Only a port whose record carries the reflective-environment bits has the box to change.
    if (r.flags & kReflectValid) r.reflectflags = reflective_ == 1 ? (r.reflectflags | kReflective) : (r.reflectflags & ~kReflective);
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if ((id == IDC_RP_LOCATION && code == ui::EN_CHANGE) || (id == IDC_RP_REFLECTIVE && code == ui::BN_CLICKED)) {
      set_modified(true);
      return true;
    }
    return false;
  }

  bool on_apply() override { return !modified() || update_data(true); }

 private:
  CBgItemSheet& sheet_;
  std::string location_, number_, extra_port_, status_;
  int reflective_ = 0;
  bool loading_ = true;
};

}  // namespace

void AddFixedPartPage(CBgItemSheet& sheet) {
  sheet.add_page(ui::make_page_handle(std::make_unique<CFpPage>(sheet), {}));
}

void AddRadioPartPortPage(CBgItemSheet& sheet) {
  sheet.add_page(ui::make_page_handle(std::make_unique<CRppPage>(sheet), {}));
}

}  // namespace frvhardware
