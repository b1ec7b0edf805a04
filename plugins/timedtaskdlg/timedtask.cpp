/*
 * Shows a property sheet whose four pages edit one shared list of timed-task records plus a bit
 * mask, and writes the changes back through service sessions. CZtrgDialog::DoModal reads both into
 * ZtrgData the first time and hands that object to the sheet by reference. A page fills its boxes
 * in Setup, shows records in its UpdateControls, checks the boxes in do_data_exchange and stores
 * them in on_kill_active, where it copies the list, changes records in place and sets the copy
 * back. CZtrgSheet::on_applied then runs the write policies, which pair read and edited records by
 * index, so pages must not add, remove or reorder records.
 */
#include "timedtask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "ferovan/dialog_class.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frvtimedtaskdlg_res.h"
#include "frvtools/combo.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "platform/com/runtime.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvtimedtaskdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvtimedtaskdlg_resources(); }

platform::TraceChannel trace_channel() {
  // A function static, so the channel is registered once, on first use, and later calls return the
  // same one.
  static const platform::TraceChannel channel = platform::trace_register("frvtimedtaskdlg");
  return channel;
}

namespace {

template <class T>
using VarArray = Ferovan::CAutoCoTaskMemFreeVarArray<T>;
using TaskMem = Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree>;

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string load(int id) { return ui::load_string(id); }

// Whether the last successful read of the task list came with the one-time moment (the server
// answered ITelvo13). Everything runs on the thread of DoModal.
thread_local bool t_read_moments = false;

// Answers null when the session has no ITelvo13; the caller then takes the older record type and
// call.
com::ComPtr<telvo::ITelvo13> telvo13_of(frvtools::TelvoSession& session) {
  com::ComPtr<telvo::ITelvo13> t13;
  frvtools::TelvoFor<telvo::ITelvo13>(session.telvo(), &t13);
  if (!t13) com::SetErrorInfo(0, nullptr);  // the missing interface only picks the older family
  return t13;
}

void show_box(ui::Handle owner, const std::string& text, int caption) {
  ui::message_box(owner, text, load(caption), ui::MB_OK | ui::MB_ICONERROR);
}

}  // namespace

bool ZtrgInfoVectorInit::operator()(const vs_ztrgtyp_t& type, ZtrgSequence& read) const {
  bool moments = false;
  const bool ok = frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](frvtools::TelvoSession& session) { read = ReadTimedTasks(session, type, &moments); });
  // The flag moves only after a successful read. A failed one leaves the earlier value, which is
  // why DoModal clears it before its first read.
  if (ok) t_read_moments = moments;
  return ok;
}

bool ZtrgInfoVectorApply::operator()(const ZtrgSequence& read, const ZtrgSequence& edited,
                                     const vs_ztrgtyp_t*) const {
  if (!Ferovan::differs(read, edited)) return true;  // nothing to write: no session
  unsigned bad_type = 0;
  const bool ok = frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](frvtools::TelvoSession& session) {
    auto t13 = telvo13_of(session);
    // Record i of both lists is taken to be the same task. The smaller size keeps the index inside
    // both should their lengths differ.
    const size_t n = std::min(read.size(), edited.size());
    for (size_t i = 0; i < n; ++i) {
      const vs_ztrginfoX_t& r = edited[i];
      // Untouched records cause no call: with one weekday changed in a list of 20, a single set
      // call goes out.
      if (!Ferovan::differs(read[i], r)) continue;
      // The range test relies on the enumerators lying between these two. It comes before the
      // call, so a record of another type is not sent, and the loop stops there.
      if (r.ztrgtyp < VS_ZTRGTYP_AMTSBERECHTIGUNG || r.ztrgtyp > VS_ZTRGTYP_RESET) {
        bad_type = static_cast<unsigned>(r.ztrgtyp);
        return;  // records written so far stay written
      }
      if (t13) {
        vs_ztrginfo2_t in;
        // Copies just the leading bytes, so vs_ztrginfoX_t has to begin with the layout of
        // vs_ztrginfo2_t, and likewise with that of vs_ztrginfo_t for the older call below.
        std::memcpy(&in, &r, sizeof in);
        vs_ztrginfo2_t* out = nullptr;
        const HRESULT hr = t13->ztrginfo2_set(&in, &out);
        // The guard takes over the returned record before the result is checked, so its memory is
        // released even when a failed result leaves the block early.
        TaskMem guard(out);
        frvtools::check_call(hr);
      } else {
        vs_ztrginfo_t in;
        std::memcpy(&in, &r, sizeof in);
        vs_ztrginfo_t* out = nullptr;
        const HRESULT hr = session.telvo()->ztrginfo_set(&in, &out);
        TaskMem guard(out);
        frvtools::check_call(hr);
      }
    }
  });
  if (!ok) return false;
  // The box waits until the session callback has returned, so the user's answer does not hold up
  // the service work.
  if (bad_type) {
    ui::ModuleScope scope(module_resources());
    char text[512];
    Ferovan::FormatResourceString(text, sizeof text, IDS_BAD_TYPE, bad_type);
    show_box(0, text, IDS_FATAL_CAPTION);
    return false;
  }
  return true;
}

// The type key is ignored: the mask is read with one call that takes no type. If the call delivers
// no record, the value passed in stays as it was.
bool ZtrgInfoExInit::operator()(const vs_ztrgtyp_t&, vs_ztrginfoex_t& read) const {
  return frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](frvtools::TelvoSession& session) {
    vs_ztrginfoex_t* out = nullptr;
    const HRESULT hr = session.telvo()->ztrginfoex_get(&out);
    TaskMem guard(out);
    frvtools::check_call(hr);
    if (out) read = *out;
  });
}

