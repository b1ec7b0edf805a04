// The pages of the diagnostic memory: the filter page (every change written at once, the
// severity also sent to the telephone system, and the page says so; Cancel keeps what was
// written), the trigger page, and the pages of one entry (its texts, or for software causes the
// raw parameters in a chosen number format).
#include <cstdio>

#include "faultlog.h"
#include "ferovan/bindings.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvfaultlog {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

std::string res_text(int id) { return ui::load_string(ui::ResourceRef{&module_resources()}, id); }
std::string id_text(uint32_t id) { return id ? res_text(static_cast<int>(id)) : std::string(); }

// The values of the three lists in their order; the cause list has its expert rows.
std::vector<uint32_t> severity_values() { return {0, 1, 2, 3, 4, 5, 6}; }
std::vector<uint32_t> cause_values(bool expert) {
  if (expert) return {1, 2, 5, 4, 0, 3, 6};
  return {1, 2, 5, 4, 6};
}
std::vector<uint32_t> action_values() { return {0, 1, 2, 3, 4, 5, 6, 7}; }

// Fills `id` with the texts of `values` through `ids` and selects the current value's text.
void fill_list(ui::Window& page, int id, const std::vector<uint32_t>& values, const TextIds& ids, uint32_t current,
               std::vector<uint32_t>& positions) {
  page.ctl(id).reset_content();
  positions.clear();
  for (uint32_t v : values) {
    page.ctl(id).add_string(id_text(v < ids.size() ? ids[v] : 0));
    positions.push_back(v);
  }
  const std::string want = current < ids.size() ? id_text(ids[current]) : std::string();
  page.set_cur_sel(id, want.empty() ? -1 : page.ctl(id).find_string_exact(want));
}

// Sends `severity` as the system's trigger severity in a session of its own; false after a
// reported failure.
bool send_severity(ui::Handle owner, vs_errorlogsev_t severity) {
  return frvtools::reported_session<telvo::ITelvo>(trace_channel(), owner, [&](telvo::ITelvo* t) {
    frvtools::TaskBlock<vs_bool_t> result;
    frvtools::check_call(t->errormsgseverity_set(&severity, result.out()));
  });
}

// ---- the filter page

class CDiagnoseLogPage final : public ui::PropertyPage {
 public:
  CDiagnoseLogPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_FILTER) {
    if (!ReadDiagnoseFilter(current_)) {
      InitDiagnoseFilter();
      ReadDiagnoseFilter(current_);
    }
    initial_ = current_;
  }
  bool changed = false;

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    changed = false;
    bits_ = 0;
    ReadDiagnoseTextIds(ids_);
    ReadDiagnoseFilter(current_);
    initial_ = current_;
    fill_list(*this, IDC_SEVERITY, severity_values(), ids_.severity, current_.severity, severity_pos_);
    fill_list(*this, IDC_CAUSE, cause_values(ExpertMode()), ids_.cause, current_.cause, cause_pos_);
    fill_list(*this, IDC_ACTION, action_values(), ids_.action, current_.action, action_pos_);
    set_check(IDC_SEVERITY_ON, (current_.errorlogsearchmask & kMaskSeverity) ? 1 : 0);
    set_check(IDC_CAUSE_ON, (current_.errorlogsearchmask & kMaskCause) ? 1 : 0);
    set_check(IDC_ACTION_ON, (current_.errorlogsearchmask & kMaskAction) ? 1 : 0);
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (code == ui::CBN_SELCHANGE) {
      if (id == IDC_SEVERITY) return select(id, severity_pos_, 0x80, true);
      if (id == IDC_CAUSE) return select(id, cause_pos_, 0x10, false);
      if (id == IDC_ACTION) return select(id, action_pos_, 0x20, false);
    }
    if (code == ui::BN_CLICKED) {
      if (id == IDC_SEVERITY_ON) return toggle(id, kMaskSeverity, 2);
      if (id == IDC_CAUSE_ON) return toggle(id, kMaskCause, 4);
      if (id == IDC_ACTION_ON) return toggle(id, kMaskAction, 8);
    }
    return false;
  }

  // Apply and OK write nothing (each change was written when made); they and Cancel only set
  // the flag by which the sheet's owner lists the folder again.
  bool on_apply() override {
    changed = bits_ != 0;
    return true;
  }
  void on_cancel() override { changed = false; }

 private:
  bool select(int id, const std::vector<uint32_t>& positions, uint32_t bit, bool severity) {
    const int at = cur_sel(id);
    if (at < 0 || static_cast<size_t>(at) >= positions.size()) return true;
    const uint32_t value = positions[static_cast<size_t>(at)];
    uint32_t now, before;
    if (id == IDC_SEVERITY) {
      current_.severity = static_cast<vs_errorlogsev_t>(value);
      now = current_.severity, before = initial_.severity;
    } else if (id == IDC_CAUSE) {
      current_.cause = static_cast<vs_errorlogcause_t>(value);
      now = current_.cause, before = initial_.cause;
    } else {
      current_.action = static_cast<vs_errorlogaction_t>(value);
      now = current_.action, before = initial_.action;
    }
    if (now == before) {
      bits_ &= ~bit;
      if (!bits_) set_modified(false);
      return true;
    }
    WriteDiagnoseFilter(current_);
    if (severity) send_severity(handle(), current_.severity);
    set_modified(true);
    bits_ |= bit;
    return true;
  }

  bool toggle(int id, uint32_t mask_bit, uint32_t bit) {
    current_.errorlogsearchmask ^= mask_bit;
    set_check(id, (current_.errorlogsearchmask & mask_bit) ? 1 : 0);
    WriteDiagnoseFilter(current_);
    if (current_.errorlogsearchmask != initial_.errorlogsearchmask) {
      set_modified(true);
      bits_ |= bit;
    } else {
      bits_ &= ~bit;
      if (!bits_) set_modified(false);
    }
    return true;
  }

  vs_errormsgsearchfilter_t current_{}, initial_{};
  TextIdTables ids_;
  std::vector<uint32_t> severity_pos_, cause_pos_, action_pos_;
  uint32_t bits_ = 0;
};

