/*
 * Edits a telephone system's least-cost-routing data in a three-page property sheet: providers,
 * area numbers and time table. CLcrDialog::DoModal builds a CLcrSheet, whose provider and area
 * tables are shared by the pages through a reference. A page reads the tables it needs when it
 * becomes active, sends a change to the system through in_session, then reads again and refills
 * its list, so the lists show what the system answered and not what was typed. Time entries are
 * not kept in the sheet; they are fetched for one area at a time. The sort order of the areas is
 * carried from one run of the dialog to the next.
 */
#include "lcr_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ferovan/dialog_class.h"
#include "ferovan/guards.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/list_control.h"

namespace frvcheaproutedlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_FALSE;
using com::S_OK;

namespace {

// Both aliases free memory that a service call handed out. A guard is built directly after the
// call and before check_call, so the memory is released even if check_call throws.
template <class T>
using VarArray = Ferovan::CAutoCoTaskMemFreeVarArray<T>;
using TaskMem = Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree>;

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string load(int id) { return ui::load_string(id); }

// A field filled to its last byte has no terminating zero, so the length is limited to N.
template <size_t N>
std::string bounded(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Clears the whole field first, so no old bytes remain behind a short text, and copies at most N -
// 1 characters, so a terminating zero is left.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}
// The id's bytes as a map key. They compare byte by byte, which fixes the order of the provider
// table and with it the numbering in the new-entry dialog's combos.
std::array<uint8_t, 4> key_of(const vs_id_t& id) {
  std::array<uint8_t, 4> k;
  std::memcpy(k.data(), &id, 4);
  return k;
}

bool equal_nocase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The leading hexadecimal digits as a signed 32-bit value, past 0x7FFFFFFF held there.
long long number_value(const std::string& text) {
  // "0211" gives 0x211 = 529 and "12#4" stops at the "#" with 0x12 = 18. Text with no leading
  // digit gives 0.
  long long v = 0;
  for (char c : text) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
                                                               : -1;
    if (d < 0) break;
    // Holding the value at each step keeps long numbers from overflowing: "80000000" becomes
    // 0x7FFFFFFF, and further digits leave it there. All such long numbers therefore compare
    // equal.
    v = std::min<long long>(v * 16 + d, 0x7FFFFFFF);
  }
  return v;
}

std::string time_text(uint32_t seconds) {
  char text[16];
  // 27000 seconds give 27000 / 3600 = 7 and 1800 / 60 = 30, so "07:30". Leftover seconds are
  // dropped.
  std::snprintf(text, sizeof text, "%02u:%02u", seconds / 3600, (seconds % 3600) / 60);
  return text;
}

// Runs `body(telvo)` in a session of its own; a failure is shown over `window`.
template <class Body>
HRESULT in_session(ui::Handle window, Body&& body) {
  // An exception from `body` skips session.end(), which is reached only after the body has
  // returned normally. Since the failure has already been reported here, callers just test the
  // result and must not show a second message.
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      body(session.telvo());
      session.end();
    });
    return S_OK;
  } catch (const ComError& e) {
    return FrvReportError(window, e);
  }
}

// Collects the row numbers, in ascending order, before the caller acts on them. They stay valid as
// long as the list control is not refilled, so the remove methods refill after their loops.
std::vector<int> selected_rows(ui::Window& w, int id) {
  std::vector<int> rows;
  const ui::ListControl& list = *w.ctl(id).list;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) rows.push_back(i);
  return rows;
}

// Each pair in `cols` is the string id of the heading and the column's width. Old columns are
// removed first, so a repeated call does not add them twice.
void columns(ui::Window& w, int id, std::initializer_list<std::pair<int, int>> cols, bool grid_rows) {
  ui::ListControl& list = *w.ctl(id).list;
  list.style.full_row_select = grid_rows;
  while (list.column_count() > 0) list.delete_column(0);
  int i = 0;
  for (const auto& [text, width] : cols) list.insert_column(i++, ui::ListColumn{load(text), ui::LVCFMT_LEFT, width});
}

void add_row(ui::Window& w, int id, std::vector<std::string> texts, std::vector<uint8_t> data = {}) {
  ui::ListControl& list = *w.ctl(id).list;
  ui::ListRow row;
  row.texts = std::move(texts);
  row.data = std::move(data);
  list.insert_item(list.count(), std::move(row));
}