// The session is opened inside the inner callback, so whether one is needed at all is decided by
// the comparison in write_if_changed.
bool ZtrgInfoExApply::operator()(const vs_ztrginfoex_t& read, const vs_ztrginfoex_t& edited) const {
  return Ferovan::write_if_changed(read, edited, [&] {
    return frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](frvtools::TelvoSession& session) {
      vs_ztrginfoex_t in = edited;
      vs_ztrginfoex_t* out = nullptr;
      const HRESULT hr = session.telvo()->ztrginfoex_set(&in, &out);
      TaskMem guard(out);
      frvtools::check_call(hr);
    });
  });
}

namespace {

// A stored time of day that is no time (hour above 23, minute or second above 59).
struct StoredTimeError {
  vs_uhrzeit_t time;
};

// The moment `hour`:`minute`:`second` local time on the given local date (daylight saving as
// the time zone decides).
int64_t local_moment(int year, int month, int day, unsigned hour, unsigned minute, unsigned second) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0: 1 January 1999 becomes tm_year 99, tm_mon 0,
  // tm_mday 1.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_min = static_cast<int>(minute);
  tm.tm_sec = static_cast<int>(second);
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// Answers false when the moment cannot be broken down; the caller must not use the parts then.
bool local_parts(int64_t moment, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(moment);
  return localtime_r(&t, &out) != nullptr;
}

// The base of the four pages: the weekday boxes, the time pickers, the copy of the edited list
// and the set-up errors, which end the sheet after one report.
class CZtrgPage : public ui::PropertyPage {
 public:
  CZtrgPage(int template_id, ZtrgData& data) : PropertyPage(own(), template_id), data_(data) {}

 protected:
  bool on_init_dialog() override {
    // Setup has to run before UpdateAll, because showing a weekday searches the entries that Setup
    // puts into the boxes. The base class is called even if Guarded has already ended the sheet.
    Guarded([&] {
      set_icon(IDC_ICON, own(), IDI_PAGE);
      set_text(IDC_HEADING, load(IDS_HEADING));
      Setup();
      UpdateAll();
    });
    return PropertyPage::on_init_dialog();
  }
  intptr_t on_notify(int, const ui::NotifyBase& n) override {
    // Goes through the virtual Changed, so the reset page can also note that the user touched it.
    if (n.code == ui::DTN_DATETIMECHANGE) Changed();
    return 0;
  }

  virtual void Setup() = 0;
  virtual void UpdateAll() = 0;
  virtual void Changed() { set_modified(); }

  // Runs `f`; a service error or a stored time that is no time is reported once and the sheet
  // ends with Cancel.
  template <class F>
  void Guarded(F&& f) {
    try {
      // A throw skips the rest of the work: if the second line of a page holds a bad time, the
      // lines after it are not filled.
      f();
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      End();
    } catch (const StoredTimeError& e) {
      char text[512];
      Ferovan::FormatResourceString(text, sizeof text, IDS_BAD_TIME, e.time.std, e.time.min, e.time.sek);
      show_box(0, text, IDS_FATAL_CAPTION);
      End();
    }
  }
  void End() {
    // The check on ended() keeps a second error from ending the same sheet again.
    if (sheet() && !sheet()->ended()) sheet()->end_sheet(ui::IDCANCEL);
  }

  // Puts the blank entry for "no weekday" at position 0 and the days after it. WeekdaySet,
  // ShowWeekday and TakeWeekday depend on that position. The box is emptied first, so filling it
  // again makes no duplicates.
  void FillWeekdays(int id) {
    ui::Control& box = ctl(id);
    box.reset_content();
    for (int d = VS_WDAY_NONE; d <= VS_WDAY_SUNDAY; ++d) {
      char text[200];
      FrvGetStringFromWday(text, sizeof text, static_cast<vs_wday_t>(d));
      box.add_string(d == VS_WDAY_NONE ? std::string() : std::string(text));
    }
    AdjustComboDropHeight(box, *this);
  }
  void ShowWeekday(int id, vs_wday_t day) {
    char text[200] = "";
    FrvGetStringFromWday(text, sizeof text, day);
    // A day without a text selects the blank entry. A text that is not in the box leaves the
    // selection alone.
    if (!*text) {
      set_cur_sel(id, 0);
      return;
    }
    const int at = ctl(id).find_string(text);
    if (at >= 0) set_cur_sel(id, at);
  }
  // The selected weekday into `field`; a box without a selection leaves it.
  void TakeWeekday(int id, vs_wday_t& field) const {
    const int at = cur_sel(id);
    if (at < 0) return;
    // Position 0 is answered directly because its text is empty. Other positions are turned back
    // into a day through the text FillWeekdays gave them, so both converters must agree on the
    // names.
    field = at == 0 ? VS_WDAY_NONE : FrvGetWdayFromString(ctl(id).items[static_cast<size_t>(at)].text.c_str());
  }
  // No selection (-1) and the blank entry (0) both count as not set.
  bool WeekdaySet(int id) const { return cur_sel(id) > 0; }

  // 23:59:59 passes, 24:00:00 throws. The 0xFFFFFFFF parts that TakeTime stores for an unreadable
  // moment throw as well.
  static void CheckTime(const vs_uhrzeit_t& t) {
    if (t.std > 23 || t.min > 59 || t.sek > 59) throw StoredTimeError{t};
  }
  // The time of day on 1 January 1999, local time.
  void ShowTime(int id, const vs_uhrzeit_t& t) {
    CheckTime(t);
    // The date merely carries the time: 07:30:00 is shown as that time on 1 January 1999, and
    // TakeTime reads back 7, 30 and 0 and drops the date.
    set_datetime(id, local_moment(1999, 1, 1, t.std, t.min, t.sek));
  }
  void TakeTime(int id, vs_uhrzeit_t& t) const {
    std::tm tm{};
    if (!local_parts(ctl(id).datetime, tm)) {
      t.std = t.min = t.sek = 0xFFFFFFFFu;
      return;
    }
    t.std = static_cast<unsigned>(tm.tm_hour);
    t.min = static_cast<unsigned>(tm.tm_min);
    t.sek = static_cast<unsigned>(tm.tm_sec);
  }

