// The line selection and trunk-group selection pages of the line wizard.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "ferovan/search.h"
#include "frvtools/combo.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/types.h"
#include "util.h"
#include "wizard.h"

namespace frvlineassist {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

// The order of access call numbers: country code, area code and number, each read as a
// hexadecimal number, then the fields' bytes, so that it is a strict order.
template <size_t N>
unsigned long HexField(const char (&field)[N]) {
  // strnlen bounds the read, as a field may fill all N bytes without a terminator. An empty field
  // counts as 0, and reading stops at the first character that is not a hexadecimal digit.
  return std::strtoul(std::string(field, strnlen(field, N)).c_str(), nullptr, 16);
}
// The bytes at the end settle numeric ties: "089" and "89" both read as 0x89, yet remain two
// different keys.
auto NumberKey(const vs_intrnr_t& n) {
  return std::tuple(HexField(n.lkz.lkz), HexField(n.natrnr.onkz.onkz), HexField(n.natrnr.rnr.rnr),
                    std::string(reinterpret_cast<const char*>(&n), sizeof n));
}

// S0 modules show both lines of a port as one row.
bool IsS0Module(vs_bgtyp_t t) {
  return t == VS_BGTYP_WT_S04 || t == VS_BGTYP_WS_S04 || t == VS_BGTYP_WS_S08 || t == VS_BGTYP_WX_S08 ||
         t == VS_BGTYP_LWX_S01_8;
}
// Modules whose line number shows its second channel.
bool ShowsSecondChannel(vs_bgtyp_t t) {
  // Differs from IsS0Module by VS_BGTYP_WX_S08, whose ports are also joined to one row but show
  // the bare line number.
  return t == VS_BGTYP_WT_S04 || t == VS_BGTYP_WS_S04 || t == VS_BGTYP_WS_S08 || t == VS_BGTYP_LWX_S01_8;
}
// Leaves knr out on purpose of the comparison: two lines with different numbers on one port have
// to match.
bool SamePort(const vs_rea_t& a, const vs_rea_t& b) { return a.r == b.r && a.e == b.e && a.a == b.a; }

std::vector<int> SelectedRows(const ui::Window& w, int id) {
  std::vector<int> rows;
  const ui::ListControl& list = *w.ctl(id).list;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) rows.push_back(i);
  return rows;
}

void Column(ui::ListControl& list, int text, unsigned fmt, int width) {
  list.insert_column(list.column_count(), {Str(text), fmt, width});
}

}  // namespace

CXltgWizXltgSelectPage::CXltgWizXltgSelectPage() : PropertyPage(Module(), IDD_LINES) {
  set_header(Str(IDS_LINES_TITLE), Str(IDS_LINES_TEXT));
}

// A failed load closes the wizard without filling the list. Finding no free line only shows a
// message; the sheet stays open, and UpdateButtons withholds Next because nothing can be selected.
bool CXltgWizXltgSelectPage::on_init_dialog() {
  const bool result = PropertyPage::on_init_dialog();
  ui::ListControl& list = *ctl(IDC_LIST).list;
  Column(list, IDS_FSA, ui::LVCFMT_CENTER, 50);
  Column(list, IDS_LINE_NO, ui::LVCFMT_LEFT, 50);
  Column(list, IDS_MODULE_TYPE, ui::LVCFMT_LEFT, 80);
  try {
    Load();
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
    sheet()->end_sheet(ui::IDCANCEL);
    return result;
  }
  Fill();
  if (free_.empty()) ui::message_box(handle(), Str(IDS_NO_LINES), Str(IDS_WIZARD_ERROR), ui::MB_OK);
  return result;
}