// Both codes are needed: a selection can also change without a click, for instance by the
// keyboard.
bool is_list_click(int id, int list, const ui::NotifyBase& n) {
  return id == list && (n.code == ui::NM_CLICK || n.code == ui::LVN_ITEMCHANGED);
}

// Gives the pages their common access to the sheet's tables and sort order. The sheet is held by
// reference, so it must outlive its pages.
class CLcrPage : public ui::PropertyPage {
 public:
  CLcrPage(int template_id, CLcrSheet& sheet) : PropertyPage(own(), template_id), sheet_(sheet) {}

 protected:
  CLcrSheet& sheet_;
};

// ---- providers

class CLcrProvPage final : public CLcrPage {
 public:
  explicit CLcrProvPage(CLcrSheet& sheet) : CLcrPage(IDD_PROVIDERS, sheet) {}

 protected:
  bool on_init_dialog() override {
    const bool r = PropertyPage::on_init_dialog();
    enable(IDC_REMOVE, false);
    enable(IDC_ADD, false);
    limit_text(IDC_PROV_CODE, 24);
    limit_text(IDC_PROV_NAME, 20);
    columns(*this, IDC_PROV_LIST, {{IDS_COL_NETWORK_CODE, 80}, {IDS_COL_PROVIDER, 140}}, false);
    return r;
  }
  // Reads on each activation, not once at the start, so changes made since the last visit appear.
  // If reading fails, the table is empty and so is the list.
  bool on_set_active() override {
    sheet_.ReadProviders();
    refill();
    return PropertyPage::on_set_active();
  }
  bool on_command(int id, unsigned code) override {
    if ((id == IDC_PROV_CODE || id == IDC_PROV_NAME) && code == ui::EN_CHANGE) {
      enable(IDC_ADD, addable());
      return true;
    }
    if (id == IDC_ADD && code == ui::BN_CLICKED) return add(), true;
    if (id == IDC_REMOVE && code == ui::BN_CLICKED) return remove(), true;
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (is_list_click(id, IDC_PROV_LIST, n)) enable(IDC_REMOVE, !selected_rows(*this, IDC_PROV_LIST).empty());
    return 0;
  }

 private:
  // Code and name must each be unused: a new code with a known name is refused, as is the reverse.
  // The comparison is exact, including upper and lower case.
  bool addable() const {
    const std::string code = text(IDC_PROV_CODE), name = text(IDC_PROV_NAME);
    if (code.empty() || name.empty()) return false;
    for (const auto& [key, p] : sheet_.providers)
      if (bounded(p.provrnr.tbedialnr) == code || bounded(p.provname.lcrprovname) == name) return false;
    return true;
  }
  void refill() {
    ctl(IDC_PROV_LIST).list->delete_all();
    for (const auto& [key, p] : sheet_.providers)
      add_row(*this, IDC_PROV_LIST, {bounded(p.provrnr.tbedialnr), bounded(p.provname.lcrprovname)});
  }
  void add() {
    vs_lcrprovinfo_t record{};
    // The cut to 24 characters repeats the edit field's limit; put() then also keeps the text
    // within the record's field.
    put(record.provrnr.tbedialnr, text(IDC_PROV_CODE).substr(0, 24));
    put(record.provname.lcrprovname, text(IDC_PROV_NAME).substr(0, 20));
    // On failure the input stays in the fields, so the user can change it and try again.
    if (sheet_.CreateProvider(record) != S_OK) return;
    set_text(IDC_PROV_CODE, "");
    set_text(IDC_PROV_NAME, "");
    enable(IDC_ADD, false);
    enable(IDC_REMOVE, false);
    set_focus(IDC_PROV_CODE);
    sheet_.ReadProviders();
    refill();
  }
  void remove() {
    ui::ListControl& list = *ctl(IDC_PROV_LIST).list;
    // The rows hold just code and name, so FindProvider has to supply the id from the sheet's
    // table before the deletion. A row that has no match there is passed over.
    for (int row : selected_rows(*this, IDC_PROV_LIST)) {
      vs_lcrprovinfo_t record{};
      put(record.provrnr.tbedialnr, list.item_text(row, 0));
      put(record.provname.lcrprovname, list.item_text(row, 1));
      if (!sheet_.FindProvider(record)) continue;
      if (sheet_.DeleteProvider(record) != S_OK) return;
    }
    enable(IDC_REMOVE, false);
    set_focus(IDC_PROV_CODE);
    sheet_.ReadProviders();
    refill();
  }
};

