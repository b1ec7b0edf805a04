#include "pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "ferovan/folder_icons.h"
#include "ferovan/record_sheet.h"
#include "folders.h"
#include "frvtools/addresses.h"
#include "frvtools/combo.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "platform/shell/constants.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvwakeup {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_OK;
using frvifpar::Record;
using frvtools::check_call;
using namespace telvo;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string load(int id) { return ui::load_string(own(), id); }

template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// The selected text of a list; "" when nothing is selected.
std::string Selected(const ui::Window& w, int id) {
  const int index = w.cur_sel(id);
  const auto& items = w.ctl(id).items;
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].text : "";
}

// Selects the first entry beginning with `text` (nothing when none does) and shows `text`.
void SelectPrefix(ui::Window& w, int id, const std::string& text) {
  w.set_cur_sel(id, w.ctl(id).find_string(text));
  w.set_text(id, text);
}

void DropRows(ui::Window& w, int id, int rows) { w.ctl(id).drop_rows = rows; }

// The types under which `number` (its first 4 characters) is in use, for the types in `mask`.
unsigned NumberTypes(const std::string& number, unsigned mask) {
  vs_rnrtyp_get_arg_t arg{};
  std::memcpy(arg.tlnrnr.tlnrnr, number.data(), std::min<size_t>(number.size(), 4));
  arg.rnrtypmask = mask;
  return FrvRnrTypGet(arg);
}

// The terminal of `number` when it is a terminal number (bit 0x20); throws the ComError.
std::optional<vs_eginfo_t> TerminalOf(const std::string& number) {
  if (!(NumberTypes(number, 0x20) & 0x20)) return std::nullopt;
  frvtools::TelvoSession session;
  vs_tlnrnr_t rnr{};
  std::memcpy(rnr.tlnrnr, number.data(), std::min<size_t>(number.size(), 4));
  frvtools::TaskBlock<vs_eginfo_t> eg;
  check_call(session.telvo()->eginfo_find(&rnr, eg.out()));
  return eg.get();
}