// Collects the free lines into free_ and their module types into types_, which must stay parallel:
// entry i of one belongs to entry i of the other and to list row i. Throws on a failed call, which
// on_init_dialog catches.
void CXltgWizXltgSelectPage::Load() {
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  free_.clear();
  types_.clear();
  std::vector<unsigned> ports = data.ports;
  // With no ports given, a single pass with port 0 runs the general search for unused lines.
  if (ports.empty()) ports.push_back(0);
  for (unsigned port : ports) {
    vs_xltgsearchfilter_t filter{};
    filter.xltgsearch = VS_XLTGSEARCH_UNUSED;
    // The narrow search needs both a module id and a real port number. With a non-zero bgid and
    // ports 3 and 4 there are two searches, with annr 3 and 4; port 0 or a zero bgid falls back to
    // the general one.
    if (!frvtools::id_is_zero(data.bgid) && !data.ports.empty() && port != 0) {
      filter.xltgsearch = VS_XLTGSEARCH_AN_UNUSED;
      filter.bgid = data.bgid;
      filter.annr = port;
    }
    frvtools::TelvoSession session;
    telvo::ITelvo* server = session.telvo();
    auto t3 = session.as<telvo::ITelvo3>();
    Ferovan::SearchRange<vs_xltgsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return server->xltgsearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_xltgsearchinfolistinfo_t** out) {
          vs_xltgsearch_next_arg_t arg{*cursor, 50};
          return server->xltgsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          // The end call hands back a block that is of no interest here but still has to be freed.
          const HRESULT hr = server->xltgsearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search) {
      for (const vs_xltginfo_t& line : batch) {
        vs_bgtyp_t type{};
        // Both branches fetch only the module type; the older call serves when the service does
        // not offer ITelvo3.
        if (t3) {
          vs_bginfo2_t* bg = nullptr;
          check_call(t3->bginfo2_get(line.bgid, &bg));
          type = frvtools::take_block(bg, platform::com::E_FAIL).bgtyp;
        } else {
          vs_bginfo_t* bg = nullptr;
          check_call(server->bginfo_get(line.bgid, &bg));
          type = frvtools::take_block(bg, platform::com::E_FAIL).bgtyp;
        }
        const bool shown = IsS0Module(type) && std::any_of(free_.begin(), free_.end(), [&](const vs_xltginfo_t& l) {
                             return SamePort(l.rea, line.rea);
                           });
        if (shown) continue;
        free_.push_back(line);
        types_.push_back(type);
      }
    }
    check_call(search.finish());
    session.end();
  }
}

void CXltgWizXltgSelectPage::Fill() {
  ui::ListControl& list = *ctl(IDC_LIST).list;
  list.delete_all();
  for (size_t i = 0; i < free_.size(); ++i) {
    const vs_xltginfo_t& l = free_[i];
    ui::ListRow row;
    row.data.resize(sizeof(uint32_t));
    const uint32_t index = static_cast<uint32_t>(i);
    std::memcpy(row.data.data(), &index, sizeof index);
    // With r 1, e 2, a 3 and knr 5 the row reads "1/2/3" and "5", or "5/2" for a module that shows
    // its second channel.
    row.texts = {std::to_string(l.rea.r) + "/" + std::to_string(l.rea.e) + "/" + std::to_string(l.rea.a),
                 std::to_string(l.knr) + (ShowsSecondChannel(types_[i]) ? "/2" : ""),
                 TextOf(FrvGetStringFromBgtyp, types_[i])};
    list.insert_item(list.count(), std::move(row));
  }
}

std::vector<int> CXltgWizXltgSelectPage::Selected() const { return SelectedRows(*this, IDC_LIST); }

// Next needs at least one row and the same module type in all selected rows, because
// on_kill_active stores a single line_bgtyp, taken from the first of them.
void CXltgWizXltgSelectPage::UpdateButtons() {
  const auto rows = Selected();
  bool one_type = !rows.empty();
  for (int r : rows) one_type = one_type && types_[size_t(r)] == types_[size_t(rows[0])];
  sheet()->set_wizard_buttons(one_type ? ui::PSWIZB_BACK | ui::PSWIZB_NEXT : ui::PSWIZB_BACK);
}

bool CXltgWizXltgSelectPage::on_set_active() {
  UpdateButtons();
  return true;
}