// ---- traffic areas

class CLcrBerPage final : public CLcrPage {
 public:
  explicit CLcrBerPage(CLcrSheet& sheet) : CLcrPage(IDD_AREAS, sheet) {}

 protected:
  bool on_init_dialog() override {
    const bool r = PropertyPage::on_init_dialog();
    enable(IDC_REMOVE, false);
    enable(IDC_ADD, false);
    columns(*this, IDC_AREA_LIST, {{IDS_COL_NUMBER, 80}, {IDS_COL_AREA, 140}}, true);
    limit_text(IDC_AREA_NUMBER, 24);
    limit_text(IDC_AREA_NAME, 16);
    return r;
  }
  bool on_set_active() override {
    sheet_.ReadAreas();
    refill();
    return PropertyPage::on_set_active();
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_AREA_NUMBER && code == ui::EN_CHANGE) {
      enable(IDC_ADD, addable());
      return true;
    }
    if (id == IDC_AREA_NAME && (code == ui::CBN_EDITCHANGE || code == ui::CBN_SELCHANGE)) {
      enable(IDC_ADD, addable());
      return true;
    }
    if (id == IDC_ADD && code == ui::BN_CLICKED) return add(), true;
    if (id == IDC_REMOVE && code == ui::BN_CLICKED) return remove(), true;
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (is_list_click(id, IDC_AREA_LIST, n)) enable(IDC_REMOVE, !selected_rows(*this, IDC_AREA_LIST).empty());
    if (id == IDC_AREA_LIST && n.code == ui::LVN_COLUMNCLICK) {
      const int column = static_cast<const ui::NotifyListView&>(n).subitem;
      if (column == 0 || column == 1) {
        // A click on the current sort column reverses the direction; a click on the other column
        // starts ascending. With column 0 ascending, clicking 0 gives descending, and clicking 1
        // then gives names ascending.
        sheet_.sort.ascending = sheet_.sort.column != column ? true : !sheet_.sort.ascending;
        sheet_.sort.column = column;
        // Sorts the table already read, so a heading click needs no call to the system.
        sheet_.SortAreas();
        refill();
      }
    }
    return 0;
  }

 private:
  bool addable() const {
    const std::string number = text(IDC_AREA_NUMBER);
    if (number.empty()) return false;
    // An entry chosen from the combo's list counts as a name even while the edit text is empty;
    // add() falls back to the same selection.
    if (text(IDC_AREA_NAME).empty() && cur_sel(IDC_AREA_NAME) < 0) return false;
    // Just the number has to be new, since one area may have many numbers. Case is ignored because
    // number_value() reads the letters a to f the same in both cases.
    for (const auto& r : sheet_.areas)
      if (equal_nocase(bounded(r.lcrarearnr.tbedialnr), number)) return false;
    return true;
  }
  void offer_name(const std::string& name) {
    if (!name.empty() && ctl(IDC_AREA_NAME).find_string(name) < 0) ctl(IDC_AREA_NAME).add_string(name);
  }
  void refill() {
    ctl(IDC_AREA_LIST).list->delete_all();
    for (const auto& r : sheet_.areas) {
      add_row(*this, IDC_AREA_LIST, {bounded(r.lcrarearnr.tbedialnr), bounded(r.lcrareaname.tlnname)});
      offer_name(bounded(r.lcrareaname.tlnname));
    }
  }
  void add() {
    const std::string number = text(IDC_AREA_NUMBER).substr(0, 24);
    std::string name = text(IDC_AREA_NAME);
    // Typed text takes precedence; the selected entry is used only when the edit text is empty.
    if (name.empty() && cur_sel(IDC_AREA_NAME) >= 0)
      name = ctl(IDC_AREA_NAME).items[static_cast<size_t>(cur_sel(IDC_AREA_NAME))].text;
    // Must come before the search below: a longer name would not match the stored one, and the
    // number would get no existing area's id.
    name = name.substr(0, 16);
    vs_lcrarearnrinfo_t record{};
    put(record.lcrarearnr.tbedialnr, number);
    put(record.lcrareaname.tlnname, name);
    // Numbers of one area share its id. If no record has this name, the id stays zero from the
    // initialisation above.
    for (const auto& r : sheet_.areas)
      if (bounded(r.lcrareaname.tlnname) == name) {
        record.lcrareaid = r.lcrareaid;  // the number joins this area
        break;
      }
    offer_name(name);
    if (sheet_.CreateAreaNumber(record) != S_OK) return;
    set_text(IDC_AREA_NUMBER, "");
    set_text(IDC_AREA_NAME, "");
    // Without this the old selection would still count as a name in addable(), and typing a number
    // alone would enable Add.
    set_cur_sel(IDC_AREA_NAME, -1);
    set_focus(IDC_AREA_NUMBER);
    enable(IDC_ADD, false);
    enable(IDC_REMOVE, false);
    sheet_.ReadAreas();
    refill();
  }
  void remove() {
    ui::ListControl& list = *ctl(IDC_AREA_LIST).list;
    // RemoveAreaNumber erases from the sheet's table while this loop runs. That does not shift the
    // rows, because number and name are taken from the list control, which is not refilled until
    // the end.
    for (int row : selected_rows(*this, IDC_AREA_LIST)) {
      vs_lcrarearnrinfo_t record{};
      put(record.lcrarearnr.tbedialnr, list.item_text(row, 0));
      put(record.lcrareaname.tlnname, list.item_text(row, 1));
      if (sheet_.RemoveAreaNumber(record) == 0) return;
    }
    enable(IDC_REMOVE, false);
    set_focus(IDC_AREA_NUMBER);
    sheet_.ReadAreas();
    refill();
  }
};