// A whole number in [lo, hi] typed in `id`, or the range message and a failed exchange.
int ExchangeRange(ui::DataExchange& dx, int id, int lo, int hi) {
  dx.prepare(id);
  const std::string text = dx.window().text(id);
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  const int value = digits ? std::atoi(text.c_str()) : 0;
  if (!digits || value < lo || value > hi) {
    ui::message_box(dx.window().handle(), Format(IDS_RANGE, lo, hi), load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
  return value;
}

std::string FirstFour(const std::string& text) { return text.substr(0, std::min<size_t>(text.size(), 4)); }

// ---- the settings sheet

// The record the folder holds is the binding's read copy.
struct HeldSettings {
  bool operator()(const Settings& held, Settings& read) const {
    read = held;
    return true;
  }
};

// Writes the record when a page changed it; a failure is shown.
struct WriteChangedSettings {
  bool operator()(const Settings& read, const Settings& edited) const {
    ui::WaitCursor wait;
    try {
      const com::ULONG v = frvtools::telvo_version();
      return Ferovan::write_if_changed(read, edited, [&] {
        WriteSettings(v, edited);
        return true;
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }
};

using SettingsBinding = vspi::VspiImpl<Settings, Settings, HeldSettings, WriteChangedSettings, HeldSettings>;

// OK and Apply: the record is written when a page changed it. A failed write keeps the read
// copy, the sheet open and the pages modified, so the next OK or Apply writes again.
class CWeckenSheet final : public Ferovan::RecordSheet<SettingsBinding> {
 public:
  CWeckenSheet(SettingsBinding& binding, com::ULONG version)
      : RecordSheet(load(IDS_SHEET).substr(0, 49), binding), version(version) {}

  com::ULONG version;
};

class WakePage : public ui::PropertyPage {
 public:
  WakePage(CWeckenSheet& sheet, int id) : PropertyPage(own(), id), sheet_(sheet), r_(*sheet.binding().Get(false)) {}

 protected:
  void Header() { set_icon(IDC_HEADER_ICON, own(), IDI_FOLDER_OPEN); }
  CWeckenSheet& sheet_;
  Settings r_;
  bool ready_ = false;
};

// Fills a file box: an empty entry, then the stored name offline or the G.726 files of
// `directory` online (a listing error is traced).
void FillFiles(ui::Window& w, int id, const std::string& stored, const std::string& directory) {
  ui::Control& box = w.ctl(id);
  box.reset_content();
  box.add_string("");
  if (FrvIsOffline()) {
    if (!stored.empty()) box.add_string(stored);
    return;
  }
  try {
    for (const std::string& name : ListAudioFiles(directory)) box.add_string(name);
  } catch (const com::ComError& e) {
    platform::trace(trace_channel(), 1, "%s", e.what());
  }
}

constexpr size_t kFileChars = sizeof(vs_filename_t::filename) - 1;

class CWeckenPageData final : public WakePage {
 public:
  explicit CWeckenPageData(CWeckenSheet& sheet) : WakePage(sheet, IDD_GENERAL) {}

 protected:
  bool on_init_dialog() override {
    Header();
    ui::WaitCursor wait;
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), 0, e), true;
    }
    limit_text(IDC_REDIAL, 1);
    set_text(IDC_REDIAL, std::to_string(r_.rufwieder));
    limit_text(IDC_PAUSE, 2);
    set_text(IDC_PAUSE, std::to_string(r_.rufpause));
    if (version_ >= 5) {
      limit_text(IDC_CALL_DURATION, 3);
      set_text(IDC_CALL_DURATION, std::to_string(r_.rufzeit));
      limit_text(IDC_CONNECTION_DURATION, 3);
      set_text(IDC_CONNECTION_DURATION, std::to_string(r_.gespraechszeit));
      FillFiles(*this, IDC_MUSIC, FieldText(r_.music_awake_filename.filename), FieldText(r_.music_dir.path));
      DropRows(*this, IDC_MUSIC, 15);
      SelectPrefix(*this, IDC_MUSIC, FieldText(r_.music_awake_filename.filename));
      set_text(IDC_MUSIC_DIR, FieldText(r_.music_dir.path));
    } else {
      // The durations keep 45 and 15, which pass the range checks while hidden.
      set_text(IDC_CALL_DURATION, "45");
      set_text(IDC_CONNECTION_DURATION, "15");
      for (int id : {IDC_CALL_DURATION, IDC_CONNECTION_DURATION, IDC_MUSIC, IDC_MUSIC_DIR}) {
        show(id, false);
        enable(id, false);
      }
      for (int id : {IDC_LBL_CALL_DURATION, IDC_LBL_CALL_SECONDS, IDC_LBL_CONNECTION, IDC_LBL_CONNECTION_SECONDS,
                     IDC_LBL_MUSIC, IDC_LBL_MUSIC_DIR})
        show(id, false);
    }
    ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    ExchangeRange(dx, IDC_REDIAL, 0, 9);
    ExchangeRange(dx, IDC_PAUSE, 1, 99);
    ExchangeRange(dx, IDC_CALL_DURATION, 10, 120);
    ExchangeRange(dx, IDC_CONNECTION_DURATION, 10, 300);
    if (version_ >= 5) dx.max_chars(IDC_MUSIC, text(IDC_MUSIC), kFileChars);
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_DEFAULT && code == ui::BN_CLICKED) {
      OnDefault();
      return true;
    }
    if ((code == ui::EN_CHANGE && (id == IDC_REDIAL || id == IDC_PAUSE || id == IDC_CALL_DURATION ||
                                   id == IDC_CONNECTION_DURATION)) ||
        (id == IDC_MUSIC && (code == ui::CBN_SELCHANGE || code == ui::CBN_EDITCHANGE)))
      set_modified();
    return false;
  }

  bool on_apply() override {
    if (!ready_) return true;
    Settings copy = r_;
    copy.rufwieder = static_cast<unsigned>(std::atoi(text(IDC_REDIAL).c_str()));
    copy.rufpause = static_cast<unsigned>(std::atoi(text(IDC_PAUSE).c_str()));
    if (version_ >= 5) {
      copy.rufzeit = static_cast<unsigned>(std::atoi(text(IDC_CALL_DURATION).c_str()));
      copy.gespraechszeit = static_cast<unsigned>(std::atoi(text(IDC_CONNECTION_DURATION).c_str()));
      SetTerminated(copy.music_awake_filename.filename, text(IDC_MUSIC));
    }
    if (std::memcmp(&copy, &r_, sizeof copy) != 0) {
      r_ = copy;
      Settings e = *sheet_.binding().Get(true);
      e.rufwieder = copy.rufwieder;
      e.rufpause = copy.rufpause;
      e.rufzeit = copy.rufzeit;
      e.gespraechszeit = copy.gespraechszeit;
      e.music_awake_filename = copy.music_awake_filename;
      sheet_.binding().Set(e);
    }
    return true;
  }

 private:
  void OnDefault() {
    ui::WaitCursor wait;
    ready_ = false;
    try {
      const Settings d = DefaultSettings(frvtools::telvo_version());
      set_text(IDC_REDIAL, std::to_string(d.rufwieder));
      set_text(IDC_PAUSE, std::to_string(d.rufpause));
      if (version_ >= 5) {
        SelectPrefix(*this, IDC_MUSIC, FieldText(r_.music_awake_filename.filename));
        set_text(IDC_CALL_DURATION, std::to_string(d.rufzeit));
        set_text(IDC_CONNECTION_DURATION, std::to_string(d.gespraechszeit));
      }
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
    ready_ = true;
    set_modified();
  }

  com::ULONG version_ = 0;
};

class CWeckenPageAnsage final : public WakePage {
 public:
  explicit CWeckenPageAnsage(CWeckenSheet& sheet) : WakePage(sheet, IDD_ANNOUNCEMENT) {}

 protected:
  bool on_init_dialog() override {
    Header();
    ui::WaitCursor wait;
    limit_text(IDC_START_TIMER, 5);
    set_text(IDC_START_TIMER, std::to_string(r_.start_timer));
    limit_text(IDC_REPEAT_TIMER, 5);
    set_text(IDC_REPEAT_TIMER, std::to_string(r_.repeat_timer));
    for (unsigned v = VS_WECKUHR_NONE; v <= VS_WECKUHR_ZWEI; ++v)
      ctl(IDC_CLOCK).add_string(TextOf(FrvGetStringFromWeckenUhrSelect, static_cast<vs_wecken_uhrselect_t>(v)));
    DropRows(*this, IDC_CLOCK, 12);
    SelectPrefix(*this, IDC_CLOCK, TextOf(FrvGetStringFromWeckenUhrSelect, r_.uhr_select));
    const std::string first = TextOf(FrvGetStringFromLanguage, r_.uhr_sprache1),
                      second = TextOf(FrvGetStringFromLanguage, r_.uhr_sprache2);
    if (FrvIsOffline()) {
      ctl(IDC_LANGUAGE1).add_string(first);
      ctl(IDC_LANGUAGE2).add_string(second);
    } else {
      try {
        frvtools::TelvoSession session;
        if (com::ComPtr<ITelvo5> telvo5 = session.as<ITelvo5>()) {
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_awakeivmlist_t> list(nullptr);
          check_call(telvo5->awakeivmlist_get(&list.value));
          if (list.value && list.value->vs_awakeivmlist_t_val)
            for (u_int i = 0; i < list.value->vs_awakeivmlist_t_len; ++i) {
              const std::string language = TextOf(FrvGetStringFromLanguage, list.value->vs_awakeivmlist_t_val[i].language);
              ctl(IDC_LANGUAGE1).add_string(language);
              ctl(IDC_LANGUAGE2).add_string(language);
            }
        }
      } catch (const com::ComError& e) {
        return frvtools::report_failure(trace_channel(), handle(), e), true;
      }
    }
    for (int id : {IDC_LANGUAGE1, IDC_LANGUAGE2}) DropRows(*this, id, 12);
    SelectPrefix(*this, IDC_LANGUAGE1, first);
    SelectPrefix(*this, IDC_LANGUAGE2, second);
    FillFiles(*this, IDC_ANNOUNCE_FILE, FieldText(r_.announce_awake_filename.filename), FieldText(r_.announce_dir.path));
    DropRows(*this, IDC_ANNOUNCE_FILE, 15);
    SelectPrefix(*this, IDC_ANNOUNCE_FILE, FieldText(r_.announce_awake_filename.filename));
    set_text(IDC_ANNOUNCE_DIR, FieldText(r_.announce_dir.path));
    UpdateLanguageControls();
    ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    ExchangeRange(dx, IDC_START_TIMER, 0, 10000);
    ExchangeRange(dx, IDC_REPEAT_TIMER, 0, 10000);
    dx.max_chars(IDC_ANNOUNCE_FILE, text(IDC_ANNOUNCE_FILE), kFileChars);
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_DEFAULT && code == ui::BN_CLICKED) {
      OnDefault();
      return true;
    }
    if (id == IDC_CLOCK && code == ui::CBN_SELCHANGE) {
      UpdateLanguageControls();
      set_modified();
    } else if ((code == ui::EN_CHANGE && (id == IDC_START_TIMER || id == IDC_REPEAT_TIMER)) ||
               (code == ui::CBN_SELCHANGE && (id == IDC_LANGUAGE1 || id == IDC_LANGUAGE2 || id == IDC_ANNOUNCE_FILE)) ||
               (code == ui::CBN_EDITCHANGE && id == IDC_ANNOUNCE_FILE)) {
      set_modified();
    }
    return false;
  }

  bool on_apply() override {
    if (!ready_) return true;
    Settings copy = r_;
    copy.start_timer = static_cast<unsigned>(std::atoi(text(IDC_START_TIMER).c_str()));
    copy.repeat_timer = static_cast<unsigned>(std::atoi(text(IDC_REPEAT_TIMER).c_str()));
    copy.uhr_select = FrvGetWeckenUhrSelectFromString(text(IDC_CLOCK).c_str());
    copy.uhr_sprache1 = FrvGetLanguageFromString(text(IDC_LANGUAGE1).c_str());
    copy.uhr_sprache2 = FrvGetLanguageFromString(text(IDC_LANGUAGE2).c_str());
    SetTerminated(copy.announce_awake_filename.filename, text(IDC_ANNOUNCE_FILE));
    if (std::memcmp(&copy, &r_, sizeof copy) != 0) {
      r_ = copy;
      Settings e = *sheet_.binding().Get(true);
      e.start_timer = copy.start_timer;
      e.repeat_timer = copy.repeat_timer;
      e.uhr_select = copy.uhr_select;
      e.uhr_sprache1 = copy.uhr_sprache1;
      e.uhr_sprache2 = copy.uhr_sprache2;
      e.announce_awake_filename = copy.announce_awake_filename;
      sheet_.binding().Set(e);
    }
    return true;
  }

 private:
  void UpdateLanguageControls() {
    const int index = cur_sel(IDC_CLOCK);
    const vs_wecken_uhrselect_t select =
        index >= 0 ? FrvGetWeckenUhrSelectFromString(Selected(*this, IDC_CLOCK).c_str()) : r_.uhr_select;
    enable(IDC_LANGUAGE1, select == VS_WECKUHR_EINE || select == VS_WECKUHR_ZWEI);
    enable(IDC_LANGUAGE2, select == VS_WECKUHR_ZWEI);
  }

  void OnDefault() {
    ui::WaitCursor wait;
    ready_ = false;
    SelectPrefix(*this, IDC_CLOCK, TextOf(FrvGetStringFromWeckenUhrSelect, r_.uhr_select));
    SelectPrefix(*this, IDC_LANGUAGE1, TextOf(FrvGetStringFromLanguage, r_.uhr_sprache1));
    SelectPrefix(*this, IDC_LANGUAGE2, TextOf(FrvGetStringFromLanguage, r_.uhr_sprache2));
    try {
      const Settings d = DefaultSettings(frvtools::telvo_version());
      set_text(IDC_START_TIMER, std::to_string(d.start_timer));
      set_text(IDC_REPEAT_TIMER, std::to_string(d.repeat_timer));
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
    UpdateLanguageControls();
    ready_ = true;
    set_modified();
  }
};

class CWeckenPageAlarmEG final : public WakePage {
 public:
  explicit CWeckenPageAlarmEG(CWeckenSheet& sheet) : WakePage(sheet, IDD_ALARM) {}

 protected:
  bool on_init_dialog() override {
    Header();
    ui::WaitCursor wait;
    unsigned limit = 4;
    if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &limit))) {
      platform::trace(trace_channel(), 1, "the call-number length could not be read");
      limit = 4;
    }
    limit_text(IDC_ALARM_NUMBER, std::min(limit, 4u));
    set_text(IDC_ALARM_NUMBER, FieldText(r_.alarmrnr.tlnrnr));
    set_text(IDC_ALARM_NAME, FieldText(r_.egname.tlnname));
    enable(IDC_ALARM_NAME, false);
    enable(IDC_ALARM_TYPE, false);
    ctl(IDC_ALARM_NUMBER).modified = false;
    ready_ = true;
    OnNumberChanged();
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    dx.prepare(IDC_ALARM_NUMBER);
    const std::string typed = text(IDC_ALARM_NUMBER);
    if (!ctl(IDC_ALARM_NUMBER).modified || typed.empty()) return;
    const unsigned types = NumberTypes(FirstFour(typed), 0xFFFFFFFFu);
    if (types != 0 && !(types & 0xC04CC000u)) return;
    ui::message_box(handle(), Format(IDS_NO_ALARM_TERMINAL, typed), load(IDS_INCORRECT_TERMINAL), ui::MB_OK);
    dx.fail();
  }

  bool on_command(int id, unsigned code) override {
    if (ready_ && id == IDC_ALARM_NUMBER && code == ui::EN_CHANGE) OnNumberChanged();
    return false;
  }

  bool on_apply() override {
    if (!ready_) return true;
    Settings copy = r_;
    const std::string number = FirstFour(text(IDC_ALARM_NUMBER));
    std::memset(copy.alarmrnr.tlnrnr, 0, sizeof copy.alarmrnr.tlnrnr);
    std::memcpy(copy.alarmrnr.tlnrnr, number.data(), number.size());
    if (std::memcmp(&copy, &r_, sizeof copy) != 0) {
      r_ = copy;
      Settings e = *sheet_.binding().Get(true);
      e.alarmrnr = copy.alarmrnr;
      sheet_.binding().Set(e);
    }
    return true;
  }

 private:
  void OnNumberChanged() {
    const std::string typed = text(IDC_ALARM_NUMBER), number = FirstFour(typed);
    const com::ULONG version = frvtools::telvo_version();
    try {
      if (version > 3) {
        const NumberInfo info = LookUpNumber(version, number, r_.egtyp);
        set_text(IDC_ALARM_NAME, info.known ? info.name : "");
        set_text(IDC_ALARM_TYPE, info.known ? info.type : "");
        set_modified();
        return;
      }
      if (const std::optional<vs_eginfo_t> eg = TerminalOf(number)) {
        set_text(IDC_ALARM_NAME, FieldText(eg->username.tlnname));
        set_text(IDC_ALARM_TYPE, eg->egtyp == VS_EGTYP_KEYTEL && eg->egtyphw != 0
                                     ? TextOf(FrvGetStringFromEgtyphw, eg->egtyphw)
                                     : TextOf(FrvGetStringFromEgtyp, eg->egtyp));
        set_modified();
      } else {
        set_text(IDC_ALARM_NAME, "");
        set_text(IDC_ALARM_TYPE, "");
        if (typed.empty()) set_modified();
      }
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }
};