// Hands the selection to the sheet whenever the page is left, by Back or Next. The old lines are
// cleared first so that a second visit does not add to them; without a selection lines stays empty
// and line_bgtyp keeps its former value.
bool CXltgWizXltgSelectPage::on_kill_active() {
  const bool result = PropertyPage::on_kill_active();
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  data.lines.clear();
  const auto rows = Selected();
  if (rows.empty()) return result;
  data.line_bgtyp = types_[size_t(rows[0])];
  for (int r : rows) data.lines.push_back(free_[size_t(r)]);
  return result;
}

intptr_t CXltgWizXltgSelectPage::on_notify(int id, const ui::NotifyBase& block) {
  if (id != IDC_LIST) return 0;
  if (block.code == ui::NM_CLICK) {
    UpdateButtons();
  } else if (block.code == ui::LVN_COLUMNCLICK) {
    const auto* lv = dynamic_cast<const ui::NotifyListView*>(&block);
    if (!lv) return 0;
    // Column 0 sorts by port (key 3) and column 1 by line number (key 0). The module type column
    // has no key of its own: key and direction stay as they are.
    const unsigned key = lv->subitem == 0 ? 3u : lv->subitem == 1 ? 0u : sort_key_;
    if (lv->subitem <= 1) {
      // A second click on the same column reverses the order; a new column starts ascending.
      descending_ = key == sort_key_ ? !descending_ : false;
      sort_key_ = key;
    }
    // Sorts indexes instead of the records, so that one order, say 2, 0, 1, can be applied to
    // free_ and types_ alike. Sorting free_ alone would pair lines with the wrong module types.
    std::vector<size_t> order(free_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto value = [&](size_t i) {
      const vs_xltginfo_t& l = free_[i];
      // The zeros pad the line number to three parts, as both arms of the conditional must yield a
      // common tuple type.
      return sort_key_ == 3 ? std::tuple(l.rea.r, l.rea.e, l.rea.a) : std::tuple(l.knr, 0u, 0u);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return descending_ ? value(b) < value(a) : value(a) < value(b); });
    std::vector<vs_xltginfo_t> lines;
    std::vector<vs_bgtyp_t> types;
    for (size_t i : order) {
      lines.push_back(free_[i]);
      types.push_back(types_[i]);
    }
    free_.swap(lines);
    types_.swap(types);
    Fill();
    // The refill replaces the rows, so the selection that Next depends on must be read again.
    UpdateButtons();
  }
  return 0;
}

CXltgWizBndlSelectPage::CXltgWizBndlSelectPage() : PropertyPage(Module(), IDD_BNDL_SELECT) {
  set_header(Str(IDS_BNDL_TITLE), Str(IDS_BNDL_TEXT));
}

// Needs data.lines and data.line_bgtyp, which the line page stores when it is left. An existing
// trunk group is preset if Load found one, otherwise a new one, and then the existing choice is
// disabled altogether.
bool CXltgWizBndlSelectPage::on_init_dialog() {
  const bool result = PropertyPage::on_init_dialog();
  ui::ListControl& list = *ctl(IDC_LIST).list;
  Column(list, IDS_NO, ui::LVCFMT_CENTER, 30);
  Column(list, IDS_LINE_TYPE, ui::LVCFMT_LEFT, 50);
  Column(list, IDS_ACCESS_NO, ui::LVCFMT_LEFT, 140);
  Column(list, IDS_ACCESS_CODE, ui::LVCFMT_LEFT, 70);
  try {
    Load();
    FillAccessTypes();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    sheet()->end_sheet(ui::IDCANCEL);
    return result;
  }
  Fill();
  const bool existing = !candidates_.empty();
  set_check(IDC_EXISTING, existing ? 1 : 0);
  set_check(IDC_NEW, existing ? 0 : 1);
  enable(IDC_EXISTING, existing);
  enable(IDC_LIST, existing);
  enable(IDC_NEW_ANTYP, !existing && !ctl(IDC_NEW_ANTYP).items.empty());
  return result;
}