// ---- times

std::string days_text(uint32_t mask) { return load(mask == kWeekdays ? IDS_WEEKDAYS : IDS_WEEKEND); }

// The providers' names by their order in the table.
std::string provider_name(const CLcrSheet& sheet, const vs_id_t& id) {
  // A zero id stands for the default provider; an id missing from the table gives an empty text.
  // The table is the one last read by the provider page or the new-entry dialog, as the time page
  // does not read it itself.
  if (frvtools::id_is_zero(id)) return load(IDS_DEFAULT_PROVIDER);
  auto it = sheet.providers.find(key_of(id));
  return it == sheet.providers.end() ? std::string() : bounded(it->second.provname.lcrprovname);
}

// `out` is emptied first, so a failed call leaves no entries of an earlier area in it. The id is
// copied because the call takes a pointer to non-const.
HRESULT read_times(ui::Handle window, const vs_id_t& area, std::vector<vs_lcrtimeinfo_t>& out) {
  out.clear();
  return in_session(window, [&](telvo::ITelvo* t) {
    vs_id_t id = area;
    vs_lcrtimeinfolist_t* list = nullptr;
    HRESULT hr = t->lcrtimeinfolist_get(&id, &list);
    VarArray<vs_lcrtimeinfolist_t> guard(list);
    frvtools::check_call(hr);
    for (u_int i = 0; list && i < list->vs_lcrtimeinfolist_t_len; ++i) out.push_back(list->vs_lcrtimeinfolist_t_val[i]);
  });
}