// ---- the output-interface sheet

// The system's maximum number of interfaces, read once per process; 0 when it cannot be read.
uint32_t GetMaxWeckenIfCount() {
  if (InterfaceMaximum() == 0) {
    unsigned value = 0;
    const HRESULT hr = FrvGetTelvoSysParam(VS_SYSPARAM_MAX_IFPAR_VAL, &value);
    if (com::FAILED(hr)) {
      frvtools::report_failure(trace_channel(), 0, FrvComError::from_thread(hr));
      return 0;
    }
    InterfaceMaximum() = value;
  }
  return InterfaceMaximum();
}

class CWeckenIfSheet final : public ui::PropertySheet {
 public:
  CWeckenIfSheet(std::string caption, const Record& record, InterfaceNotifier notify)
      : PropertySheet(std::move(caption)), record(record), notify_(std::move(notify)) {}

  Record record;
  std::vector<uint32_t> selected;  // the folder's items; empty for a new interface
  std::function<void()> written;   // the page's update after a write

 protected:
  bool on_applied() override {
    if (!Commit()) return false;
    if (written) written();
    return true;
  }

 private:
  void Announce(int32_t event, uint32_t ifid) {
    if (notify_) notify_(event, ifid);
  }
  void Retitle() { set_title(Format(IDS_INTERFACE_NO, static_cast<int>(record.ifpar3.ifid))); }