  // Marks `id`, shows `message` and fails the exchange.
  [[noreturn]] void Reject(ui::DataExchange& dx, int id, int message) {
    dx.prepare(id);
    ui::message_box(handle(), load(message), load(IDS_INVALID), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }

  // Returned by value: changes to the copy reach the other pages only when it is handed to
  // tasks.Set.
  ZtrgSequence Copy() const { return *data_.tasks.Get(true); }

  // Owned by CZtrgDialog and shared by the four pages and the sheet, so it has to outlive them.
  ZtrgData& data_;
};

// Starts a search record with all other fields zero. The page adds the fields that identify its
// record; after FindTimedTask has found it, callers read the stored interval from the same key.
vs_ztrginfoX_t Key(vs_ztrgtyp_t type) {
  vs_ztrginfoX_t k{};
  k.ztrgtyp = type;
  return k;
}

// ---- trunk authorisation (204)

struct AbEntry {
  // Group and switch direction pick the record; the plain numbers after them are the control ids
  // of its time box and its two weekday boxes.
  int grp;
  vs_ztrgschalt_t schalt;
  int time, from, to;
};
// The order matters: the up entry of group g (from 0) stands at g * 2 and its down entry right
// after it, which is how do_data_exchange finds the pairs.
constexpr AbEntry kAbEntries[] = {{1, VS_ZTRGSCHALT_HOCH, 203, 207, 208},
                                  {1, VS_ZTRGSCHALT_RUNTER, 206, 210, 211},
                                  {2, VS_ZTRGSCHALT_HOCH, 213, 215, 216},
                                  {2, VS_ZTRGSCHALT_RUNTER, 214, 217, 218}};
// The three arrays run in parallel, and the index is also the bit number in the mask. The ids are
// not in rising order: bit 1 belongs to control 222, bit 2 to 221.
constexpr int kAbMask[] = {IDC_AB_MASK0, IDC_AB_MASK1, IDC_AB_MASK2};
constexpr int kAbMaskLabel[] = {1220, 1222, 1221};
constexpr int kAbFeatures[] = {5, 6, 60};

class CZtrgPageAmtsber final : public CZtrgPage {
 public:
  explicit CZtrgPageAmtsber(ZtrgData& data) : CZtrgPage(IDD_AMTSBER, data) {}

 protected:
  void Setup() override {
    data_.tasks.Init(VS_ZTRGTYP_AMTSBERECHTIGUNG, false);
    data_.mask.Init(VS_ZTRGTYP_AMTSBERECHTIGUNG, false);
    for (const AbEntry& e : kAbEntries) {
      FillWeekdays(e.from);
      FillWeekdays(e.to);
    }
  }
  void UpdateAll() override {
    UpdateControls(2);
    // The switches reach their boxes only here: after a Delete they keep what the user set.
    const unsigned mask = data_.mask.Get(true)->ztrginfoexmask;
    // A mask of 5 (binary 101) checks the boxes of bits 0 and 2, which are controls 220 and 221.
    for (int i = 0; i < 3; ++i) set_check(kAbMask[i], (mask >> i) & 1u);
  }

  // 0 group 1, 1 group 2, 2 both; the switches' captions every time.
  void UpdateControls(int part) {
    const ZtrgSequence tasks = Copy();
    for (const AbEntry& e : kAbEntries) {
      // Part 0 selects group 1 and part 1 group 2; with part 2 no entry is skipped.
      if (part != 2 && e.grp != part + 1) continue;
      vs_ztrginfoX_t key = Key(VS_ZTRGTYP_AMTSBERECHTIGUNG);
      key.grp = e.grp;
      key.schalt = e.schalt;
      FindTimedTask(tasks, key);
      ShowTime(e.time, key.intervall.uhrzeit);
      ShowWeekday(e.from, key.intervall.von);
      ShowWeekday(e.to, key.intervall.bis);
    }
    for (int i = 0; i < 3; ++i) {
      char nr[8] = "", name[200] = "";
      FrvGetNrStringFromLm(nr, sizeof nr, static_cast<vs_lm_t>(kAbFeatures[i]));
      FrvGetStringFromAnlagenLM(name, sizeof name, static_cast<vs_lm_t>(kAbFeatures[i]));
      // The feature's number labels its box; its name stands beside it, where it may wrap.
      set_text(kAbMask[i], nr);
      set_text(kAbMaskLabel[i], name);
    }
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    // Only the saving direction does anything here, since UpdateControls puts the values into the
    // boxes.
    if (!dx.saving()) return;
    // Rules in order: both weekdays of a line, then switch up and switch down in pairs.
    for (int g = 0; g < 2; ++g) {
      const AbEntry& up = kAbEntries[g * 2];
      const AbEntry& down = kAbEntries[g * 2 + 1];
      for (const AbEntry* e : {&up, &down}) {
        if (WeekdaySet(e->from) && !WeekdaySet(e->to)) Reject(dx, e->to, IDS_SECOND_WEEKDAY);
        if (WeekdaySet(e->to) && !WeekdaySet(e->from)) Reject(dx, e->from, IDS_SECOND_WEEKDAY);
      }
      // Both weekday boxes of a line are known to agree by now, so testing the first one is enough
      // to tell whether the line is in use.
      if (WeekdaySet(up.from) && !WeekdaySet(down.from)) Reject(dx, down.from, IDS_PAIRS);
      if (WeekdaySet(down.from) && !WeekdaySet(up.from)) Reject(dx, up.from, IDS_PAIRS);
    }
  }

