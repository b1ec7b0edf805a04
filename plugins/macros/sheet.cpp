/*
 * Shows one macro on a property page, checks what was typed and writes it to the system. The page
 * fills its controls from the entry in the binding; on OK or Apply it validates them, builds a new
 * entry and puts that back into the binding. WriteMacroEdit then sends the entry to the server and
 * reads back what was kept, and the sheet carries that into the folder's cache and notifies the
 * shell. The `create` flag links these stages: it stays set until a write has really made the
 * macro, and it decides between adding to the cache and updating it.
 */
#include "sheet.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "ferovan/folder_icons.h"
#include "ferovan/record_sheet.h"
#include "frvtools/record_text.h"
#include "frvtools/service_calls.h"
#include "macros.h"
#include "platform/shell/constants.h"
#include "service.h"
#include "steps.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvmacros {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string load(int id) { return ui::load_string(id); }

// The record text the code lines give without a limit (the free count and the checks use it).
std::string CodeOf(const std::string& lines) { return EditToEGMakroText(lines, SIZE_MAX).value_or(""); }

// The sheet's macro, what the system kept of it at the last write, and whether OK or Apply is
// still to create it (a new macro until the first write that created it).
struct MacroEdit {
  EGMakroEntry entry;
  EGMakroEntry kept;
  bool create;
};

// The macro the sheet opened with is the binding's read copy.
struct HeldMacro {
  bool operator()(const MacroEdit& held, MacroEdit& read) const {
    read = held;
    return true;
  }
};

// Writes the macro on every OK and Apply, also when it is unchanged: set for a stored macro,
// create for a new one whose number is free and in range (another number creates nothing). What
// the system keeps is read back: a label it dropped is said, never lost silently. A failure is
// shown.
struct WriteMacroEdit {
  bool operator()(MacroEdit&, MacroEdit& edited) const {
    // Number and kind together identify the macro when it is looked up again after the write.
    const uint32_t nr = edited.entry.nr;
    // With a maximum of 100 the numbers 0 to 99 pass; a maximum of 0, when the limit could not be
    // read, lets none through. Returning true with `create` still set tells on_applied that
    // nothing was made. A stored macro skips the whole test.
    if (edited.create && (nr >= MaxMacros() || CurrentMacroContainer().Used(nr))) return true;
    ui::WaitCursor wait;
    bool label_lost = false;
    const bool written = frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](frvtools::TelvoSession& session) {
      const MacroRoad road(session);
      WriteMacro(road, edited.entry, edited.create);
      // Cleared before the read-back, which can throw: the macro exists by now, and `edited` must
      // not ask for a second create.
      edited.create = false;
      // What was sent stands as the kept entry unless the read-back finds the record. A family
      // without labels has no label to lose, so it is not read again.
      edited.kept = edited.entry;
      if (!road.labels()) return;
      for (const EGMakroEntry& e : ReadMacros(road))
        if (e.nr == nr && e.bEvent == edited.entry.bEvent) {
          label_lost = std::strcmp(e.szBezeichnung, edited.entry.szBezeichnung) != 0;
          edited.kept = e;
        }
    });
    // Shown once the session's work is over. A lost label is only a warning and does not turn the
    // write into a failure.
    if (label_lost) ui::message_box(0, load(IDS_LABEL_LOST), load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
    return written;
  }
};

using MacroBinding = vspi::VspiImpl<MacroEdit, MacroEdit, HeldMacro, WriteMacroEdit, HeldMacro>;

// The cache takes what the system holds after each write; a failure keeps the sheet open.
class CEGMakroSheet final : public Ferovan::RecordSheet<MacroBinding> {
 public:
  CEGMakroSheet(std::string caption, MacroBinding& binding, std::vector<Ferovan::CPidl> items, Notifier notify)
      : RecordSheet(std::move(caption), binding), items_(std::move(items)), notify_(std::move(notify)) {}

  const std::vector<Ferovan::CPidl>& items() const { return items_; }