  // Writes the record; false (the sheet stays open) after a service error, and for a new
  // interface that the system refuses (maximum reached, a computer interface at the place).
  bool Commit() {
    ui::WaitCursor wait;
    auto& h = record.ifpar3;
    try {
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      if (h.ifid != frvifpar::kNewIfid) {
        frvifpar::Set(session.telvo(), version, record);
        CurrentInterfaceContainer().Update(record);
        Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), h.ifid);
        return true;
      }
      Record probe = record;
      probe.ifpar3.ifid = 0;
      Record found = frvifpar::Get(session.telvo(), version, probe);
      auto& g = found.ifpar3;
      if (g.typ == VS_IFTYP_NONE) {
        const uint32_t maximum = GetMaxWeckenIfCount();
        if (maximum <= InterfaceCount()) {
          ui::message_box(handle(), Format(IDS_MAXIMUM, static_cast<int>(maximum)), load(IDS_MAXIMUM_CAPTION),
                          ui::MB_OK | ui::MB_ICONERROR);
          return false;
        }
        record = frvifpar::Create(session.telvo(), version, probe);
        CurrentInterfaceContainer().Add(record);
        ++InterfaceCount();
        Announce(static_cast<int32_t>(shell::SHCNE_CREATE), h.ifid);
      } else if (g.art == h.art) {
        const bool had = frvifpar::HasPurpose(found, frvifpar::kPurposeWakeUp);
        g.applikationen |= h.applikationen;
        g.formwecken = h.formwecken;
        g.leerzeichen = h.leerzeichen;
        g.leerzeilen = h.leerzeilen;
        g.baudrate = h.baudrate;
        frvifpar::Set(session.telvo(), version, found);
        record = found;
        if (had) {
          CurrentInterfaceContainer().Update(record);
          Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), h.ifid);
        } else {
          CurrentInterfaceContainer().Add(record);
          ++InterfaceCount();
          Announce(static_cast<int32_t>(shell::SHCNE_CREATE), h.ifid);
        }
      } else {
        ui::message_box(handle(), load(IDS_ASSIGNED_AS_COMPUTER), load(IDS_ASSIGNED_CAPTION),
                        ui::MB_OK | ui::MB_ICONERROR);
        return false;
      }
      Retitle();
      return true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }

  InterfaceNotifier notify_;
};

