// The rows of the timed-task report: the system clock, trunk-authorisation switching, DDI
// barring, call-variant switching and the reset, each a bold heading, its task rows (or a note)
// and a separator.
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "timedtasks.h"

namespace frvtimedtasks {

namespace {

using frvtimedtaskdlg::FindTimedTask;
using frvtimedtaskdlg::vs_ztrginfoX_t;
namespace ui = platform::ui;

// IsSeparator recognises a rule by this text in the name column, so no other row may use it as its
// name.
constexpr char kSeparator[] = "----";
// The indent is more than layout: IsHeading takes a row whose name starts without a blank for a
// heading, so an unindented task would be drawn bold.
constexpr char kIndent[] = "    ";

std::string load(int id) { return ui::load_string(id); }

// The string `id` with its one numeric insert (%1!d!) replaced by `number`.
std::string with_number(int id, int number) {
  // The first mark found is replaced, in either spelling: "to variant %1!d!" with 2 gives "to
  // variant 2". A string with neither mark comes back unchanged.
  std::string text = load(id);
  for (const char* mark : {"%1!d!", "%1!u!"}) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) return text.replace(at, std::string(mark).size(), std::to_string(number));
  }
  return text;
}

std::string weekday(vs_wday_t day) {
  char text[64] = {};
  FrvGetStringFromWday(text, sizeof text, day);
  return text;
}

// The remainders hold each part to two digits, so the text is five characters long whatever the
// input: 7 and 5 give "07:05". Hours and minutes are not checked against the clock's range.
std::string clock_text(unsigned hour, unsigned minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", hour % 100u, minute % 100u);
  return text;
}

// Collects the rows in order and stamps each with the current kind, which stays in force for
// notes, blanks and rules until heading or set_kind changes it. The input is held by reference and
// must outlive the builder.
class Builder {
 public:
  explicit Builder(const ReportInput& in) : in_(in) {}

  void heading(int id, uint32_t kind) {
    kind_ = kind;
    row(load(id), " ", " ", " ");
  }
  void row(std::string name, std::string time, std::string from, std::string to) {
    rows_.push_back({std::move(name), std::move(time), std::move(from), std::move(to), kind_});
  }
  void note(int id) { row(kIndent + load(id), " ", " ", " "); }
  void blank() { row("", "", "", ""); }
  void separator() { row(kSeparator, kSeparator, kSeparator, kSeparator); }
  void task(const std::string& name, const vs_ztrginfoX_t& t) {
    row(kIndent + name, clock_text(t.intervall.uhrzeit.std, t.intervall.uhrzeit.min), weekday(t.intervall.von),
        weekday(t.intervall.bis));
  }
  // Whether the task of `key` is in the sequence and programmed (`von` set); copies it into `key`.
  bool programmed(vs_ztrginfoX_t& key) const {
    // The order matters: FindTimedTask fills `key`, and only then does `von` belong to the stored
    // task.
    return FindTimedTask(in_.tasks, key) < in_.tasks.size() && key.intervall.von != VS_WDAY_NONE;
  }
  // Leaves `von` unchecked, because a one-time reset can be stored without a weekday.
  bool found(vs_ztrginfoX_t& key) const { return FindTimedTask(in_.tasks, key) < in_.tasks.size(); }
  void set_kind(uint32_t kind) { kind_ = kind; }
  // Moves the rows out, so this is the last call on a builder.
  std::vector<TaskRow> take() { return std::move(rows_); }

 private:
  const ReportInput& in_;
  std::vector<TaskRow> rows_;
  uint32_t kind_ = kDateTime;
};

// Fields the caller does not set stay zero; the sections fill in those that tell tasks of one type
// apart.
vs_ztrginfoX_t key(vs_ztrgtyp_t type) {
  vs_ztrginfoX_t k{};
  k.ztrgtyp = type;
  return k;
}

// "    <date>" and the hours and minutes of the system clock: the long date with the time, cut at
// its last blank, the time cut at its last colon.
void date_time(Builder& b, const ReportInput& in) {
  b.heading(IDS_DATETIME, kDateTime);
  if (in.offline) {
    b.note(IDS_OFFLINE);
  } else {
    char text[256] = {};
    FrvGetStringFromTimet2(text, sizeof text, in.clock, false, false, false);
    std::string date = text, time;
    // A text such as "1 January 2026 04:45:00" gives the date "1 January 2026" and the time
    // "04:45". Without a blank the whole text stays in the name column and the time is empty.
    const size_t blank = date.rfind(' ');
    if (blank != std::string::npos) {
      time = date.substr(blank + 1);
      date.resize(blank);
      const size_t colon = time.rfind(':');
      time = colon == std::string::npos ? std::string() : time.substr(0, colon);
    }
    b.row(kIndent + date, time, " ", " ");
  }
  b.separator();
}

void trunk(Builder& b) {
  b.heading(IDS_TRUNK, kTrunk);
  bool listed = false, group1 = false;
  for (int group = 1; group <= 2; ++group) {
    // Group 1 directly follows the heading, so its blank row counts as done from the start.
    bool blank_done = group == 1;
    for (vs_ztrgschalt_t dir : {VS_ZTRGSCHALT_HOCH, VS_ZTRGSCHALT_RUNTER}) {
      vs_ztrginfoX_t k = key(VS_ZTRGTYP_AMTSBERECHTIGUNG);
      k.grp = group;
      k.schalt = dir;
      if (!b.programmed(k)) continue;
      if (!blank_done) {
        // Group 2 gets a blank row before its first task only if group 1 listed something; alone,
        // it follows the heading directly.
        if (group1) b.blank();
        blank_done = true;
      }
      b.task(load(group == 1 ? IDS_GROUP1 : IDS_GROUP2) + ": " + load(dir == VS_ZTRGSCHALT_HOCH ? IDS_UP : IDS_DOWN), k);
      listed = true;
      if (group == 1) group1 = true;
    }
  }
  if (!listed) b.note(IDS_NO_TASK);
  b.separator();
}