// Creates one time entry for a fixed area and set of days. Both are copied in, so the page's
// combos are not consulted while the dialog is open.
class CNewZeitenDialog final : public ui::Dialog {
 public:
  CNewZeitenDialog(CLcrSheet& sheet, const vs_lcrareaidinfo_t& area, uint32_t days)
      : Dialog(own(), IDD_NEW_TIME), sheet_(sheet), area_(area), days_(days) {}

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    sheet_.ReadProviders();
    set_text(IDC_NEW_AREA, bounded(area_.lcrareaname.tlnname));
    set_text(IDC_NEW_DAYS, days_text(days_));
    for (int id : {IDC_NEW_PRIO1, IDC_NEW_PRIO2, IDC_NEW_PRIO3}) {
      ui::Control& combo = ctl(id);
      combo.reset_content();
      combo.add_string(load(IDS_DEFAULT_PROVIDER), 0);
      // Item data 0 is the default provider and 1, 2, 3 and so on follow the table's order.
      // provider_of() counts through the same table, so it must not be read again while these
      // combos are in use.
      uintptr_t n = 1;
      for (const auto& [key, p] : sheet_.providers) combo.add_string(bounded(p.provname.lcrprovname), n++);
      // Finds the default provider by its data and not by position, which holds even if the combo
      // orders its items by text.
      for (size_t i = 0; i < combo.items.size(); ++i)
        if (combo.items[i].data == 0) set_cur_sel(id, static_cast<int>(i));
    }
    // Today at the current hour, minute 0.
    const int64_t now = static_cast<int64_t>(ui::host().clock().wall_time());
    set_datetime(IDC_NEW_TIME, now - now % 3600);
    // valid() reads the picker, so the time has to be set before this call.
    enable(ui::IDOK, valid());
    set_focus(IDC_NEW_TIME);
    // False tells the dialog code that the focus has already been set here.
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id == IDC_NEW_TIME && n.code == ui::DTN_DATETIMECHANGE) enable(ui::IDOK, valid());
    return 0;
  }
  void on_ok() override {
    vs_lcrtimeinfo_t entry{};
    entry.lcrtimeareaid = area_.lcrareaid;
    entry.lcrvaliddays = days_;
    entry.lcrtime = picked();
    const int prio[3] = {IDC_NEW_PRIO1, IDC_NEW_PRIO2, IDC_NEW_PRIO3};
    // The order of the three combos is the order of the ids in the entry; a combo left at the
    // default gives a zero id.
    for (size_t i = 0; i < 3; ++i) entry.lcrprovidlist[i] = provider_of(prio[i]);
    const HRESULT hr = in_session(handle(), [&](telvo::ITelvo* t) {
      vs_bool_t* ok = nullptr;
      HRESULT r = t->lcrtime_create(&entry, &ok);
      TaskMem guard(ok);
      frvtools::check_call(r);
    });
    // The dialog closes only on success. After a failure it stays open with the user's choices.
    if (hr == S_OK) end_dialog(ui::IDOK);
  }

 private:
  // Seconds after midnight of the picker's hour and minute.
  uint32_t picked() const {
    // The picker's value is converted in local time. A pick of 07:30 gives (7 * 60 + 30) * 60 =
    // 27000, the unit time_text() expects.
    const std::time_t t = static_cast<std::time_t>(ctl(IDC_NEW_TIME).datetime);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<uint32_t>((tm.tm_hour * 60 + tm.tm_min) * 60);
  }
  // The id of the provider chosen in `combo`: the combo's item data counts the table's
  // providers from 1; 0 is the default provider.
  vs_id_t provider_of(int combo) const {
    const ui::Control& c = ctl(combo);
    if (c.cur_sel < 0 || static_cast<size_t>(c.cur_sel) >= c.items.size()) return vs_id_t{};
    uintptr_t n = c.items[static_cast<size_t>(c.cur_sel)].data;
    if (n == 0) return vs_id_t{};
    // With data 3, n falls to 2, 1 and 0 over the first three providers, so the third one's id is
    // returned. A number beyond the table gives the zero id.
    for (const auto& [key, p] : sheet_.providers)
      if (--n == 0) return p.provid;
    return vs_id_t{};
  }
  // OK is offered unless the area has an entry at this time for these days.
  bool valid() {
    std::vector<vs_lcrtimeinfo_t> entries;
    // A failed read does not block OK; the system decides when the entry is created.
    if (read_times(handle(), area_.lcrareaid, entries) != S_OK) return true;
    const uint32_t at = picked();
    for (const auto& e : entries)
      if (e.lcrtime == at && e.lcrvaliddays == days_) return false;
    return true;
  }

  CLcrSheet& sheet_;
  vs_lcrareaidinfo_t area_;
  uint32_t days_;
};

class CLcrZeitenPage final : public CLcrPage {
 public:
  explicit CLcrZeitenPage(CLcrSheet& sheet) : CLcrPage(IDD_TIMES, sheet) {}