class CWeckenIfPage final : public ui::PropertyPage {
 public:
  explicit CWeckenIfPage(CWeckenIfSheet& sheet) : PropertyPage(own(), IDD_INTERFACE), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    r_ = sheet_.record;
    const auto& h = r_.ifpar3;
    set_icon(IDC_HEADER_ICON, own(), IDI_IF_OK);
    ui::WaitCursor wait;
    set_text(IDC_IF_FRAME, "1");
    set_text(IDC_IF_SLOT, "17");
    try {
      version_ = frvtools::telvo_version();
      unsigned mask = 0;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MASK_IFPAR_VAL, &mask));
      ui::Control& types = ctl(IDC_IF_TYPE);
      for (auto [bit, typ] : {std::pair{0x1u, VS_IFTYP_V24_1}, {0x2u, VS_IFTYP_V24_2}, {0x8u, VS_IFTYP_EGV24}})
        if (mask & bit) types.add_string(TextOf(FrvGetStringFromIfTyp, typ), typ);
      DropRows(*this, IDC_IF_TYPE, 9);
      set_cur_sel(IDC_IF_TYPE, types.find_string(TextOf(FrvGetStringFromIfTyp, h.typ)));
      if (version_ == 1) {
        limit_text(IDC_IF_FRAME, 1);
        limit_text(IDC_IF_SLOT, 2);
        if (h.typ != VS_IFTYP_EGV24) {
          set_text(IDC_IF_FRAME, std::to_string(h.ra));
          set_text(IDC_IF_SLOT, std::to_string(h.eb));
        }
      } else {
        ReadModules();
      }
      unsigned length = 4;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &length));
      limit_text(IDC_IF_NUMBER, std::min(length, 4u));
      enable(IDC_IF_NAME, false);
      for (unsigned v = VS_BAUD_1200; v <= VS_BAUD_9600; ++v)
        ctl(IDC_IF_BAUD).add_string(TextOf(FrvGetStringFromBaudrate, static_cast<vs_baudrate_t>(v)), v);
      DropRows(*this, IDC_IF_BAUD, 21);
      set_cur_sel(IDC_IF_BAUD, ctl(IDC_IF_BAUD).find_string_exact(TextOf(FrvGetStringFromBaudrate, h.baudrate)));
      for (unsigned v = 1; v <= 3; ++v)
        ctl(IDC_IF_OUTPUT).add_string(TextOf(FrvGetStringFromIfWecken, static_cast<vs_ifwecken_t>(v)), v);
      DropRows(*this, IDC_IF_OUTPUT, 6);
      const vs_ifwecken_t output = h.formwecken == 0 ? static_cast<vs_ifwecken_t>(3) : h.formwecken;
      set_cur_sel(IDC_IF_OUTPUT, ctl(IDC_IF_OUTPUT).find_string_exact(TextOf(FrvGetStringFromIfWecken, output)));
      limit_text(IDC_IF_CHARS, 1);
      limit_text(IDC_IF_LINES, 1);
      set_text(IDC_IF_CHARS, std::to_string(h.leerzeichen));
      set_text(IDC_IF_LINES, std::to_string(h.leerzeilen));
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
    }
    UpdateControls();
    sheet_.written = [this] {
      r_.ifpar3.ifid = sheet_.record.ifpar3.ifid;
      ready_ = false;
      UpdateControls();
      ready_ = true;
    };
    ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    ExchangeRange(dx, IDC_IF_FRAME, 1, 4);
    ExchangeRange(dx, IDC_IF_SLOT, 17, 19);
    // A port of a module needs its module: without one the system could only refuse the place.
    if (SelectedType() != VS_IFTYP_EGV24 && ctl(IDC_IF_MODULE).visible && ctl(IDC_IF_MODULE).cur_sel < 0) {
      dx.prepare(IDC_IF_MODULE);
      ui::message_box(handle(), load(IDS_NO_MODULE), load(IDS_NO_MODULE_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    if (SelectedType() != VS_IFTYP_EGV24) return;
    const std::string typed = text(IDC_IF_NUMBER);
    bool usable = false;
    try {
      const std::optional<vs_eginfo_t> eg = TerminalOf(FirstFour(typed));
      usable = eg && (eg->egtyphw == VS_EGTYPHW_YW54 || eg->egtyphw == VS_EGTYPHW_YW56 ||
                      eg->egtyphw == VS_EGTYPHW_QZ34 || eg->egtyphw == VS_EGTYPHW_QZ36);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      sheet()->end_sheet(ui::IDCANCEL);
      dx.prepare(IDC_IF_NUMBER);
      dx.fail();
    }
    if (usable) return;
    dx.prepare(IDC_IF_NUMBER);
    ui::message_box(handle(), Format(IDS_TERMINAL_UNUSABLE, typed), load(IDS_INCORRECT_TERMINAL), ui::MB_OK);
    dx.fail();
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_IF_TYPE && code == ui::CBN_SELCHANGE) {
      ready_ = false;
      UpdateControls();
      ready_ = true;
      set_modified();
    } else if (id == IDC_DEFAULT && code == ui::BN_CLICKED) {
      OnDefault();
      return true;
    } else if (id == IDC_IF_NUMBER && code == ui::EN_CHANGE) {
      OnChangeCallNumber();
    } else if ((code == ui::CBN_SELCHANGE && (id == IDC_IF_MODULE || id == IDC_IF_BAUD || id == IDC_IF_OUTPUT)) ||
               (code == ui::EN_CHANGE && (id == IDC_IF_FRAME || id == IDC_IF_SLOT || id == IDC_IF_NAME ||
                                          id == IDC_IF_CHARS || id == IDC_IF_LINES))) {
      set_modified();
    }
    return false;
  }

  bool on_apply() override {
    if (!ready_) return true;
    Record r = sheet_.record;
    auto& h = r.ifpar3;
    h.typ = static_cast<vs_iftyp_t>(SelectedType(VS_IFTYP_NONE));
    if (h.typ == VS_IFTYP_EGV24) {
      frvifpar::SetCallNumber(r, FirstFour(text(IDC_IF_NUMBER)));
    } else if (version_ >= 2) {
      const std::string module = Selected(*this, IDC_IF_MODULE);
      const size_t end = module.find_first_not_of("0123456789 ");
      h.ra = static_cast<u_int>(std::strtoul(module.c_str(), nullptr, 10));
      h.eb = end != std::string::npos && end + 1 <= module.size()
                 ? static_cast<u_int>(std::strtoul(module.c_str() + end + 1, nullptr, 10))
                 : 0;
    } else {
      h.ra = static_cast<u_int>(std::atoi(text(IDC_IF_FRAME).c_str()));
      h.eb = static_cast<u_int>(std::atoi(text(IDC_IF_SLOT).c_str()));
    }
    h.baudrate = FrvGetBaudrateFromString(Selected(*this, IDC_IF_BAUD).c_str());
    h.art = VS_IFART_DRUCKER;
    h.applikationen |= frvifpar::kPurposeWakeUp;
    h.formwecken = FrvGetIfWeckenFromString(Selected(*this, IDC_IF_OUTPUT).c_str());
    h.leerzeichen = static_cast<u_int>(std::atoi(text(IDC_IF_CHARS).c_str()));
    h.leerzeilen = static_cast<u_int>(std::atoi(text(IDC_IF_LINES).c_str()));
    if (std::memcmp(&r, &sheet_.record, sizeof r) != 0) {
      if (h.ifid != frvifpar::kNewIfid) CurrentInterfaceContainer().Update(r);
      sheet_.record = r;
    }
    return true;
  }

 private:
  uint32_t SelectedType(uint32_t fallback = VS_IFTYP_V24_1) const {
    const ui::Control& list = ctl(IDC_IF_TYPE);
    const int i = list.cur_sel;
    return i >= 0 && static_cast<size_t>(i) < list.items.size() ? static_cast<uint32_t>(list.items[i].data) : fallback;
  }

  void ReadModules() {
    frvtools::TelvoSession session;
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bglist_t> list(nullptr);
    com::ComPtr<ITelvo6> telvo6 = version_ >= 6 ? session.as<ITelvo6>() : nullptr;
    if (telvo6) {
      check_call(telvo6->bglist_get2(vs_bgmask2_t{0x00202003, 3}, &list.value));
    } else {
      com::ComPtr<ITelvo2> telvo2;
      check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
      check_call(telvo2->bglist_get(0x00202003, &list.value));
    }
    ui::Control& modules = ctl(IDC_IF_MODULE);
    const auto& h = r_.ifpar3;
    std::string chosen;
    int count = 0;
    if (list.value && list.value->vs_bglist_t_val)
      for (u_int i = 0; i < list.value->vs_bglist_t_len; ++i, ++count) {
        const vs_bg_t& bg = list.value->vs_bglist_t_val[i];
        const std::string text = Format(bg.master ? IDS_MODULE_MASTER : IDS_MODULE, static_cast<int>(bg.r),
                                        static_cast<int>(bg.e));
        modules.add_string(text);
        if (h.typ == VS_IFTYP_EGV24 ? bg.master != 0 : (bg.r == h.ra && bg.e == h.eb)) chosen = text;
      }
    set_cur_sel(IDC_IF_MODULE, chosen.empty() ? -1 : modules.find_string_exact(chosen));
    DropRows(*this, IDC_IF_MODULE, 3 * std::max(count, 1));
  }

  // Shows the controls of the chosen place: a terminal's call number, a module (from interface
  // version 2) or frame and slot; only a new interface may choose its place.
  void UpdateControls() {
    const bool fresh = r_.ifpar3.ifid == frvifpar::kNewIfid;
    const uint32_t typ = SelectedType();
    const bool terminal = typ == VS_IFTYP_EGV24;
    const bool modules = !terminal && version_ >= 2, frame_slot = !terminal && version_ == 1;
    if (terminal) {
      set_text(IDC_IF_FRAME, "1");
      set_text(IDC_IF_SLOT, "17");
      set_text(IDC_IF_NUMBER, frvifpar::CallNumber(r_));
      set_text(IDC_IF_NAME, frvifpar::TerminalName(r_));
    } else if (frame_slot) {
      set_text(IDC_IF_FRAME, std::to_string(r_.ifpar3.ra));
      set_text(IDC_IF_SLOT, std::to_string(r_.ifpar3.eb));
    }
    if (!terminal) {
      set_text(IDC_IF_NUMBER, "");
      set_text(IDC_IF_NAME, "");
    }
    for (int id : {IDC_IF_FRAME, IDC_IF_SLOT, IDC_IF_LBL_FRAME, IDC_IF_LBL_SLOT}) show(id, frame_slot);
    enable(IDC_IF_FRAME, frame_slot && fresh);
    enable(IDC_IF_SLOT, frame_slot && fresh);
    for (int id : {IDC_IF_MODULE, IDC_IF_LBL_MODULE}) show(id, modules);
    enable(IDC_IF_MODULE, modules && fresh);
    for (int id : {IDC_IF_NUMBER, IDC_IF_NAME, IDC_IF_MODELS, IDC_IF_LBL_NUMBER, IDC_IF_LBL_NAME}) show(id, terminal);
    enable(IDC_IF_NUMBER, terminal && fresh);
    enable(IDC_IF_NAME, false);
    enable(IDC_IF_TYPE, fresh);
  }

  void OnChangeCallNumber() {
    const std::string typed = text(IDC_IF_NUMBER), number = FirstFour(typed);
    try {
      if (version_ >= 4) {
        frvtools::TelvoSession session;
        com::ComPtr<ITelvo4> telvo4;
        check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
        vs_tlnrnr_t rnr{};
        std::memcpy(rnr.tlnrnr, number.data(), number.size());
        frvtools::TaskBlock<vs_rnrinfo_t> info;
        check_call(telvo4->rnrinfo_get(&rnr, info.out()));
        set_text(IDC_IF_NAME, info.get().rnrtyp != 0 ? FieldText(info.get().bez.bez) : "");
        set_modified();
      } else if (const std::optional<vs_eginfo_t> eg = TerminalOf(number)) {
        set_text(IDC_IF_NAME, FieldText(eg->username.tlnname));
        set_modified();
      } else {
        set_text(IDC_IF_NAME, "");
        if (typed.empty()) set_modified();
      }
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }

  // The system's page layout for the interface type the sheet was opened with.
  void OnDefault() {
    ui::WaitCursor wait;
    try {
      frvtools::TelvoSession session;
      const Record d = frvifpar::Default(session.telvo(), version_, 0, r_.ifpar3.typ);
      set_text(IDC_IF_CHARS, std::to_string(d.ifpar3.leerzeichen));
      set_text(IDC_IF_LINES, std::to_string(d.ifpar3.leerzeilen));
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
    ready_ = false;
    UpdateControls();
    ready_ = true;
    set_modified();
  }

  CWeckenIfSheet& sheet_;
  Record r_{};
  com::ULONG version_ = 0;
  bool ready_ = false;
};

HRESULT RunInterfaceSheet(ui::Handle owner, std::string caption, const Record& record,
                          const std::vector<uint32_t>& selected, const InterfaceNotifier& notify, bool& ok) {
  CWeckenIfSheet sheet(std::move(caption), record, notify);
  sheet.selected = selected;
  sheet.add_page(std::make_shared<CWeckenIfPage>(sheet));
  ok = sheet.do_modal(owner) == ui::IDOK;
  return S_OK;
}

// ---- the data-file page

class CDataFilePage final : public ui::PropertyPage {
 public:
  explicit CDataFilePage(const WeckenDataFileInfo& info) : PropertyPage(own(), IDD_DATA_FILE), info_(info) {}

 protected:
  bool on_init_dialog() override {
    const int application = info_.application == kDataFileWakeUp ? IDS_APP_WAKEUP
                            : info_.application == kDataFileIvm  ? IDS_APP_IVM
                                                                 : 0;
    set_text(IDC_QYD_APPLICATION, application ? load(application) : "?");
    set_text(IDC_QYD_LANGUAGE, LanguageText(info_));
    char date[200] = {};
    FrvGetStringFromTimet(date, sizeof date, info_.date, false);
    set_text(IDC_QYD_DATE, date);
    set_text(IDC_QYD_NOTE, NoteText(info_));
    return true;
  }

 private:
  WeckenDataFileInfo info_;
};

}  // namespace

std::string InterfaceText(const Record& r, bool with_port) {
  const auto& h = r.ifpar3;
  const std::string kind = TextOf(FrvGetStringFromIfTyp, h.typ);
  char out[256];
  if (h.typ == VS_IFTYP_EGV24) {
    const std::string number = frvifpar::CallNumber(r), name = frvifpar::TerminalName(r);
    if (name.empty())
      std::snprintf(out, sizeof out, "%s (%s)", kind.c_str(), number.c_str());
    else
      std::snprintf(out, sizeof out, "%s (%s/%s)", kind.c_str(), number.c_str(), name.c_str());
  } else if (with_port && (h.typ == VS_IFTYP_V24_1 || h.typ == VS_IFTYP_V24_2)) {
    std::snprintf(out, sizeof out, "%s (%d/%d - %d)", kind.c_str(), static_cast<int>(h.ra), static_cast<int>(h.eb),
                  h.typ == VS_IFTYP_V24_1 ? 1 : 2);
  } else {
    std::snprintf(out, sizeof out, "%s (%d/%d)", kind.c_str(), static_cast<int>(h.ra), static_cast<int>(h.eb));
  }
  return out;
}

int ShowSettingsSheet(ui::Handle owner, const Settings& record, uint32_t start_kind) {
  const com::ULONG version = frvtools::telvo_version();
  SettingsBinding binding;
  binding.Init(record, true);
  CWeckenSheet sheet(binding, version);
  sheet.add_page(std::make_shared<CWeckenPageData>(sheet));
  if (version >= 5) sheet.add_page(std::make_shared<CWeckenPageAnsage>(sheet));
  sheet.add_page(std::make_shared<CWeckenPageAlarmEG>(sheet));
  if (start_kind == 4 && version >= 5) sheet.set_start_page(1);
  if (start_kind == 3) sheet.set_start_page(sheet.page_count() - 1);
  return sheet.do_modal(owner);
}

HRESULT ShowNewInterfaceSheet(ui::Handle owner, const InterfaceNotifier& notify) {
  Record record{};
  try {
    ui::WaitCursor wait;
    const com::ULONG version = frvtools::telvo_version();
    frvtools::TelvoSession session;
    record = frvifpar::Default(session.telvo(), version, VS_IFART_DRUCKER, VS_IFTYP_V24_1);
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), 0, e);
  }
  record.ifpar3.ifid = frvifpar::kNewIfid;
  bool ok = false;
  return RunInterfaceSheet(owner, load(IDS_NEW_INTERFACE), record, {}, notify, ok);
}