void ddi(Builder& b) {
  b.heading(IDS_DDI, kDdi);
  bool listed = false, group1 = false;
  for (int group = 1; group <= 2; ++group) {
    bool blank_done = group == 1;
    for (int number = 1; number <= 3; ++number) {
      // The loops set the row order: by group, then number, with barring before releasing, which
      // makes twelve rows at most.
      for (vs_ztrgdwsp_t action : {VS_ZTRGDWSP_SPERREN, VS_ZTRGDWSP_FREIGEBEN}) {
        vs_ztrginfoX_t k = key(VS_ZTRGTYP_DURCHWAHLSPERRE);
        k.grp = group;
        k.dwspnum = number;
        k.dwsp = action;
        if (!b.programmed(k)) continue;
        if (!blank_done) {
          if (group1) b.blank();
          blank_done = true;
        }
        b.task(load(group == 1 ? IDS_GROUP1 : IDS_GROUP2) + ": " + std::to_string(number) + "." +
                   load(action == VS_ZTRGDWSP_SPERREN ? IDS_BAR : IDS_RELEASE),
               k);
        listed = true;
        if (group == 1) group1 = true;
      }
    }
  }
  if (!listed) b.note(IDS_NO_TASK);
  b.separator();
}

void variants(Builder& b, const ReportInput& in) {
  b.heading(IDS_VARIANTS, kVariantTenant1);
  bool listed = false;
  const int tenants = in.tenant_mode ? 4 : 1;
  for (int tenant = 1; tenant <= tenants; ++tenant) {
    // Set before the tenant's blank row is added, so that row already has the kind of the tenant
    // it introduces.
    b.set_kind(kVariantTenant1 + static_cast<uint32_t>(tenant - 1));
    bool blank_done = false;
    // Above version 5 a tenant has eight numbered switchings. Up to version 5 it has two, where 1
    // is worded as up and 2 as down.
    const int switchings = in.version > 5 ? 8 : 2;
    for (int s = 1; s <= switchings; ++s) {
      vs_ztrginfoX_t k = key(VS_ZTRGTYP_ANRUFVARIANTE);
      k.fanr = tenant;
      k.schalt = static_cast<vs_ztrgschalt_t>(s);
      if (!b.programmed(k)) continue;
      if (!blank_done) {
        if (listed) b.blank();
        blank_done = true;
      }
      const int variant = static_cast<int>(k.var);
      const std::string text = in.version > 5 ? with_number(IDS_TO_VARIANT, variant)
                                              : with_number(s == 1 ? IDS_UP_VARIANT : IDS_DOWN_VARIANT, variant);
      b.task(in.tenant_mode ? load(IDS_TENANT) + " " + std::to_string(tenant) + ": " + text : text, k);
      listed = true;
    }
  }
  if (!listed) {
    // The loop leaves the kind at the last tenant tried; the note goes back to tenant 1, like the
    // heading.
    b.set_kind(kVariantTenant1);
    b.note(IDS_NO_TASK);
  }
  b.separator();
}

// A one-time moment: the stored wall-clock fields taken as local time.
bool local_moment(unsigned stored, std::tm& local, int64_t& moment) {
  const std::time_t t = static_cast<std::time_t>(stored);
  std::tm parts{};
  if (!gmtime_r(&t, &parts)) return false;
  // -1 makes mktime work out itself whether daylight saving time applies on that date.
  parts.tm_isdst = -1;
  const std::time_t m = std::mktime(&parts);
  if (m == static_cast<std::time_t>(-1) || !localtime_r(&m, &local)) return false;
  moment = static_cast<int64_t>(m);
  return true;
}

void reset(Builder& b, const ReportInput& in) {
  b.heading(IDS_RESET, kReset);
  vs_ztrginfoX_t k = key(VS_ZTRGTYP_RESET);
  const bool found = b.found(k);
  std::tm local{};
  int64_t moment = 0;
  // The one-time moment comes before the weekly interval. local_moment stands last because it
  // fills the values the branch uses; if it fails, the weekly branch is still tried.
  if (found && in.version > 12 && k.einmaldatum != 0 && local_moment(k.einmaldatum, local, moment)) {
    char date[256] = {};
    FrvGetStringFromTimet2(date, sizeof date, moment, false, true, true);
    b.row(kIndent + std::string(date), clock_text(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min)),
          " ", " ");
  } else if (found && k.intervall.von != VS_WDAY_NONE) {
    b.task(load(IDS_RESET_TASK), k);
  } else {
    b.note(IDS_NO_TASK);
  }
  b.separator();
}

}  // namespace

bool IsSeparator(const TaskRow& row) { return row.name == kSeparator; }
// The test for an empty name must precede name[0]; it also keeps blank rows from counting as
// headings.
bool IsHeading(const TaskRow& row) { return !row.name.empty() && row.name[0] != ' ' && !IsSeparator(row); }

// The order of these calls is the order on screen, and a row's position becomes its item number in
// the folder. Each section yields at least a heading, one row and a rule, so the report has no
// fewer than 15 rows.
std::vector<TaskRow> BuildReport(const ReportInput& input) {
  Builder b(input);
  date_time(b, input);
  trunk(b);
  ddi(b);
  variants(b, input);
  reset(b, input);
  return b.take();
}

}  // namespace frvtimedtasks