 protected:
  bool on_applied() override {
    // Read before the base call, because a successful create clears the flag and the two cases
    // could no longer be told apart.
    const bool creating = binding().Get(true)->create;
    if (!RecordSheet::on_applied()) return false;
    const MacroEdit& held = *binding().Get(false);
    if (held.create) return true;  // nothing was created
    MacroContainer& cache = CurrentMacroContainer();
    if (creating) {
      LPCITEMIDLIST item = cache.AddEntry(held.kept);
      if (item) {
        // The macro exists now: further writes of this sheet change it, under its number and kind.
        items_.emplace_back(item);
        for (int id : {IDC_NUMBER, IDC_TERMINAL, IDC_EVENT}) page(0).enable(id, false);
        if (notify_) notify_(static_cast<int32_t>(shell::SHCNE_CREATE), item);
      }
    } else {
      cache.SetEntry(held.kept);
      // The sheet edits a single macro, so only the first item is announced as changed.
      if (notify_ && !items_.empty()) notify_(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), items_[0].list());
    }
    return true;
  }

 private:
  std::vector<Ferovan::CPidl> items_;
  Notifier notify_;
};

// The page holds `entry_` as the state last handed to the binding and compares the controls with
// it. Two flags guard the handlers: `ready_` is false until the controls are filled, and
// `normalising_` is true while the page rewrites its own code field.
class CEGMakroPage final : public ui::PropertyPage {
 public:
  explicit CEGMakroPage(MacroBinding& binding) : PropertyPage(own(), IDD_MACRO), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    version_ = frvtools::telvo_version_or(0);
    // The label and the record's length follow the record family the server answers, so nothing
    // typed is dropped on write.
    const bool asked = frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](frvtools::TelvoSession& session) {
      const MacroRoad road(session);
      labels_ = road.labels();
      length_ = road.v13 || road.v7 ? 256 : 113;
    });
    // The page returns with `ready_` still false, so commands, validation and on_apply do nothing
    // while the sheet closes.
    if (!asked) {
      sheet()->end_sheet(ui::IDCANCEL);
      return true;
    }
    max_ = MaxMacros();
    steps_.version = version_;
    steps_.length = length_;
    if (version_ < 4) enable(IDC_STEP_PAGING, false);
    if (version_ < 5) {
      enable(IDC_STEP_FORWARD_BUSY, false);
      enable(IDC_STEP_FORWARD_TIME, false);
    }
    entry_ = binding_.Get(true)->entry;
    const bool stored = entry_.nr != kNewMacro;
    if (stored) {
      if (entry_.bEvent) {
        set_text(IDC_HEADER, Format(IDS_EVENT_HEADER, std::to_string(entry_.nr)));
        set_icon(IDC_HEADER_ICON, own(), IDI_EVENT);
      } else {
        // The display text is quoted to tell it from a bare number: macro 7 with the text Night
        // shows "Night", without a text it shows 7.
        const std::string shown =
            entry_.szAnzeige[0] ? "\"" + std::string(entry_.szAnzeige) + "\"" : std::to_string(entry_.nr);
        set_text(IDC_HEADER, Format(IDS_TERMINAL_HEADER, shown));
        set_icon(IDC_HEADER_ICON, own(), IDI_TERMINAL);
      }
    } else {
      set_icon(IDC_HEADER_ICON, own(), IDI_FOLDER);
    }
    if (version_ >= 5) {
      limit_text(IDC_EVENT_NUMBER, 4);
      ctl(IDC_EVENT_NAME).add_string(load(IDS_OCCUPIED));
      ctl(IDC_EVENT_NAME).add_string(load(IDS_HANGS_UP));
      // A stored macro keeps its kind, because RecordNumber derives the record from it: switching
      // the kind would address another record.
      if (stored) {
        enable(IDC_TERMINAL, false);
        enable(IDC_EVENT, false);
      }
    } else {
      enable(IDC_EVENT, false);
      enable(IDC_EVENT_NUMBER, false);
      enable(IDC_EVENT_NAME, false);
    }
    // Digits for the highest number: a maximum of 100 ends at 99 and needs two, 101 ends at 100
    // and needs three. Zero is tested first because `max_ - 1` is unsigned and would wrap.
    limit_text(IDC_NUMBER, max_ == 0 || max_ - 1 < 100 ? 2 : 3);
    uint32_t number = entry_.nr;
    // A new macro is offered a free number, or 0 when there is none; Validate still checks
    // whatever stands in the field.
    if (!stored) number = CurrentMacroContainer().FreeNumber(0, max_).value_or(0);
    enable(IDC_NUMBER, !stored);
    set_text(IDC_NUMBER, std::to_string(number));
    check_radio(IDC_TERMINAL, IDC_EVENT, entry_.bEvent ? IDC_EVENT : IDC_TERMINAL);
    limit_text(IDC_DISPLAY, kDisplayLength);
    if (entry_.bEvent) {
      std::string name, event_number;
      // An event macro keeps its event name and number together in the display field, so they are
      // split here for the two controls.
      ParseEGMakroEvent(entry_.szAnzeige, name, event_number);
      const int at = ctl(IDC_EVENT_NAME).find_string(name);
      if (at >= 0) set_cur_sel(IDC_EVENT_NAME, at);
      set_text(IDC_EVENT_NAME, name);
      set_text(IDC_EVENT_NUMBER, event_number);
    } else {
      set_text(IDC_DISPLAY, entry_.szAnzeige);
    }
    if (entry_.szCode[0]) set_text(IDC_CODE, EGMakroTextToEdit(entry_.szCode));
    if (entry_.szText[0]) set_text(IDC_WORDS, EGMakroTextToEdit(entry_.szText));
    if (!labels_) {
      show(IDC_LABEL_CAPTION, false);
      show(IDC_LABEL, false);
    } else {
      limit_text(IDC_LABEL, kLabelLength);
      set_text(IDC_LABEL, entry_.szBezeichnung);
    }
    // Set only after the controls are filled, so that filling them does not count as an edit by
    // the user.
    ready_ = true;
    UpdateCounters();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    // Setting a text can itself raise a change notification; without this test CodeChanged could
    // call itself again.
    if (!ready_ || normalising_) return false;
    // Label and number take no part in the free count, so they only mark the page as modified.
    if (code == ui::EN_CHANGE && (id == IDC_LABEL || id == IDC_NUMBER)) {
      set_modified();
    } else if ((code == ui::EN_CHANGE && (id == IDC_DISPLAY || id == IDC_EVENT_NUMBER)) ||
               (code == ui::CBN_EDITCHANGE && id == IDC_EVENT_NAME) ||
               (code == ui::BN_CLICKED && (id == IDC_TERMINAL || id == IDC_EVENT))) {
      UpdateCounters();
      set_modified();
    } else if (code == ui::CBN_SELCHANGE && id == IDC_EVENT_NAME) {
      // At this notification the combo's edit field still holds the old text. The chosen entry is
      // copied in first, because UpdateCounters reads that field.
      const int at = cur_sel(IDC_EVENT_NAME);
      if (at >= 0) set_text(IDC_EVENT_NAME, ctl(IDC_EVENT_NAME).items[static_cast<size_t>(at)].text);
      UpdateCounters();
      set_modified();
    } else if (code == ui::EN_CHANGE && id == IDC_CODE) {
      CodeChanged();
    } else if (code == ui::BN_CLICKED) {
      // Other buttons get here as well; RunStepDialog answers nothing for an id it does not know.
      // The kind is passed on each time because it may have changed since the last dialog.
      steps_.event = check_state(IDC_EVENT) == 1;
      if (std::optional<std::string> step = RunStepDialog(id, steps_)) InsertStep(*step);
    }
    return false;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving() && ready_ && !Validate(dx)) dx.fail();
  }

  bool on_apply() override {
    if (!ready_) return true;
    const EGMakroEntry built = Built();
    if (!SameEntry(built, entry_)) {
      entry_ = built;
      // Starting from the binding's copy keeps `create` and `kept` as they are; only the entry is
      // replaced.
      MacroEdit edited = *binding_.Get(true);
      edited.entry = built;
      binding_.Set(edited);
    }
    return true;
  }

 private:
  bool Event() const { return check_state(IDC_EVENT) == 1; }

  // The combo's list entry its text begins with (ignoring case), or nothing.
  std::optional<std::string> KnownEvent() const {
    const std::string typed = text(IDC_EVENT_NAME);
    if (typed.empty()) return std::nullopt;
    const int at = ctl(IDC_EVENT_NAME).find_string(typed);
    if (at < 0) return std::nullopt;
    return ctl(IDC_EVENT_NAME).items[static_cast<size_t>(at)].text;
  }

  // The number field counts only for an event from the list. Any other text is taken as typed,
  // which is why Validate asks for a number only when KnownEvent finds something.
  std::string EventText() const {
    const std::optional<std::string> known = KnownEvent();
    return known ? FormatEGMakroEvent(*known, text(IDC_EVENT_NUMBER)) : text(IDC_EVENT_NAME);
  }

  std::string HeadText() const { return Event() ? EventText() : text(IDC_DISPLAY); }

  // Characters free in the record: the record field less the head token, its mark, the code
  // text and the terminator. Negative when the macro does not fit.
  long Free() const {
    // With length 113, the display text Night and 20 characters of code, 5 + 1 + 20 are used and
    // 113 - 26 - 1 = 86 remain. The subtraction is signed so that an overlong macro gives a
    // negative count instead of wrapping.
    const std::string head = HeadText();
    const size_t used = CodeOf(text(IDC_CODE)).size() + head.size() + (head.empty() ? 0 : 1);
    return static_cast<long>(length_) - static_cast<long>(used) - 1;
  }

  void UpdateCounters() {
    // Validate relies on these enabled states to decide which event fields must be filled.
    const bool event = Event();
    enable(IDC_DISPLAY, !event);
    enable(IDC_EVENT_NUMBER, event && version_ >= 5);
    enable(IDC_EVENT_NAME, event && version_ >= 5);
    set_text(IDC_EVENT_TEXT, event ? EventText() : std::string());
    set_text(IDC_FREE, std::to_string(Free()));
  }

  // Empty lines at the start and between steps disappear as they are typed; the steps are shown
  // in words beside them.
  void CodeChanged() {
    std::string t = text(IDC_CODE);
    int start = ctl(IDC_CODE).selection.first, end = ctl(IDC_CODE).selection.second;
    // Takes out one line break and moves the selection with the text, never to before the gap. For
    // a break removed at 4, a caret at 7 goes to 5 and one at 5 goes to 4.
    auto removed = [&](size_t at) {
      t.erase(at, 2);
      if (start > static_cast<int>(at)) start = std::max(static_cast<int>(at), start - 2);
      if (end > static_cast<int>(at)) end = std::max(static_cast<int>(at), end - 2);
    };
    while (t.compare(0, 2, "\r\n") == 0) removed(0);
    // Holds the position just after the last break kept; a break starting there encloses an empty
    // line. In "A\r\n\r\nB" the first break at 1 sets it to 3, and the second, at 3, is removed. A
    // single break at the end stays, so a new line can be started.
    size_t previous_end = std::string::npos;
    for (size_t at = t.find("\r\n"); at != std::string::npos;) {
      if (at == previous_end) {
        removed(at);
        at = t.find("\r\n", at);
        continue;
      }
      previous_end = at + 2;
      at = t.find("\r\n", at + 1);
    }
    normalising_ = true;
    if (t != text(IDC_CODE)) set_text(IDC_CODE, t);
    set_sel(IDC_CODE, start, end);
    EGMakroEntry parsed;
    // The code is parsed as a record without a head to get its words; the number 0 serves only
    // this throwaway entry.
    ParseEGMakro(parsed, 0, CodeOf(t));
    set_text(IDC_WORDS, EGMakroTextToEdit(parsed.szText));
    normalising_ = false;
    UpdateCounters();
    set_modified();
  }

  void InsertStep(const std::string& step) {
    std::string t = text(IDC_CODE);
    auto [start, end] = ctl(IDC_CODE).selection;
    // The selection is clamped to the text and put in order, so that replace cannot be given a
    // position past the end.
    const size_t a = std::min(static_cast<size_t>(std::max(start, 0)), t.size());
    const size_t b = std::min(std::max(static_cast<size_t>(std::max(end, 0)), a), t.size());
    // Breaks on both sides put the step on a line of its own, and CodeChanged removes the surplus.
    // In an empty field the step X becomes "\r\nX\r\n" with the caret at 5, then "X\r\n" with the
    // caret at 3.
    const std::string inserted = "\r\n" + step + "\r\n";
    t.replace(a, b - a, inserted);
    const int caret = static_cast<int>(a + inserted.size());
    normalising_ = true;
    set_text(IDC_CODE, t);
    set_sel(IDC_CODE, caret, caret);
    normalising_ = false;
    CodeChanged();
  }

  EGMakroEntry Built() const {
    // Starting from `entry_` keeps values that have no control on the page.
    EGMakroEntry e = entry_;
    e.nr = static_cast<uint32_t>(std::strtoul(text(IDC_NUMBER).c_str(), nullptr, 10));
    e.bEvent = Event() ? 1 : 0;
    PutField(e.szAnzeige, HeadText());
    PutField(e.szCode, CodeOf(text(IDC_CODE)));
    // Words beyond their limit become empty instead of stopping the macro.
    PutField(e.szText, EditToEGMakroText(text(IDC_WORDS), kWordsLimit).value_or(""));
    PutField(e.szBezeichnung, labels_ ? text(IDC_LABEL) : std::string());
    return e;
  }

  bool Refuse(int focus_id, int caption, const std::string& message) {
    set_focus(focus_id);
    ui::message_box(0, message, load(caption), ui::MB_OK | ui::MB_ICONWARNING);
    return false;
  }

  bool Validate(ui::DataExchange&) {
    // The checks stop at the first fault, which takes the focus. Number and event fields are
    // tested only while enabled, so a stored macro's fixed number is not held against it.
    const std::string number = text(IDC_NUMBER);
    const uint32_t highest = max_ ? max_ - 1 : 0;
    if (is_enabled(IDC_NUMBER) &&
        (number.empty() || number.size() > 9 || std::strtoul(number.c_str(), nullptr, 10) > highest || max_ == 0))
      return Refuse(IDC_NUMBER, IDS_INPUT_ERROR, Format(IDS_NUMBER_RANGE, 0, static_cast<int>(highest)));
    if (is_enabled(IDC_NUMBER)) {
      const uint32_t n = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10));
      if (CurrentMacroContainer().Used(n) && !SameEntry(Built(), entry_))
        return Refuse(IDC_NUMBER, IDS_EXISTS_TITLE, Format(IDS_EXISTS, static_cast<int>(n)));
    }
    if (is_enabled(IDC_EVENT_NAME) && text(IDC_EVENT_NAME).empty())
      return Refuse(IDC_EVENT_NAME, IDS_INPUT_ERROR, load(IDS_FIELD_EMPTY));
    if (is_enabled(IDC_EVENT_NUMBER) && text(IDC_EVENT_NUMBER).empty() && KnownEvent())
      return Refuse(IDC_EVENT_NUMBER, IDS_INPUT_ERROR, load(IDS_FIELD_EMPTY));
    const std::string code = text(IDC_CODE);
    if (code.empty()) return Refuse(IDC_CODE, IDS_INPUT_ERROR, load(IDS_NO_FUNCTION));
    // A macro that does not fit its record is refused whole, never cut.
    const size_t converted = CodeOf(code).size();
    // Tests the code alone: at length 113, 120 characters are reported as 8 too many. The next
    // check catches code that fits by itself but not together with its head text and mark.
    if (converted > length_ - 1)
      return Refuse(IDC_CODE, IDS_INPUT_ERROR, Format(IDS_TOO_LONG, static_cast<int>(converted - (length_ - 1))));
    if (Free() < 0) return Refuse(IDC_CODE, IDS_INPUT_ERROR, load(IDS_NEGATIVE_FREE));
    for (auto [id, width] : {std::pair{IDC_LABEL, kLabelLength}, std::pair{IDC_DISPLAY, length_ - 1}}) {
      const frvtools::RecordTextCheck check = frvtools::check_record_text(text(id), width);
      if (check.fault != frvtools::RecordTextFault::None)
        return Refuse(id, IDS_INPUT_ERROR, frvtools::record_text_message(check));
    }
    return true;
  }

  MacroBinding& binding_;
  com::ULONG version_ = 0;
  size_t length_ = 113;
  uint32_t max_ = 0;
  EGMakroEntry entry_;
  // Lives as long as the page, so that each step dialog opens with the values last confirmed.
  StepValues steps_;
  bool ready_ = false, normalising_ = false, labels_ = false;
};

}  // namespace

int ShowMacroSheet(ui::Handle owner, std::string caption, std::vector<Ferovan::CPidl> items, const EGMakroEntry& entry,
                   const Notifier& notify) {
  ui::ModuleScope scope(module_resources());
  MacroBinding binding;
  // An empty selection means a new macro. This has to be read before `items` is moved into the
  // sheet below, and the binding is declared first because sheet and page keep references to it.
  binding.Init(MacroEdit{entry, entry, items.empty()}, true);
  CEGMakroSheet sheet(std::move(caption), binding, std::move(items), notify);
  sheet.add_page(ui::make_page_handle(std::make_unique<CEGMakroPage>(binding), {}));
  return sheet.do_modal(owner);
}

}  // namespace frvmacros