 protected:
  bool on_init_dialog() override {
    const bool r = PropertyPage::on_init_dialog();
    columns(*this, IDC_TIME_LIST, {{IDS_COL_FROM, 60}, {IDS_COL_TIME_PROVIDER, 100}}, false);
    enable(IDC_REMOVE, false);
    return r;
  }
  bool on_set_active() override {
    sheet_.ReadAreas();
    ui::Control& days = ctl(IDC_TIME_DAYS);
    days.reset_content();
    // The item data is the day mask itself, which days() returns and refill() compares with the
    // entries.
    days.add_string(load(IDS_WEEKDAYS), kWeekdays);
    days.add_string(load(IDS_WEEKEND), kWeekend);
    set_cur_sel(IDC_TIME_DAYS, 0);
    ui::Control& areas = ctl(IDC_TIME_AREA);
    areas.reset_content();
    // The table has one record per number, so an area with three numbers occurs three times. Only
    // the first record with a given id adds the name to the combo.
    for (size_t i = 0; i < sheet_.areas.size(); ++i) {
      bool first = true;
      for (size_t k = 0; k < i && first; ++k) first = !frvtools::same_id(sheet_.areas[k].lcrareaid, sheet_.areas[i].lcrareaid);
      if (first) areas.add_string(bounded(sheet_.areas[i].lcrareaname.tlnname));
    }
    set_cur_sel(IDC_TIME_AREA, 0);
    // Needs both combos filled and selected, since it reads the area and the days from them.
    refill();
    return PropertyPage::on_set_active();
  }
  bool on_command(int id, unsigned code) override {
    if ((id == IDC_TIME_AREA || id == IDC_TIME_DAYS) && code == ui::CBN_SELCHANGE) return refill(), true;
    if (id == IDC_ADD && code == ui::BN_CLICKED) return add(), true;
    if (id == IDC_REMOVE && code == ui::BN_CLICKED) return remove(), true;
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (is_list_click(id, IDC_TIME_LIST, n)) enable(IDC_REMOVE, !selected_rows(*this, IDC_TIME_LIST).empty());
    return 0;
  }

 private:
  // The selected area: its id (the first record of its name) and name.
  std::optional<vs_lcrareaidinfo_t> area() const {
    const ui::Control& c = ctl(IDC_TIME_AREA);
    if (c.cur_sel < 0 || static_cast<size_t>(c.cur_sel) >= c.items.size()) return std::nullopt;
    const std::string name = c.items[static_cast<size_t>(c.cur_sel)].text;
    vs_lcrareaidinfo_t out{};
    put(out.lcrareaname.tlnname, name);
    for (const auto& r : sheet_.areas)
      if (bounded(r.lcrareaname.tlnname) == name) {
        out.lcrareaid = r.lcrareaid;
        break;
      }
    return out;
  }
  uint32_t days() const {
    const ui::Control& c = ctl(IDC_TIME_DAYS);
    if (c.cur_sel < 0 || static_cast<size_t>(c.cur_sel) >= c.items.size()) return kWeekdays;
    return static_cast<uint32_t>(c.items[static_cast<size_t>(c.cur_sel)].data);
  }
  void refill() {
    const auto a = area();
    if (!a) return;
    std::vector<vs_lcrtimeinfo_t> entries;
    read_times(handle(), a->lcrareaid, entries);
    ctl(IDC_TIME_LIST).list->delete_all();
    const uint32_t mask = days();
    for (const auto& e : entries) {
      // The mask must match exactly; an entry whose days merely overlap the chosen ones is not
      // listed.
      if (e.lcrvaliddays != mask) continue;
      // The row keeps the entry's bytes, because its two texts do not hold the area id, the days
      // or the exact seconds that remove() needs.
      std::vector<uint8_t> data(sizeof e);
      std::memcpy(data.data(), &e, sizeof e);
      add_row(*this, IDC_TIME_LIST, {time_text(e.lcrtime), provider_name(sheet_, e.lcrprovidlist[0])}, std::move(data));
    }
    // The refilled rows carry no selection, so there is nothing to remove yet.
    enable(IDC_REMOVE, false);
  }
  void add() {
    vs_lcrareaidinfo_t record = area().value_or(vs_lcrareaidinfo_t{});
    CNewZeitenDialog dialog(sheet_, record, days());
    dialog.do_modal(handle());
    // Runs after Cancel as well, which also picks up provider names the dialog has just read.
    refill();
  }
  // Deletes each selected entry by its area, days and start time as the system listed it.
  void remove() {
    ui::ListControl& list = *ctl(IDC_TIME_LIST).list;
    for (int row : selected_rows(*this, IDC_TIME_LIST)) {
      vs_lcrtimeinfo_t entry{};
      const auto& data = list.row(row).data;
      // The size check protects the copy below: a row without a complete entry is skipped.
      if (data.size() != sizeof entry) continue;
      std::memcpy(&entry, data.data(), sizeof entry);
      entry.lcrprovidlist[1] = vs_id_t{};
      entry.lcrprovidlist[2] = vs_id_t{};
      const HRESULT hr = in_session(handle(), [&](telvo::ITelvo* t) {
        vs_bool_t* ok = nullptr;
        HRESULT r = t->lcrtime_delete(&entry, &ok);
        TaskMem guard(ok);
        frvtools::check_call(r);
      });
      if (hr != S_OK) return;
    }
    enable(IDC_REMOVE, false);
    refill();
  }
};

}  // namespace