  bool on_kill_active() override {
    // If the base class refuses to leave the page, nothing is stored and the shared list keeps its
    // former state.
    if (!PropertyPage::on_kill_active()) return false;
    ZtrgSequence tasks = Copy();
    for (const AbEntry& e : kAbEntries) {
      vs_ztrginfoX_t key = Key(VS_ZTRGTYP_AMTSBERECHTIGUNG);
      key.grp = e.grp;
      key.schalt = e.schalt;
      // The lookup brings the stored interval into key, so a weekday box without a selection keeps
      // the stored day when key is written back.
      const size_t at = FindTimedTask(tasks, key);
      if (at == tasks.size()) continue;  // an entry the system did not deliver is not made
      TakeTime(e.time, key.intervall.uhrzeit);
      TakeWeekday(e.from, key.intervall.von);
      TakeWeekday(e.to, key.intervall.bis);
      tasks[at] = key;
    }
    data_.tasks.Set(tasks);
    vs_ztrginfoex_t mask{};
    // Bit i comes from box i: with the first and third boxes checked the mask becomes 1 | 4 = 5.
    for (int i = 0; i < 3; ++i)
      if (check_state(kAbMask[i]) == 1) mask.ztrginfoexmask |= 1u << i;
    data_.mask.Set(mask);
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (id == IDC_AB_DELETE1 || id == IDC_AB_DELETE2) {
      // The delete buttons are answered with true whatever the notification is, but only a click
      // deletes.
      if (code == ui::BN_CLICKED) Delete(id == IDC_AB_DELETE1 ? 1 : 2);
      return true;
    }
    if (code == ui::CBN_SELCHANGE || (code == ui::BN_CLICKED && std::count(std::begin(kAbMask), std::end(kAbMask), id)))
      set_modified();
    return false;
  }

 private:
  void Delete(int grp) {
    ZtrgSequence tasks = Copy();
    for (const AbEntry& e : kAbEntries) {
      if (e.grp != grp) continue;
      vs_ztrginfoX_t key = Key(VS_ZTRGTYP_AMTSBERECHTIGUNG);
      key.grp = e.grp;
      key.schalt = e.schalt;
      const size_t at = FindTimedTask(tasks, key);
      if (at == tasks.size()) continue;
      // The record is emptied and not erased, because the write policy compares both lists by
      // index; a missing record would shift those behind it.
      tasks[at].intervall = vs_ztrgintervall_t{};
    }
    // The list must be set before the redraw, which takes a new copy of it.
    data_.tasks.Set(tasks);
    // Only this group is redrawn. Entries typed for the other group are not in the list until the
    // page is left, and a full redraw would overwrite them.
    Guarded([&] { UpdateControls(grp - 1); });
    set_modified();
  }
};

// ---- DDI barring (202)

struct DwLine {
  // Row is the window on the page (0 to 5) and del its delete button, which the two lines of a
  // window share. Time, from and to are control ids.
  int row, grp, num;
  vs_ztrgdwsp_t dwsp;
  int time, from, to, del;
};
constexpr DwLine kDwLines[] = {
    {0, 1, 1, VS_ZTRGDWSP_SPERREN, 226, 227, 228, 212},   {0, 1, 1, VS_ZTRGDWSP_FREIGEBEN, 229, 234, 239, 212},
    {1, 1, 2, VS_ZTRGDWSP_SPERREN, 230, 235, 240, 219},   {1, 1, 2, VS_ZTRGDWSP_FREIGEBEN, 231, 236, 241, 219},
    {2, 1, 3, VS_ZTRGDWSP_SPERREN, 232, 237, 242, 418},   {2, 1, 3, VS_ZTRGDWSP_FREIGEBEN, 233, 238, 243, 418},
    {3, 2, 1, VS_ZTRGDWSP_SPERREN, 286, 267, 268, 225},   {3, 2, 1, VS_ZTRGDWSP_FREIGEBEN, 287, 269, 270, 225},
    {4, 2, 2, VS_ZTRGDWSP_SPERREN, 272, 273, 274, 271},   {4, 2, 2, VS_ZTRGDWSP_FREIGEBEN, 275, 276, 277, 271},
    {5, 2, 3, VS_ZTRGDWSP_SPERREN, 279, 280, 281, 278},   {5, 2, 3, VS_ZTRGDWSP_FREIGEBEN, 282, 283, 284, 278}};

// Type, group, number and direction together name one line's record; the rest stays zero for the
// lookup.
vs_ztrginfoX_t DwKey(const DwLine& l) {
  vs_ztrginfoX_t key = Key(VS_ZTRGTYP_DURCHWAHLSPERRE);
  key.grp = l.grp;
  key.dwspnum = l.num;
  key.dwsp = l.dwsp;
  return key;
}

class CZtrgPageDwsp final : public CZtrgPage {
 public:
  explicit CZtrgPageDwsp(ZtrgData& data) : CZtrgPage(IDD_DWSP, data) {}

 protected:
  void Setup() override {
    data_.tasks.Init(VS_ZTRGTYP_DURCHWAHLSPERRE, false);
    for (const DwLine& l : kDwLines) {
      FillWeekdays(l.from);
      FillWeekdays(l.to);
    }
  }
  void UpdateAll() override { UpdateControls(6); }