// ---- the trigger page

// The system's trigger severity and its default, read in one session; a failure is shown.
struct TriggerValues {
  vs_errorlogsev_t trigger;
  vs_errorlogsev_t standard;
};

struct ReadTrigger {
  bool operator()(int, TriggerValues& read) const {
    return frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](telvo::ITelvo* t) {
      frvtools::TaskBlock<vs_errormsgdefault_t> standard;
      frvtools::check_call(t->errormsgdefault_get(standard.out()));
      if (standard) read.standard = standard->severity;
      frvtools::TaskBlock<vs_errorlogsev_t> trigger;
      frvtools::check_call(t->errormsgseverity_get(trigger.out()));
      if (trigger) read.trigger = *trigger;
    });
  }
};

// Sends the selected trigger severity on every OK, also when it is unchanged.
struct SendTrigger {
  bool operator()(const TriggerValues&, const TriggerValues& edited) const { return send_severity(0, edited.trigger); }
};

using TriggerBinding = vspi::VspiImpl<int, TriggerValues, ReadTrigger, SendTrigger, ReadTrigger>;

// The page writes through its own binding, as it also sits in the system's property sheet.
class CDialogTrigger final : public ui::PropertyPage {
 public:
  CDialogTrigger() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_TRIGGER) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    ReadDiagnoseTextIds(ids_);
    if (!binding_.Init(0, true)) return true;  // the page starts empty
    const TriggerValues& read = *binding_.Get(false);
    fill_list(*this, IDC_SEVERITY, severity_values(), ids_.severity, static_cast<uint32_t>(read.trigger), positions_);
    const auto d = static_cast<uint32_t>(read.standard);
    set_text(IDC_DEFAULT, d < ids_.severity.size() ? id_text(ids_.severity[d]) : std::string());
    return true;
  }
  // A failed write keeps the sheet open, so that OK can be tried again or the sheet cancelled.
  bool on_apply() override {
    const int at = cur_sel(IDC_SEVERITY);
    if (at < 0 || static_cast<size_t>(at) >= positions_.size()) return true;
    TriggerValues edited = *binding_.Get(true);
    edited.trigger = static_cast<vs_errorlogsev_t>(positions_[static_cast<size_t>(at)]);
    binding_.Set(edited);
    return binding_.Apply();
  }

 private:
  TextIdTables ids_;
  std::vector<uint32_t> positions_;
  TriggerBinding binding_;
};

// ---- the entry pages, each over its own copy of the entry

class CDiagnosExtErrorPage final : public ui::PropertyPage {
 public:
  explicit CDiagnosExtErrorPage(const DiagnoseEntry& entry)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_DETAILS), entry_(entry) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    show();
    char number[16] = {};
    std::snprintf(number, sizeof number, "%.6u", entry_.text_number);
    set_text(IDC_NUMBER_LABEL, res_text(IDS_UNIQUE_NUMBER) + " " + number);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_TEXT && code == ui::EN_UPDATE && !showing_) {
      show();
      return true;
    }
    return false;
  }

 private:
  void show() {
    showing_ = true;
    set_text(IDC_TEXT, entry_.text);
    set_text(IDC_EXPLANATION, entry_.explanation);
    showing_ = false;
  }
  DiagnoseEntry entry_;
  bool showing_ = false;
};