// ============================================================ sheet

bool AreaBefore(const vs_lcrarearnrinfo_t& a, const vs_lcrarearnrinfo_t& b, const AreaSort& sort) {
  // Descending order swaps the operands instead of negating the result. Equal records then give
  // false both ways, as std::stable_sort requires.
  const vs_lcrarearnrinfo_t& x = sort.ascending ? a : b;
  const vs_lcrarearnrinfo_t& y = sort.ascending ? b : a;
  // Names compare by bytes, within the field's size in case it has no terminating zero.
  if (sort.column == 1) return std::strncmp(x.lcrareaname.tlnname, y.lcrareaname.tlnname, sizeof x.lcrareaname.tlnname) < 0;
  // Numbers compare by hexadecimal value, not as text: "9" comes before "10" (9 and 16), and "049"
  // equals "49".
  return number_value(bounded(x.lcrarearnr.tbedialnr)) < number_value(bounded(y.lcrarearnr.tbedialnr));
}

// The pages appear in the order they are added. Each receives *this while the sheet is still being
// constructed and just stores the reference.
CLcrSheet::CLcrSheet() : PropertySheet(load(IDS_CAPTION).substr(0, 255)) {
  set_help_button(false);
  add_page(ui::make_page_handle(std::make_unique<CLcrProvPage>(*this), {}));
  add_page(ui::make_page_handle(std::make_unique<CLcrBerPage>(*this), {}));
  add_page(ui::make_page_handle(std::make_unique<CLcrZeitenPage>(*this), {}));
}

// Clearing first means a failed read leaves an empty table, not an outdated one. Records with the
// same id would fall together, the last one staying.
HRESULT CLcrSheet::ReadProviders() {
  providers.clear();
  return in_session(handle(), [&](telvo::ITelvo* t) {
    vs_lcrprovinfolist_t* list = nullptr;
    HRESULT hr = t->lcrprovinfolist_get(&list);
    VarArray<vs_lcrprovinfolist_t> guard(list);
    frvtools::check_call(hr);
    for (u_int i = 0; list && i < list->vs_lcrprovinfolist_t_len; ++i)
      providers[key_of(list->vs_lcrprovinfolist_t_val[i].provid)] = list->vs_lcrprovinfolist_t_val[i];
  });
}

// The record the system returns is freed unused; the provider page reads the whole table again to
// learn the new id.
HRESULT CLcrSheet::CreateProvider(const vs_lcrprovinfo_t& record) {
  return in_session(handle(), [&](telvo::ITelvo* t) {
    vs_lcrprovinfo_t in = record;
    vs_lcrprovinfo_t* made = nullptr;
    HRESULT hr = t->lcrprov_create(&in, &made);
    TaskMem guard(made);
    frvtools::check_call(hr);
  });
}

HRESULT CLcrSheet::DeleteProvider(const vs_lcrprovinfo_t& record) {
  return in_session(handle(), [&](telvo::ITelvo* t) {
    vs_lcrprovinfo_t in = record;
    vs_bool_t* ok = nullptr;
    HRESULT hr = t->lcrprov_delete(&in, &ok);
    TaskMem guard(ok);
    frvtools::check_call(hr);
  });
}