  // The lines of window `row` (0 to 5), or all lines for 6.
  void UpdateControls(int row) {
    const ZtrgSequence tasks = Copy();
    for (const DwLine& l : kDwLines) {
      // Row 6 lies outside the table's 0 to 5 and serves as the value for no filter.
      if (row != 6 && l.row != row) continue;
      vs_ztrginfoX_t key = DwKey(l);
      FindTimedTask(tasks, key);
      ShowTime(l.time, key.intervall.uhrzeit);
      ShowWeekday(l.from, key.intervall.von);
      ShowWeekday(l.to, key.intervall.bis);
    }
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    for (int w = 0; w < 6; ++w) {
      const DwLine& bar = kDwLines[w * 2];
      const DwLine& rel = kDwLines[w * 2 + 1];
      for (const DwLine* l : {&bar, &rel}) {
        if (WeekdaySet(l->from) && !WeekdaySet(l->to)) Reject(dx, l->to, IDS_SECOND_WEEKDAY);
        if (WeekdaySet(l->to) && !WeekdaySet(l->from)) Reject(dx, l->from, IDS_SECOND_WEEKDAY);
      }
      // A window is either empty or has both its bar and its release line. The line checks above
      // have made sure that the two boxes of a line agree.
      if (WeekdaySet(bar.from) && !WeekdaySet(rel.from)) Reject(dx, rel.from, IDS_PAIRS);
      if (WeekdaySet(rel.from) && !WeekdaySet(bar.from)) Reject(dx, bar.from, IDS_PAIRS);
    }
  }

  bool on_kill_active() override {
    if (!PropertyPage::on_kill_active()) return false;
    ZtrgSequence tasks = Copy();
    for (const DwLine& l : kDwLines) {
      vs_ztrginfoX_t key = DwKey(l);
      const size_t at = FindTimedTask(tasks, key);
      // A line whose record is not in the list is skipped, so its controls have no effect on what
      // is written.
      if (at == tasks.size()) continue;
      TakeTime(l.time, key.intervall.uhrzeit);
      TakeWeekday(l.from, key.intervall.von);
      TakeWeekday(l.to, key.intervall.bis);
      tasks[at] = key;
    }
    data_.tasks.Set(tasks);
    return true;
  }

  bool on_command(int id, unsigned code) override {
    // A button id occurs twice in the table, but both lines carry the same row, so the first hit
    // will do.
    for (const DwLine& l : kDwLines)
      if (l.del == id) {
        if (code == ui::BN_CLICKED) Delete(l.row);
        return true;
      }
    if (code == ui::CBN_SELCHANGE) set_modified();
    return false;
  }

 private:
  void Delete(int row) {
    ZtrgSequence tasks = Copy();
    for (const DwLine& l : kDwLines) {
      if (l.row != row) continue;
      vs_ztrginfoX_t key = DwKey(l);
      const size_t at = FindTimedTask(tasks, key);
      // Clears the bar and the release line of the window together; clearing one alone would break
      // the pair rule on the next save.
      if (at != tasks.size()) tasks[at].intervall = vs_ztrgintervall_t{};
    }
    data_.tasks.Set(tasks);
    // Limited to the deleted window, so times and weekdays typed in the other windows but not yet
    // stored stay on screen.
    Guarded([&] { UpdateControls(row); });
    set_modified();
  }
};

// ---- call variants (408)

struct AvRow {
  // Control ids of one row. They hold within this page alone: 212 is a delete button on other
  // pages too, and 339 is a label here but the date picker on the reset page.
  int from, to, variant, time, del, label;
};
constexpr AvRow kAvRows[] = {{304, 305, 306, 303, 212, 335}, {308, 309, 310, 307, 219, 336},
                             {312, 313, 314, 311, 418, 337}, {316, 317, 318, 315, 225, 338},
                             {320, 321, 322, 319, 271, 339}, {324, 325, 326, 323, 278, 340},
                             {328, 329, 330, 327, 285, 341}, {332, 333, 334, 331, 213, 342}};

class CZtrgPageAnvar final : public CZtrgPage {
 public:
  explicit CZtrgPageAnvar(ZtrgData& data) : CZtrgPage(IDD_ANVAR, data) {}

 protected:
  void Setup() override {
    data_.tasks.Init(VS_ZTRGTYP_ANRUFVARIANTE, false);
    const unsigned long version = data_.version;
    bool per_tenant = false;
    // Below version 3 no session is opened and the page stays without tenant tabs.
    if (version >= 3) {
      // Setup runs inside Guarded, so a ComError from this query is reported once and ends the
      // sheet.
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        bool both = true;
        for (int feature : {88, 89}) {
          vs_lm_t lm = static_cast<vs_lm_t>(feature);
          vs_lminfo_t* out = nullptr;
          const HRESULT hr = session.telvo()->lminfo_get(&lm, &out);
          TaskMem guard(out);
          frvtools::check_call(hr);
          // Both features have to be enabled; an answer without a record counts as not enabled.
          both = both && out && out->enabled == vs_bool_true;
        }
        session.end();
        per_tenant = both;
      });
    }
    // Tenant 1 is used when there are no tabs, whatever SetTenant was given, and also when the
    // given number is outside 1 to 4: a 7 opens tenant 1.
    tenant_ = 1;
    if (per_tenant) {
      if (data_.tenant >= 1 && data_.tenant <= 4) tenant_ = data_.tenant;
      for (unsigned t = 1; t <= 4; ++t) {
        char text[200] = "";
        FrvGetStringFromFirma(text, sizeof text, t);
        ctl(IDC_AV_TABS).add_string(text);
      }
      // Tabs count from 0 and tenants from 1, so tenant 3 selects tab 2.
      set_cur_sel(IDC_AV_TABS, tenant_ - 1);
    } else {
      show(IDC_AV_TABS, false);
    }
    // Later loops run to rows_, so rows hidden here are neither shown, checked nor stored.
    rows_ = version < 6 ? 2 : 8;
    for (int r = 0; r < 8; ++r) {
      const AvRow& row = kAvRows[r];
      if (r < rows_) {
        FillWeekdays(row.from);
        FillWeekdays(row.to);
        ui::Control& variant = ctl(row.variant);
        variant.reset_content();
        // The entries 0 to 9 are added in order, so the position equals the variant number;
        // StoreRows uses the selection directly as the value.
        for (int v = 0; v <= 9; ++v) variant.add_string(std::to_string(v));
        AdjustComboDropHeight(variant, *this);
        // With eight rows the first two get the captions "1." and "2."; with two rows their
        // captions are left as they are.
        if (r < 2 && version >= 6) set_text(row.label, std::to_string(r + 1) + ".");
      } else {
        for (int id : {row.from, row.to, row.variant, row.time, row.del, row.label}) show(id, false);
      }
    }
  }
  void UpdateAll() override { UpdateControls(); }