class CDiagnoseLogPageSW final : public ui::PropertyPage {
 public:
  explicit CDiagnoseLogPageSW(const DiagnoseEntry& entry)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_DEVELOPER), entry_(entry) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    format_ = entry_.tag == VS_ERRMSG_ELTAG_OCTETT || entry_.tag == VS_ERRMSG_ELTAG_LONG ? IDC_HEX : IDC_CHAR;
    mark_format();
    show();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::BN_CLICKED && (id == IDC_HEX || id == IDC_DECIMAL || id == IDC_CHAR)) {
      format_ = id == IDC_CHAR && entry_.tag == VS_ERRMSG_ELTAG_LONG ? IDC_HEX : id;
      mark_format();
      show();
      return true;
    }
    if (id == IDC_PARAMS && code == ui::EN_UPDATE && !showing_) {
      show();
      return true;
    }
    return false;
  }

 private:
  void mark_format() {
    for (int id : {IDC_CHAR, IDC_HEX, IDC_DECIMAL}) set_check(id, id == format_ ? 1 : 0);
  }
  std::string one(int32_t v, bool is_long) const {
    char b[32] = {};
    // A byte is shown as the byte it is (0x85), not as the sign-extended word it was read into.
    if (format_ == IDC_HEX)
      std::snprintf(b, sizeof b, is_long ? "L%08x " : "0x%02x ", is_long ? static_cast<unsigned>(v) : static_cast<unsigned>(v) & 0xFFu);
    else if (format_ == IDC_DECIMAL) std::snprintf(b, sizeof b, "%+08d ", v);
    else b[0] = static_cast<char>(v & 0xFF);
    return b;  // the control shows its text up to the first NUL
  }
  void show() {
    showing_ = true;
    std::string content;
    const char* label = nullptr;
    auto add = [&](auto&& value_at, bool is_long) {
      for (size_t i = 0; i < 215; ++i) {
        const std::string piece = one(value_at(i), is_long);
        if (piece.empty()) break;  // a NUL in Char format ends the shown text
        content += piece;
      }
    };
    switch (entry_.tag) {
      case VS_ERRMSG_ELTAG_NOPARAM:
      case VS_ERRMSG_ELTAG_TEXT:
        label = entry_.tag == VS_ERRMSG_ELTAG_TEXT ? "ELTAG_TEXT" : "ELTAG_NOPARAM";
        add([&](size_t i) { return static_cast<int32_t>(static_cast<signed char>(entry_.chars[i])); }, false);
        break;
      case VS_ERRMSG_ELTAG_OCTETT:
        label = "ELTAG_OCTETT";
        add([&](size_t i) { return static_cast<int32_t>(static_cast<signed char>(entry_.bytes[i])); }, false);
        break;
      case VS_ERRMSG_ELTAG_LONG:
        label = "ELTAG_LONG";
        add([&](size_t i) { return entry_.longs[i]; }, true);
        break;
      default: content = entry_.text; break;
    }
    if (label) {
      char tail[200] = {};
      std::snprintf(tail, sizeof tail, "\nProzess: %s\nModul: %s\nLocal: %d\nLine: %d\n", entry_.process.c_str(),
                    entry_.module.c_str(), static_cast<int>(entry_.local), static_cast<int>(entry_.line));
      content += tail;
      set_text(IDC_TAG_LABEL, label);
    }
    set_text(IDC_PARAMS, content);
    set_focus(IDC_PARAMS);
    showing_ = false;
  }
  DiagnoseEntry entry_;
  int format_ = IDC_CHAR;
  bool showing_ = false;
};

bool is_developer_entry(const DiagnoseEntry& entry) {
  return entry.cause == res_text(IDS_CAUSE_SOFTWARE) || entry.cause == res_text(IDS_CAUSE_UNKNOWN);
}

}  // namespace

std::unique_ptr<ui::PropertyPage> MakeFilterPage() { return std::make_unique<CDiagnoseLogPage>(); }
std::unique_ptr<ui::PropertyPage> MakeTriggerPage() { return std::make_unique<CDialogTrigger>(); }
std::unique_ptr<ui::PropertyPage> MakeEntryPage(uint16_t, const DiagnoseEntry& entry) {
  if (is_developer_entry(entry)) return std::make_unique<CDiagnoseLogPageSW>(entry);
  return std::make_unique<CDiagnosExtErrorPage>(entry);
}
std::vector<std::unique_ptr<ui::PropertyPage>> MakeSettingsPages() {
  std::vector<std::unique_ptr<ui::PropertyPage>> pages;
  pages.push_back(MakeFilterPage());
  pages.push_back(MakeTriggerPage());
  return pages;
}

bool ShowDiagnoseEntrySheet(ui::Handle owner, uint16_t key, const DiagnoseEntry& entry) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(res_text(IDS_ENTRY_CAPTION));
  sheet.add_page(ui::make_page_handle(MakeEntryPage(key, entry), {}));
  auto filter = std::make_shared<CDiagnoseLogPage>();
  sheet.add_page(filter);
  const int end = sheet.do_modal(owner);
  return end == ui::IDOK && filter->changed;
}

bool ShowDiagnoseFilterSheet(ui::Handle owner, bool* ended_ok) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(res_text(IDS_SHEET_CAPTION));
  auto filter = std::make_shared<CDiagnoseLogPage>();
  sheet.add_page(filter);
  const int end = sheet.do_modal(owner);
  if (ended_ok) *ended_ok = end == ui::IDOK;
  return filter->changed;
}

void ShowDiagnoseTriggerSheet(ui::Handle owner) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(res_text(IDS_SHEET_CAPTION));
  sheet.add_page(ui::make_page_handle(MakeTriggerPage(), {}));
  sheet.do_modal(owner);
}

}  // namespace frvfaultlog