// Fills in the id of the provider whose code and name both match; without a match `record` is
// unchanged.
bool CLcrSheet::FindProvider(vs_lcrprovinfo_t& record) const {
  for (const auto& [key, p] : providers)
    if (bounded(p.provname.lcrprovname) == bounded(record.provname.lcrprovname) &&
        bounded(p.provrnr.tbedialnr) == bounded(record.provrnr.tbedialnr)) {
      record.provid = p.provid;
      return true;
    }
  return false;
}

void CLcrSheet::SortAreas() {
  // Stable, so equal records keep their previous order: sorting by number and then by name leaves
  // the numbers in order within each name.
  std::stable_sort(areas.begin(), areas.end(), [&](const auto& a, const auto& b) { return AreaBefore(a, b, sort); });
}

// Reads in two steps, first the area ids and then the numbers of each area. An area without
// numbers adds no record and so appears neither in the area list nor in the time page's combo.
HRESULT CLcrSheet::ReadAreas() {
  areas.clear();
  const HRESULT hr = in_session(handle(), [&](telvo::ITelvo* t) {
    vs_lcrareaidinfolist_t* ids = nullptr;
    HRESULT r = t->lcrareaidinfolist_get(&ids);
    VarArray<vs_lcrareaidinfolist_t> guard(ids);
    frvtools::check_call(r);
    for (u_int i = 0; ids && i < ids->vs_lcrareaidinfolist_t_len; ++i) {
      vs_id_t id = ids->vs_lcrareaidinfolist_t_val[i].lcrareaid;
      vs_lcrarearnrinfolist_t* list = nullptr;
      r = t->lcrarearnrinfolist_get(&id, &list);
      VarArray<vs_lcrarearnrinfolist_t> list_guard(list);
      frvtools::check_call(r);
      for (u_int k = 0; list && k < list->vs_lcrarearnrinfolist_t_len; ++k) areas.push_back(list->vs_lcrarearnrinfolist_t_val[k]);
    }
  });
  // Also sorts after a failure, when the table may hold the areas read before it.
  SortAreas();
  return hr;
}

HRESULT CLcrSheet::CreateAreaNumber(const vs_lcrarearnrinfo_t& record) {
  return in_session(handle(), [&](telvo::ITelvo* t) {
    vs_lcrarearnrinfo_t in = record;
    vs_lcrarearnrinfo_t* made = nullptr;
    HRESULT hr = t->lcrarearnr_create(&in, &made);
    TaskMem guard(made);
    frvtools::check_call(hr);
  });
}

// Returns 1 after a deletion, 0 if the table has no such number and name, and otherwise the
// failure's code. The 0 must not be taken for S_OK. `record` is passed by value because the id is
// filled in here.
HRESULT CLcrSheet::RemoveAreaNumber(vs_lcrarearnrinfo_t record) {
  auto it = std::find_if(areas.begin(), areas.end(), [&](const vs_lcrarearnrinfo_t& r) {
    return bounded(r.lcrareaname.tlnname) == bounded(record.lcrareaname.tlnname) &&
           bounded(r.lcrarearnr.tbedialnr) == bounded(record.lcrarearnr.tbedialnr);
  });
  if (it == areas.end()) return 0;
  record.lcrareaid = it->lcrareaid;
  const HRESULT hr = in_session(handle(), [&](telvo::ITelvo* t) {
    vs_bool_t* ok = nullptr;
    HRESULT r = t->lcrarearnr_delete(&record, &ok);
    TaskMem guard(ok);
    frvtools::check_call(r);
  });
  if (hr != S_OK) return hr;
  // The table follows the system: the record goes only after the deletion there has succeeded.
  areas.erase(it);
  return 1;
}

// ============================================================ dialog object

HRESULT CLcrDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvcheaproutedlg>(this)}, riid, ppv);
}

HRESULT CLcrDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

HRESULT CLcrDialog::DoModal(Ferovan::HWND owner) {
  // load() names no module, so this scope has to be in place before the sheet's constructor loads
  // its caption.
  ui::ModuleScope scope(module_resources());
  CLcrSheet sheet;
  sheet.sort = sort_;
  const int code = sheet.do_modal(owner);
  // Stored whatever the closing code is, so the order chosen by the user survives Cancel too and
  // applies at the next DoModal on this object.
  sort_ = sheet.sort;
  return Ferovan::ModalAnswer(code, false);
}

}  // namespace frvcheaproutedlg