  // The rows of the current tenant, up to the first row the list does not hold.
  void UpdateControls() {
    const ZtrgSequence tasks = Copy();
    for (int r = 0; r < rows_; ++r) {
      vs_ztrginfoX_t key = RowKey(r);
      if (FindTimedTask(tasks, key) == tasks.size()) return;
      const AvRow& row = kAvRows[r];
      ShowTime(row.time, key.intervall.uhrzeit);
      ShowWeekday(row.from, key.intervall.von);
      ShowWeekday(row.to, key.intervall.bis);
      const int at = ctl(row.variant).find_string(std::to_string(key.var));
      if (at >= 0) set_cur_sel(row.variant, at);
    }
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    for (int r = 0; r < rows_; ++r) {
      const AvRow& row = kAvRows[r];
      // The two boxes must be both set or both empty, and the message marks the empty one. Rows
      // are independent here, without the pair rule of the other pages.
      if (WeekdaySet(row.from) != WeekdaySet(row.to))
        Reject(dx, WeekdaySet(row.from) ? row.to : row.from, IDS_SECOND_WEEKDAY);
    }
  }

  bool on_kill_active() override {
    if (!PropertyPage::on_kill_active()) return false;
    StoreRows();
    return true;
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id == IDC_AV_TABS && n.code == ui::TCN_SELCHANGE) {
      update_data(true);  // a failed row check has shown its message; the change goes on
      // The rows must be stored before tenant_ changes: RowKey builds its search from tenant_, so
      // the other order would put the old tenant's rows into the new tenant's records.
      StoreRows();
      tenant_ = cur_sel(IDC_AV_TABS) + 1;
      Guarded([&] { UpdateControls(); });
      return 0;
    }
    return CZtrgPage::on_notify(id, n);
  }

  bool on_command(int id, unsigned code) override {
    for (int r = 0; r < 8; ++r)
      if (kAvRows[r].del == id) {
        if (code == ui::BN_CLICKED) Delete(r);
        return true;
      }
    if (code == ui::CBN_SELCHANGE) set_modified();
    return false;
  }

 private:
  // Rows are numbered from 1 in the record: row 0 of tenant 2 is looked up with fanr 2 and schalt
  // 1.
  vs_ztrginfoX_t RowKey(int r) const {
    vs_ztrginfoX_t key = Key(VS_ZTRGTYP_ANRUFVARIANTE);
    key.fanr = tenant_;
    key.schalt = static_cast<vs_ztrgschalt_t>(r + 1);
    return key;
  }
  void StoreRows() {
    ZtrgSequence tasks = Copy();
    for (int r = 0; r < rows_; ++r) {
      vs_ztrginfoX_t key = RowKey(r);
      const size_t at = FindTimedTask(tasks, key);
      if (at == tasks.size()) continue;
      const AvRow& row = kAvRows[r];
      TakeTime(row.time, key.intervall.uhrzeit);
      // An empty box leaves the stored weekday in place. After a tab change with a failed row
      // check, a half-filled row therefore changes just the half that is set.
      if (WeekdaySet(row.from)) TakeWeekday(row.from, key.intervall.von);
      if (WeekdaySet(row.to)) TakeWeekday(row.to, key.intervall.bis);
      if (cur_sel(row.variant) >= 0) key.var = static_cast<unsigned>(cur_sel(row.variant));
      tasks[at] = key;
    }
    data_.tasks.Set(tasks);
  }
  void Delete(int r) {
    ZtrgSequence tasks = Copy();
    vs_ztrginfoX_t key = RowKey(r);
    const size_t at = FindTimedTask(tasks, key);
    if (at != tasks.size()) {
      tasks[at].intervall = vs_ztrgintervall_t{};
      // An emptied row goes back to variant 1, not 0, since 0 is itself an entry of the list.
      tasks[at].var = 1;
    }
    data_.tasks.Set(tasks);
    Guarded([&] { UpdateControls(); });
    set_modified();
  }

  // Tenant whose rows are on screen, from 1; it goes into each search key made by RowKey.
  int tenant_ = 1;
  int rows_ = 2;
};

// ---- reset (407)

class CZtrgPageReset final : public CZtrgPage {
 public:
  explicit CZtrgPageReset(ZtrgData& data) : CZtrgPage(IDD_RESET, data) {}

 protected:
  void Setup() override {
    data_.tasks.Init(VS_ZTRGTYP_RESET, false);
    // The one-time box and the moment controls exclude each other, as OneTimeBox is false when the
    // records carry a moment.
    show(IDC_RS_ONETIME, OneTimeBox());
    for (int id : {IDC_RS_REPEAT, IDC_RS_ONCE, IDC_RS_DATE}) show(id, data_.moments);
    FillWeekdays(IDC_RS_FROM);
    FillWeekdays(IDC_RS_TO);
  }
  void UpdateAll() override { UpdateControls(); }