// The access types a new trunk group of the lines may have.
void CXltgWizBndlSelectPage::FillAccessTypes() {
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  ui::Control& combo = ctl(IDC_NEW_ANTYP);
  combo.reset_content();
  // Without lines a zeroed record stands in, so the code below can read its type and port in any
  // case.
  const vs_xltginfo_t first = data.lines.empty() ? vs_xltginfo_t{} : data.lines.front();
  std::vector<vs_antyp_t> types;
  frvtools::TelvoSession session;
  auto t6 = session.as<telvo::ITelvo6>();
  auto t5 = session.as<telvo::ITelvo5>();
  // Copies the types out before the guard releases the list at the end of the call. A null list
  // adds nothing.
  auto take = [&types](vs_antyplist_t* list) {
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_antyplist_t> guard(list);
    for (u_int i = 0; list && i < list->vs_antyplist_t_len; ++i) types.push_back(list->vs_antyplist_t_val[i]);
  };
  // Three sources in order of preference: ITelvo6, asked with the type and port of the first line;
  // ITelvo5, asked by module id, hence only with a non-zero bgid; and otherwise the fixed choice
  // below. A service with ITelvo5 but a zero bgid thus ends in the fixed choice too.
  if (t6) {
    vs_antyplist_get_cand3_arg_t arg{data.setup ? VS_XLTGTYP_NONE : first.xltgtyp, first.rea, VS_ANTYPDISCR_FSA};
    vs_antyplist_t* list = nullptr;
    check_call(t6->antyplist_get_cand3(&arg, &list));
    take(list);
  } else if (t5 && !frvtools::id_is_zero(data.bgid)) {
    vs_antyplist_get_cand2_arg_t arg{};
    arg.xltgtyp = VS_XLTGTYP_NONE;
    arg.bgid = data.bgid;
    arg.antypdiscr = VS_ANTYPDISCR_BGID;
    vs_antyplist_t* list = nullptr;
    check_call(t5->antyplist_get_cand2(&arg, &list));
    take(list);
  } else {
    // The module type decides first. If it is not listed, the type of the first line does, and
    // failing that all three access types are offered. VS_BGTYP_WT_A4 gives only VS_ANTYP_AS; an
    // unlisted module with a VS_XLTGTYP_S0FV line gives only VS_ANTYP_FV.
    switch (data.line_bgtyp) {
      case VS_BGTYP_WS_S04: case VS_BGTYP_WS_S08: types = {VS_ANTYP_FV}; break;
      case VS_BGTYP_WT_S2M1: case VS_BGTYP_WT_S2M2: case VS_BGTYP_WT_S2M4: case VS_BGTYP_LWT_S2M1_1:
        types = {VS_ANTYP_AS, VS_ANTYP_FV};
        break;
      case VS_BGTYP_WT_S04: case VS_BGTYP_LWX_S01_8: types = {VS_ANTYP_AS, VS_ANTYP_S0MSN, VS_ANTYP_FV}; break;
      case VS_BGTYP_WT_A4: case VS_BGTYP_LWT_A1_4: case VS_BGTYP_LWT_A1_8: types = {VS_ANTYP_AS}; break;
      default:
        switch (first.xltgtyp) {
          case VS_XLTGTYP_ASH: case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S2MAS: types = {VS_ANTYP_AS}; break;
          case VS_XLTGTYP_S0FV: case VS_XLTGTYP_S2MFV: types = {VS_ANTYP_FV}; break;
          case VS_XLTGTYP_S0MSN: types = {VS_ANTYP_S0MSN}; break;
          default: types = {VS_ANTYP_AS, VS_ANTYP_S0MSN, VS_ANTYP_FV}; break;
        }
    }
    // The fixed choice keeps its order.
    for (vs_antyp_t a : types) combo.insert_string(static_cast<int>(combo.items.size()), TextOf(FrvGetStringFromAntyp, a), a);
    // Emptied so that the loop after session.end() does not add the fixed types a second time.
    types.clear();
  }
  session.end();
  // The access type travels as item data, from which on_wizard_next reads it, so the order of the
  // texts in the box does not matter.
  for (vs_antyp_t a : types) combo.add_string(TextOf(FrvGetStringFromAntyp, a), a);
  AdjustComboDropHeight(combo, *this);
  if (!combo.items.empty()) set_cur_sel(IDC_NEW_ANTYP, 0);
}