HRESULT ShowInterfaceSheet(ui::Handle owner, const std::vector<uint32_t>& ifids, const InterfaceNotifier& notify) {
  if (ifids.empty()) return com::E_INVALIDARG;
  const Record record = CurrentInterfaceContainer().record(ifids.front());
  bool ok = false;
  RunInterfaceSheet(owner, Format(IDS_INTERFACE_NO, static_cast<int>(record.ifpar3.ifid)), record, ifids, notify, ok);
  if (ok && notify) notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), ifids.front());
  return S_OK;
}

HRESULT DeleteInterfaces(ui::Handle owner, const std::vector<uint32_t>& ifids, const InterfaceNotifier& notify) {
  if (ifids.empty()) return com::E_INVALIDARG;
  const Record first = CurrentInterfaceContainer().record(ifids.front());
  if (ui::message_box(owner, Format(IDS_DELETE_QUESTION, InterfaceText(first, false)), load(IDS_DELETE_CAPTION),
                      ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
    return com::S_FALSE;
  ui::WaitCursor wait;
  try {
    const com::ULONG version = frvtools::telvo_version();
    for (uint32_t ifid : ifids) {
      {
        frvtools::TelvoSession session;
        frvifpar::Delete(session.telvo(), version, ifid, frvifpar::kPurposeWakeUp);
      }
      CurrentInterfaceContainer().Remove(ifid);
      if (InterfaceCount() > 0) --InterfaceCount();
      if (notify) notify(static_cast<int32_t>(shell::SHCNE_DELETE), ifid);
    }
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), owner, e);
  }
  return S_OK;
}

ui::PageHandle MakeDataFilePage(const WeckenDataFileInfo& info, std::function<void()> release) {
  return ui::make_page_handle(std::make_unique<CDataFilePage>(info), std::move(release));
}

}  // namespace frvwakeup