  void UpdateControls() {
    vs_ztrginfoX_t key = Key(VS_ZTRGTYP_RESET);
    FindTimedTask(Copy(), key);
    const vs_ztrgintervall_t& iv = key.intervall;
    if (OneTimeBox()) {
      // Without a moment, one-time is expressed by the weekdays: the first is set and the second
      // is none.
      const bool once = iv.von != VS_WDAY_NONE && iv.bis == VS_WDAY_NONE;
      set_check(IDC_RS_ONETIME, once ? 1 : 0);
      enable(IDC_RS_TO, !once);
    }
    if (data_.moments) Mode(key.einmaldatum != 0);
    // Checked here because this page calls local_moment itself and does not go through ShowTime.
    // Without it mktime would quietly turn 25:00 into 01:00 of the next day.
    CheckTime(iv.uhrzeit);
    std::tm today{};
    local_parts(ui::host().clock().wall_time(), today);
    // Today's date is the start value, so the date picker opens on today if the record holds no
    // moment.
    int64_t shown = local_moment(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, iv.uhrzeit.std,
                                 iv.uhrzeit.min, iv.uhrzeit.sek);
    if (data_.moments && key.einmaldatum != 0) {
      // The moment counts wall-clock seconds: its UTC breakdown is the local date and time.
      const std::time_t wall = static_cast<std::time_t>(key.einmaldatum);
      std::tm tm{};
      gmtime_r(&wall, &tm);
      // For example, 115200 seconds break down in UTC to 2 January 1970, 08:00, and the pickers
      // show that date and 08:00 in whatever zone the machine uses.
      shown = local_moment(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, static_cast<unsigned>(tm.tm_hour),
                           static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
    }
    set_datetime(IDC_RS_TIME, shown);
    if (data_.moments) set_datetime(IDC_RS_DATE, shown);
    ShowWeekday(IDC_RS_FROM, iv.von);
    ShowWeekday(IDC_RS_TO, iv.bis);
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    // Until the user changes something the rules are skipped, so an empty or incomplete stored
    // record does not keep the page from being left.
    if (!dx.saving() || !changed_) return;
    if (data_.moments && check_state(IDC_RS_ONCE) == 1) return;
    if (!WeekdaySet(IDC_RS_FROM)) Reject(dx, IDC_RS_FROM, IDS_SECOND_WEEKDAY);
    // From here the first weekday is known to be set. A missing second one is accepted only with
    // the one-time box checked.
    if (WeekdaySet(IDC_RS_TO)) return;
    if (OneTimeBox() && check_state(IDC_RS_ONETIME) == 1) return;
    Reject(dx, IDC_RS_TO, IDS_SECOND_WEEKDAY);
  }

  bool on_kill_active() override {
    if (!PropertyPage::on_kill_active()) return false;
    ZtrgSequence tasks = Copy();
    vs_ztrginfoX_t key = Key(VS_ZTRGTYP_RESET);
    const size_t at = FindTimedTask(tasks, key);
    // Without a reset record there is nowhere to store the controls, and the page may still be
    // left.
    if (at == tasks.size()) return true;
    vs_ztrgintervall_t& iv = key.intervall;
    if (!data_.moments || check_state(IDC_RS_REPEAT) == 1) {
      // A repeating task must not keep an old moment: UpdateControls takes a value other than 0 as
      // one-time.
      key.einmaldatum = 0;
      TakeTime(IDC_RS_TIME, iv.uhrzeit);
      TakeWeekday(IDC_RS_FROM, iv.von);
      if (OneTimeBox() && check_state(IDC_RS_ONETIME) == 1)
        iv.bis = VS_WDAY_NONE;
      else
        TakeWeekday(IDC_RS_TO, iv.bis);
    } else {
      // The reverse case: a one-time task keeps no weekdays or time of day in the interval, as the
      // moment holds both date and time.
      iv = vs_ztrgintervall_t{};
      std::tm date{}, time{};
      local_parts(ctl(IDC_RS_DATE).datetime, date);
      local_parts(ctl(IDC_RS_TIME).datetime, time);
      date.tm_hour = time.tm_hour;
      date.tm_min = time.tm_min;
      date.tm_sec = time.tm_sec;
      // The local date and time are converted as if they were UTC, the exact reverse of the
      // gmtime_r step in UpdateControls. Using mktime here would shift the shown time by the
      // zone's offset.
      const int64_t wall = static_cast<int64_t>(timegm(&date));
      // The field is unsigned and 0 means no moment. A date before 1970 gives a negative count and
      // one past 0xFFFFFFFF does not fit, so both are stored as 0.
      key.einmaldatum = wall > 0 && wall <= 0xFFFFFFFFll ? static_cast<unsigned>(wall) : 0;
    }
    tasks[at] = key;
    data_.tasks.Set(tasks);
    return true;
  }

  // Besides marking the page it switches on the checks in do_data_exchange.
  void Changed() override {
    changed_ = true;
    set_modified();
  }

  bool on_command(int id, unsigned code) override {
    if (code == ui::CBN_SELCHANGE && (id == IDC_RS_FROM || id == IDC_RS_TO)) {
      Changed();
      return true;
    }
    if (code != ui::BN_CLICKED) return false;
    switch (id) {
      case IDC_RS_ONCE:
      case IDC_RS_REPEAT:
        check_radio(IDC_RS_REPEAT, IDC_RS_ONCE, id);
        Mode(id == IDC_RS_ONCE);
        Changed();
        return true;
      case IDC_RS_ONETIME:
        // The second weekday has no meaning for a one-time task, so its box is locked while the
        // one-time box is checked.
        enable(IDC_RS_TO, check_state(IDC_RS_ONETIME) != 1);
        Changed();
        return true;
      case IDC_RS_DELETE:
        Delete();
        return true;
      default:
        return false;
    }
  }

 private:
  // The "one-time" box of interface 12, where the records carry no moment.
  bool OneTimeBox() const { return data_.version == 12 && !data_.moments; }
  // Sets the radio pair and enables the matching controls: the date for one-time, the weekdays for
  // repeating. The time picker stays untouched because both modes use it.
  void Mode(bool once) {
    check_radio(IDC_RS_REPEAT, IDC_RS_ONCE, once ? IDC_RS_ONCE : IDC_RS_REPEAT);
    enable(IDC_RS_DATE, once);
    for (int id : {IDC_RS_FROM_LABEL, IDC_RS_TO_LABEL, IDC_RS_FROM, IDC_RS_TO}) enable(id, !once);
  }
  void Delete() {
    ZtrgSequence tasks = Copy();
    vs_ztrginfoX_t key = Key(VS_ZTRGTYP_RESET);
    const size_t at = FindTimedTask(tasks, key);
    if (at != tasks.size()) {
      tasks[at].intervall = vs_ztrgintervall_t{};
      // With the moment gone, the redraw below also switches the page back to repeating.
      tasks[at].einmaldatum = 0;
    }
    data_.tasks.Set(tasks);
    Guarded([&] { UpdateControls(); });
    // An emptied record has no weekdays and would fail the check for a changed page, so the mark
    // is taken back after the redraw. The page still counts as modified, so that the deletion can
    // be applied.
    changed_ = false;
    set_modified();
  }

  // True once the user has changed a control, until a Delete; it decides whether the weekday rules
  // apply.
  bool changed_ = false;
};

// The sheet writes the list, then the mask, once the pages have stored their controls; a failed
// write keeps it open with its pages modified.
class CZtrgSheet final : public ui::PropertySheet {
 public:
  explicit CZtrgSheet(ZtrgData& data) : PropertySheet(load(IDS_CAPTION)), data_(data) {
    // The order gives the numbers that SetStartPage uses: 0 trunk authorisation, 1 DDI barring, 2
    // call variants, 3 reset.
    add_page(std::make_shared<CZtrgPageAmtsber>(data));
    add_page(std::make_shared<CZtrgPageDwsp>(data));
    add_page(std::make_shared<CZtrgPageAnvar>(data));
    add_page(std::make_shared<CZtrgPageReset>(data));
  }
  bool wrote() const { return wrote_; }