// Gathers the existing trunk groups that suit the lines: one id list for each possible line type,
// then one record for each id. Without lines there are no candidates, which makes on_init_dialog
// preset a new trunk group.
void CXltgWizBndlSelectPage::Load() {
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  candidates_.clear();
  if (data.lines.empty()) return;
  // A known module type can allow several line types, and all of them are searched; with
  // line_bgtyp 0 only the type of the first line is.
  const std::vector<vs_xltgtyp_t> types = data.line_bgtyp != 0 ? XltgTypCandidates(data.line_bgtyp, VS_ANTYP_NONE)
                                                                : std::vector<vs_xltgtyp_t>{data.lines.front().xltgtyp};
  frvtools::TelvoSession session;
  auto t5 = session.as<telvo::ITelvo5>();
  for (vs_xltgtyp_t type : types) {
    vs_bndlidlist_t* ids = nullptr;
    check_call(session.telvo()->bndlidlist_get(type, &ids));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> guard(ids);
    for (u_int i = 0; ids && i < ids->vs_bndlidlist_t_len; ++i) {
      const vs_id_t id = ids->vs_bndlidlist_t_val[i];
      if (t5) {
        vs_bndlinfo2_t* r = nullptr;
        check_call(t5->bndlinfo2_get(id, &r));
        // Both record versions are widened to vs_bndlinfoX_t, so that list, sorting and
        // on_wizard_next deal with one type whatever the service offers.
        candidates_.push_back(frvbundledlg::Widen(frvtools::take_block(r, platform::com::E_FAIL)));
      } else {
        vs_bndlinfo_t* r = nullptr;
        check_call(session.telvo()->bndlinfo_get(id, &r));
        candidates_.push_back(frvbundledlg::Widen(frvtools::take_block(r, platform::com::E_FAIL)));
      }
    }
  }
  session.end();
}

// Writes the rows in the order of candidates_, since on_wizard_next uses the row number as an
// index into it.
void CXltgWizBndlSelectPage::Fill() {
  ui::ListControl& list = *ctl(IDC_LIST).list;
  list.delete_all();
  for (const vs_bndlinfoX_t& c : candidates_) {
    const vs_bndlinfo2_t& b = c.bndlinfo2;
    ui::ListRow row;
    char number[64] = {};
    FrvGetStringFromIntrnr(number, sizeof number, b.intrnr);
    char codes[64] = {};
    FrvMakeStringFromTlnrnrArray(b.arrbelkz, 3, b.anzbelkz, codes);
    const std::string partner(b.gegenanlage.standort, strnlen(b.gegenanlage.standort, sizeof b.gegenanlage.standort));
    row.texts = {std::to_string(b.bndlnr), TextOf(FrvGetStringFromXltgtyp, b.xltgtyp),
                 b.antyp == VS_ANTYP_FV ? partner : std::string(number), codes};
    list.insert_item(list.count(), std::move(row));
  }
}

void CXltgWizBndlSelectPage::UpdateButtons() {
  // A new trunk group needs no row, so only the existing choice makes Next wait for a selection.
  const bool chosen = check_state(IDC_EXISTING) != 1 || !SelectedRows(*this, IDC_LIST).empty();
  sheet()->set_wizard_buttons(chosen ? ui::PSWIZB_BACK | ui::PSWIZB_NEXT : ui::PSWIZB_BACK);
}

bool CXltgWizBndlSelectPage::on_set_active() {
  UpdateButtons();
  return true;
}