 protected:
  bool on_applied() override {
    // Compared before the writes, while the read and edited copies still show whether there was
    // anything to write.
    const bool changed = Ferovan::differs(*data_.tasks.Get(false), *data_.tasks.Get(true)) ||
                         Ferovan::differs(*data_.mask.Get(false), *data_.mask.Get(true));
    // The mask is not written if the list fails.
    if (!data_.tasks.Apply() || !data_.mask.Apply()) return false;
    // Stays true over several Apply clicks, so a later Apply without changes, or a Cancel, does
    // not hide that something was written.
    wrote_ = wrote_ || changed;
    return true;
  }

 private:
  ZtrgData& data_;
  bool wrote_ = false;
};

}  // namespace

CZtrgDialog::CZtrgDialog() = default;
CZtrgDialog::~CZtrgDialog() = default;

HRESULT CZtrgDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvZtrgDialog>(this)}, riid, ppv);
}

HRESULT CZtrgDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

// Takes any number; DoModal uses it only if the sheet has such a page and otherwise leaves the
// sheet's own start page.
HRESULT CZtrgDialog::SetStartPage(int32_t page) {
  start_page_ = page;
  return S_OK;
}

HRESULT CZtrgDialog::SetTenant(int32_t tenant) {
  // The range is checked later by the call-variant page, and the value takes effect with the next
  // DoModal.
  tenant_ = tenant;
  return S_OK;
}

HRESULT CZtrgDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  // Runs for the first call only. The data then lives as long as the dialog object, also when a
  // read failed.
  if (!data_) {
    data_ = std::make_unique<ZtrgData>();
    ui::WaitCursor wait;
    // An answer of 0 keeps the default version 1, with which the call-variant page shows two rows
    // and no tenant tabs.
    if (const com::ULONG version = frvtools::telvo_version()) data_->version = version;
    t_read_moments = false;
    data_->tasks.Init(VS_ZTRGTYP_NONE, true);  // all types; a failure has been shown
    // Taken over directly after the read, because the flag belongs to the thread and a later read
    // could change it.
    data_->moments = t_read_moments;
    data_->mask.Init(VS_ZTRGTYP_NONE, true);
  }
  // Copied on each call, outside the first-time block, so a SetTenant between two calls is
  // respected.
  data_->tenant = tenant_;
  CZtrgSheet sheet(*data_);
  sheet.set_help_button(false);
  if (start_page_ >= 0 && start_page_ < sheet.page_count()) sheet.set_start_page(start_page_);
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, sheet.wrote());
}

HRESULT CZtrgDialog::GetTasks(vs_ztrginfo_t** records, uint32_t* count) {
  if (!records || !count) return com::E_POINTER;
  *records = nullptr;
  *count = 0;
  if (!data_) return com::E_UNEXPECTED;  // nothing read before the first DoModal
  // This is the edited list, so it can hold changes that were stored by a page but not written to
  // the system.
  const ZtrgSequence& tasks = *data_->tasks.Get(true);
  *count = static_cast<uint32_t>(tasks.size());
  // Room for at least one record is requested, so an empty list asks for a real block and not for
  // zero bytes. The memory is handed to the caller, who releases it with CoTaskMemFree.
  auto* out = static_cast<vs_ztrginfo_t*>(com::CoTaskMemAlloc(sizeof(vs_ztrginfo_t) * (tasks.empty() ? 1 : tasks.size())));
  if (!out) return S_OK;
  // Copies the leading vs_ztrginfo_t part of each longer record; whatever follows it, is not
  // handed out.
  for (size_t i = 0; i < tasks.size(); ++i) std::memcpy(&out[i], &tasks[i], sizeof(vs_ztrginfo_t));
  *records = out;
  return S_OK;
}

}  // namespace frvtimedtaskdlg