// Picks the next page and records the choice in two fields that exclude each other: a new group
// leaves bndl zeroed, an existing one sets new_antyp to VS_ANTYP_NONE. Returning -1 keeps the
// wizard on this page.
int CXltgWizBndlSelectPage::on_wizard_next() {
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  // Reset first, so that a group chosen on an earlier pass does not remain when the user comes
  // back and picks a new one.
  data.bndl = vs_bndlinfoX_t{};
  if (check_state(IDC_EXISTING) != 1) {
    const int at = cur_sel(IDC_NEW_ANTYP);
    if (at >= 0) data.new_antyp = static_cast<vs_antyp_t>(ctl(IDC_NEW_ANTYP).items[size_t(at)].data);
    if (data.new_antyp == VS_ANTYP_NONE) return -1;
    // Only VS_ANTYP_S0MSN goes by way of the MSN table; VS_ANTYP_AS, for example, leads straight
    // to IDD_BNDL_INFO.
    return PageIndex(*sheet(), data.new_antyp == VS_ANTYP_S0MSN ? IDD_MSN_TABLE : IDD_BNDL_INFO);
  }
  data.new_antyp = VS_ANTYP_NONE;
  const auto rows = SelectedRows(*this, IDC_LIST);
  if (rows.empty()) return -1;
  data.bndl = candidates_[size_t(rows[0])];
  // An existing group skips both the MSN table and the info page.
  return PageIndex(*sheet(), IDD_COMPLETION);
}

// Sets both buttons itself and enables only the control that belongs to the choice. UpdateButtons
// has to follow, because the choice changes what Next depends on.
bool CXltgWizBndlSelectPage::on_command(int id, unsigned code) {
  if (code != ui::BN_CLICKED || (id != IDC_EXISTING && id != IDC_NEW)) return false;
  const bool existing = id == IDC_EXISTING;
  set_check(IDC_EXISTING, existing ? 1 : 0);
  set_check(IDC_NEW, existing ? 0 : 1);
  enable(IDC_LIST, existing);
  enable(IDC_NEW_ANTYP, !existing && !ctl(IDC_NEW_ANTYP).items.empty());
  if (existing) set_focus(IDC_LIST);
  UpdateButtons();
  return true;
}

intptr_t CXltgWizBndlSelectPage::on_notify(int id, const ui::NotifyBase& block) {
  if (id != IDC_LIST) return 0;
  if (block.code == ui::NM_CLICK) {
    UpdateButtons();
  } else if (block.code == ui::LVN_COLUMNCLICK) {
    const auto* lv = dynamic_cast<const ui::NotifyListView*>(&block);
    if (!lv) return 0;
    const vs_antyp_t antyp = static_cast<CXltgWizSheet&>(*sheet()).Data().new_antyp;
    // For column 2 data.new_antyp picks the key: access number (3) for VS_ANTYP_AS and
    // VS_ANTYP_S0MSN, partner system (4) for any other value.
    const unsigned by_number = antyp == VS_ANTYP_AS || antyp == VS_ANTYP_S0MSN ? 3u : 4u;
    const unsigned key = lv->subitem == 0 ? 0u : lv->subitem == 1 ? 1u : lv->subitem == 2 ? by_number : 5u;
    descending_ = key == sort_key_ ? !descending_ : false;
    // Must be stored before the sort, as the comparison reads sort_key_ and not the local key.
    sort_key_ = key;
    auto less = [this](const vs_bndlinfoX_t& x, const vs_bndlinfoX_t& y) {
      const vs_bndlinfo2_t& a = x.bndlinfo2;
      const vs_bndlinfo2_t& b = y.bndlinfo2;
      switch (sort_key_) {
        case 0: return a.bndlnr < b.bndlnr;
        case 1: return a.xltgtyp < b.xltgtyp;
        case 3: return NumberKey(a.intrnr) < NumberKey(b.intrnr);
        // Plain byte order over the whole partner record, as for the codes below, so upper and
        // lower case sort apart.
        case 4: return std::memcmp(&a.gegenanlage, &b.gegenanlage, sizeof a.gegenanlage) < 0;
        default: return std::memcmp(a.arrbelkz, b.arrbelkz, sizeof a.arrbelkz) < 0;
      }
    };
    // Being stable, the sort keeps the earlier order among equal rows: sorting by number and then
    // by line type leaves each type ordered by number. Descending swaps the arguments; negating
    // the result would make equal rows precede each other, which std::stable_sort does not allow.
    std::stable_sort(candidates_.begin(), candidates_.end(), [&](const auto& a, const auto& b) {
      return descending_ ? less(b, a) : less(a, b);
    });
    Fill();
    UpdateButtons();
  }
  return 0;
}

}  // namespace frvlineassist
